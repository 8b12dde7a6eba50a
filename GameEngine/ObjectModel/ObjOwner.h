// Object data: objects of other subsystems hung on an owner (an agent's node,
// a playback controller) under a name, with their type description. The owner
// deletes them through their descriptions, last attached first.
#pragma once

#include "Foundation/Symbol.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

class ObjOwner {
public:
    // One record, from the pool "ObjData", in a list in order of attachment.
    struct ObjData {
        Symbol                mName;
        MetaClassDescription* mpDescription;
        void*                 mpObject;
        ObjData*              mpPrev;
        ObjData*              mpNext;

        static void* operator new(size_t size);
        static void operator delete(void* p);
    };

    ObjOwner() = default;
    ObjOwner(const ObjOwner&) = delete;
    ObjOwner& operator=(const ObjOwner&) = delete;
    virtual ~ObjOwner() { FreeOwnedObjects(); }

    // Appends a record; a polymorphic object is recorded with its own type.
    template <class T>
    T* AddObjData(T* obj, const Symbol& name) {
        void* p = obj;
        const MetaClassDescription* desc = MetaClassDescription_Typed<T>::GetMetaClassDescription();
        desc->CastToConcreteObject(&p, &desc);
        AddObjData(p, const_cast<MetaClassDescription*>(desc), name);
        return obj;
    }
    // The first object of type T (or derived from it) under the name; with create,
    // one is made through the description when there is none.
    template <class T>
    T* GetObjData(const Symbol& name, bool create) {
        MetaClassDescription* desc = MetaClassDescription_Typed<T>::GetMetaClassDescription();
        return static_cast<T*>(GetObjData(desc, name, create));
    }
    template <class T>
    void DestroyObjData(const Symbol& name) {
        DestroyObjData(MetaClassDescription_Typed<T>::GetMetaClassDescription(), name);
    }

    void  AddObjData(void* obj, MetaClassDescription* desc, const Symbol& name);
    void* GetObjData(MetaClassDescription* desc, const Symbol& name, bool create);
    void  DestroyObjData(MetaClassDescription* desc, const Symbol& name);
    void  FreeOwnedObjects();
    int   GetNumObjData() const;

private:
    void Unlink(ObjData* data);

    ObjData* mpFirst = nullptr;
    ObjData* mpLast = nullptr;
};
