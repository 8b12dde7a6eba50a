// The holder of an object known by its description.
#include "ObjectModel/MetaObjectHolder.h"

#include "ObjectModel/MetaClassDescription.h"

MetaObjectHolder& MetaObjectHolder::operator=(const MetaObjectHolder& other) {
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

void MetaObjectHolder::CopyFrom(const MetaObjectHolder& other) {
    if (!other.mpObj || !other.mpDesc || !other.mpDesc->mGlue.CopyConstruct) return;
    void* obj = other.mpDesc->New();
    if (!obj) return;
    // Made with New so that Delete matches; its value replaced in place.
    other.mpDesc->Destroy(obj);
    other.mpDesc->CopyConstruct(obj, other.mpObj);
    mpObj = obj;
    mpDesc = other.mpDesc;
}

void* MetaObjectHolder::GetOrMake(const MetaClassDescription* type) {
    if (!mpObj && type) {
        mpObj = type->New();
        if (mpObj) mpDesc = type;
    }
    return mpObj;
}

void MetaObjectHolder::Clear() {
    if (mpObj) mpDesc->Delete(mpObj);
    mpObj = nullptr;
    mpDesc = nullptr;
}
