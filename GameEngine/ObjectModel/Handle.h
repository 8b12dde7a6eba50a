// Handles: references to named resources through a shared HandleObjectInfo record.
// Handle<T> loads its object on first access; HandleLock<T> also holds one lock
// on the record, so the cache cannot unload the object while it is held.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaOperationDescription.h"

class MetaClassDescription;
class MetaMemberDescription;

class HandleBase {
public:
    static const HandleBase kEmptyHandle;
    // The shared record of every name that cannot be had (never freed).
    static HandleObjectInfo* const kNotFound;

    HandleBase() = default;
    HandleBase(const HandleBase& other);
    // Finds or creates the cache record of the name for the type (not loaded yet).
    HandleBase(const String& name, MetaClassDescription* desc);
    explicit HandleBase(HandleObjectInfo* info);
    ~HandleBase();
    HandleBase& operator=(const HandleBase& other);

    // Refers to another record (releasing the old one, and its lock for a HandleLock).
    void Clear() { SetObject(nullptr); }
    void SetObject(HandleObjectInfo* info);
    HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }

    // "" for an empty handle.
    const String& GetObjectName() const;
    MetaClassDescription* GetHandleMetaClassDescription() const;
    // Whether the object is loaded; never loads it.
    bool Loaded() const;
    bool LoadFailed() const;
    bool HasObject() const;
    bool EqualTo(const HandleBase& other) const { return mpHandleObjectInfo == other.mpHandleObjectInfo; }
    bool IsEmpty() const { return mpHandleObjectInfo == nullptr; }
    bool QuickSave() const;
    // The object, loading it on first access; null when it cannot be had.
    void* GetHandleObjectPointer() const;

    friend bool operator==(const HandleBase& a, const HandleBase& b) { return a.EqualTo(b); }
    friend bool operator!=(const HandleBase& a, const HandleBase& b) { return !a.EqualTo(b); }
    friend bool operator<(const HandleBase& a, const HandleBase& b) {
        return a.mpHandleObjectInfo < b.mpHandleObjectInfo;
    }

protected:
    static HandleObjectInfo* MakeNotFoundRecord();
    // The record of other when it is of type desc, else the record of its name
    // for desc: a handle converts from a handle of another type by name.
    static HandleObjectInfo* RecordOfType(const HandleBase& other, MetaClassDescription* desc);

    HandleObjectInfo* mpHandleObjectInfo = nullptr;
    bool              mbHoldsLock = false;   // a HandleLock: one lock on the record it refers to
};

template <class T>
class Handle : public HandleBase {
public:
    Handle() = default;
    Handle(const String& name) : HandleBase(name, GetTypeDescription()) {}
    Handle(const char* name) : Handle(String(name)) {}
    explicit Handle(HandleObjectInfo* info) : HandleBase(info) {}
    Handle(const HandleBase& other) : HandleBase(RecordOfType(other, GetTypeDescription())) {}
    // A new record for an object that exists only in memory, under the name
    // (empty for a generated object); the record is not cached and does not own
    // the object. The flag is not used here.
    Handle(const T* obj, const String& name, bool)
        : HandleBase(HandleObjectInfo::Alloc(name, GetTypeDescription(), const_cast<T*>(obj))) {}

    T* GetObject() const { return static_cast<T*>(GetHandleObjectPointer()); }
    T* operator->() const { return GetObject(); }
    operator Ptr<T>() const { return Ptr<T>(GetObject()); }

    bool operator!() const { return IsEmpty() || !HasObject(); }
    explicit operator bool() const { return !IsEmpty() && HasObject(); }
    bool operator&&(bool b) const { return static_cast<bool>(*this) && b; }

    static MetaClassDescription* GetTypeDescription();

    // Stored as the resource name; reading a non-empty name points the handle
    // at that resource, an empty one leaves it empty.
    static MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData);
    // Mixers of handle values (operations 7 and 47).
    static MetaOpResult MetaOperation_CreateAnimMixer(void* pObj, const MetaClassDescription* pDesc,
                                                      const MetaMemberDescription*, void* pUserData);
    static MetaOpResult MetaOperation_CreateAnimAdditiveMixer(void* pObj, const MetaClassDescription* pDesc,
                                                              const MetaMemberDescription*, void* pUserData);
};

template <class T>
class HandleLock : public Handle<T> {
public:
    HandleLock() { this->mbHoldsLock = true; }
    HandleLock(const String& name) : HandleLock() { this->SetObject(Handle<T>(name).GetHandleObjectInfo()); }
    HandleLock(const char* name) : HandleLock(String(name)) {}
    HandleLock(const HandleBase& other) : HandleLock() {
        this->SetObject(HandleBase::RecordOfType(other, Handle<T>::GetTypeDescription()));
    }
    HandleLock(const HandleLock& other) : HandleLock() { this->SetObject(other.GetHandleObjectInfo()); }

    HandleLock& operator=(const HandleBase& other) {
        this->SetObject(HandleBase::RecordOfType(other, Handle<T>::GetTypeDescription()));
        return *this;
    }
    HandleLock& operator=(const HandleLock& other) { return operator=(static_cast<const HandleBase&>(other)); }
};

#include "ObjectModel/HandleTypes.h"
