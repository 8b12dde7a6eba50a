// One object of a type known only by its registered description: made,
// copied and deleted through that description, so that a lower layer can hold
// an object of a type that lives above it. A copy holds a copy of the object.
#pragma once

class MetaClassDescription;

class MetaObjectHolder {
public:
    MetaObjectHolder() = default;
    MetaObjectHolder(const MetaObjectHolder& other) { CopyFrom(other); }
    MetaObjectHolder& operator=(const MetaObjectHolder& other);
    ~MetaObjectHolder() { Clear(); }

    void* Get() { return mpObj; }
    const void* Get() const { return mpObj; }
    // The object; when there is none, one of `type` is made first (none
    // while `type` is null or cannot make one).
    void* GetOrMake(const MetaClassDescription* type);
    bool HasObject() const { return mpObj != nullptr; }
    // The type the object was made with; null without an object.
    const MetaClassDescription* GetDescription() const { return mpDesc; }
    void Clear();

private:
    void CopyFrom(const MetaObjectHolder& other);

    void* mpObj = nullptr;
    const MetaClassDescription* mpDesc = nullptr;
};
