// The service record of classic dialogs and the external-object holder.
#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogExternal.h"

#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

ClassicDialogServices& GetClassicDialogServices() {
    static ClassicDialogServices sServices;
    return sServices;
}

DialogExternal& DialogExternal::operator=(const DialogExternal& other) {
    if (this != &other) {
        Clear();
        CopyFrom(other);
    }
    return *this;
}

void DialogExternal::CopyFrom(const DialogExternal& other) {
    if (!other.mpObj || !other.mpDesc || !other.mpDesc->mGlue.CopyConstruct) return;
    void* obj = other.mpDesc->New();
    if (!obj) return;
    other.mpDesc->Destroy(obj);
    other.mpDesc->CopyConstruct(obj, other.mpObj);
    mpObj = obj;
    mpDesc = other.mpDesc;
}

const MetaClassDescription* DialogExternal::GetType() const {
    if (mpDesc) return mpDesc;
    return MetaClassDescription::FindMetaClassDescription(Symbol(mpTypeName));
}

void* DialogExternal::Get(bool create) {
    if (!mpObj && create) {
        if (const MetaClassDescription* type = GetType()) {
            mpObj = type->New();
            if (mpObj) mpDesc = type;
        }
    }
    return mpObj;
}

void DialogExternal::Clear() {
    if (mpObj) mpDesc->Delete(mpObj);
    mpObj = nullptr;
    mpDesc = nullptr;
}

bool DialogExternal::Serialize(MetaStream* stream) {
    if (stream->IsRead()) Clear();
    void* obj = Get(stream->IsRead());
    if (!obj) return !stream->IsRead();
    return PerformMetaSerialize(stream, obj, mpDesc);
}
