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

const MetaClassDescription* DialogExternal::GetType() const {
    if (const MetaClassDescription* type = mObject.GetDescription()) return type;
    return MetaClassDescription::FindMetaClassDescription(Symbol(mpTypeName));
}

bool DialogExternal::Serialize(MetaStream* stream) {
    if (stream->IsRead()) Clear();
    void* obj = Get(stream->IsRead());
    if (!obj) return !stream->IsRead();
    return PerformMetaSerialize(stream, obj, mObject.GetDescription());
}
