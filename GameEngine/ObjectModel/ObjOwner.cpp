// ObjOwner: lookup by type and name, and deletion in reverse order of attachment.

#include "ObjectModel/ObjOwner.h"

void ObjOwner::AddObjData(void* obj, MetaClassDescription* desc, const Symbol& name) {
    if (obj && desc) mObjData.push_back({name, desc, obj});
}

void* ObjOwner::GetObjData(MetaClassDescription* desc, const Symbol& name, bool create) {
    for (const ObjData& data : mObjData)
        if (data.mName == name)
            if (void* p = data.mpDescription->CastToBase(data.mpObject, desc)) return p;
    if (!create) return nullptr;
    void* obj = desc->New();
    AddObjData(obj, desc, name);
    return obj;
}

void ObjOwner::DestroyObjData(MetaClassDescription* desc, const Symbol& name) {
    for (auto it = mObjData.begin(); it != mObjData.end(); ++it)
        if (it->mName == name && it->mpDescription->CastToBase(it->mpObject, desc)) {
            const ObjData data = *it;
            mObjData.erase(it);
            data.mpDescription->Delete(data.mpObject);
            return;
        }
}

void ObjOwner::FreeOwnedObjects() {
    // An object's destructor may look at, or detach, the objects attached before it.
    while (!mObjData.empty()) {
        const ObjData data = mObjData.back();
        mObjData.pop_back();
        data.mpDescription->Delete(data.mpObject);
    }
}
