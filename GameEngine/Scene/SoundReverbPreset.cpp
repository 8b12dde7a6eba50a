// The reverb preset's type: one 32-bit member.
#include "Scene/SoundReverbPreset.h"

#include "ObjectModel/MetaClassDescription_Typed.h"

void SoundReverbPreset::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, SoundReverbPreset, mPreset);
}
