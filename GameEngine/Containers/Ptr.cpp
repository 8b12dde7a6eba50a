// Out-of-line parts of the pointer family.
#include "Containers/Ptr.h"

#include "ObjectModel/MetaClassDescription_Typed.h"

MetaClassDescription* PtrBase::GetSharedMetaClassDescription() {
    return MetaClassDescription_Typed<PtrBase>::GetMetaClassDescription();
}

void PtrBase::InternalGetMetaClassDescription(MetaClassDescription* desc) {
    desc->mFlags |= MetaFlag_NotSerialized;
}

void WeakPointerSlot::Release(WeakPointerSlot* slot) {
    if (--slot->mWeakRefs == 0) delete slot;
}
