// The base of animated values: its type description and default reader.
#include "Animation/AnimationValueInterface.h"

#include "Animation/AnimationValueSerializeContext.h"
#include "ObjectModel/PerformMetaOperation.h"

bool AnimationValueInterfaceBase::SerializeIn(AnimationValueSerializeContext* context, int) {
    return context && context->SerializeObject(GetMetaClassObjPointer(), GetMetaClassDescription());
}

MetaClassDescription* AnimationValueInterfaceBase::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<AnimationValueInterfaceBase>::GetMetaClassDescription();
}

void AnimationValueInterfaceBase::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AnimationValueInterfaceBase, mName);
    MetaAddMember<int>(pDesc, "mFlags", MetaMemberOffset(&AnimationValueInterfaceBase::mFlags));
}
