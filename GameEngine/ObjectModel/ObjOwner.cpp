// ObjOwner: lookup by type and name, and deletion in reverse order of attachment.

#include "ObjectModel/ObjOwner.h"

#include "Foundation/GPool.h"

static GPool* ObjDataPool() {
    // Never destroyed: owners may die during static teardown.
    static GPool* sPool = new GPool(true, "ObjData", (int)sizeof(ObjOwner::ObjData), 256, 256);
    return sPool;
}

void* ObjOwner::ObjData::operator new(size_t size) { return ObjDataPool()->Alloc((int)size, "ObjData"); }

void ObjOwner::ObjData::operator delete(void* p) { ObjDataPool()->Free(p); }

void ObjOwner::AddObjData(void* obj, MetaClassDescription* desc, const Symbol& name) {
    if (!obj || !desc) return;
    ObjData* data = new ObjData{name, desc, obj, mpLast, nullptr};
    (mpLast ? mpLast->mpNext : mpFirst) = data;
    mpLast = data;
}

void* ObjOwner::GetObjData(MetaClassDescription* desc, const Symbol& name, bool create) {
    for (const ObjData* data = mpFirst; data; data = data->mpNext)
        if (data->mName == name)
            if (void* p = data->mpDescription->CastToBase(data->mpObject, desc)) return p;
    if (!create) return nullptr;
    void* obj = desc->New();
    AddObjData(obj, desc, name);
    return obj;
}

void ObjOwner::Unlink(ObjData* data) {
    (data->mpPrev ? data->mpPrev->mpNext : mpFirst) = data->mpNext;
    (data->mpNext ? data->mpNext->mpPrev : mpLast) = data->mpPrev;
}

void ObjOwner::DestroyObjData(MetaClassDescription* desc, const Symbol& name) {
    for (ObjData* data = mpFirst; data; data = data->mpNext)
        if (data->mName == name && data->mpDescription->CastToBase(data->mpObject, desc)) {
            Unlink(data);
            MetaClassDescription* type = data->mpDescription;
            void* obj = data->mpObject;
            delete data;
            type->Delete(obj);
            return;
        }
}

void ObjOwner::FreeOwnedObjects() {
    // An object's destructor may look at, or detach, the objects attached before it.
    while (ObjData* data = mpLast) {
        Unlink(data);
        MetaClassDescription* type = data->mpDescription;
        void* obj = data->mpObject;
        delete data;
        type->Delete(obj);
    }
}

int ObjOwner::GetNumObjData() const {
    int n = 0;
    for (const ObjData* data = mpFirst; data; data = data->mpNext) ++n;
    return n;
}
