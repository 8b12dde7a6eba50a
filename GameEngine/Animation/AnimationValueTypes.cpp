// The registry of value classes a file may name.
#include <algorithm>
#include <vector>

#include "Animation/AnimationValueTypes.h"

#include "Animation/AnimOrChore.h"
#include "Animation/AnimationServices.h"
#include "Animation/CompressedDeltaKeys.h"
#include "Animation/CompressedPhonemeKeys.h"
#include "Animation/CompressedVertexKeys.h"
#include "Animation/PhonemeKey.h"
#include "Animation/PhonemeTable.h"
#include "Animation/Procedural_LookAt.h"
#include "Animation/Q5VertexBufferSample.h"
#include "Render/D3DMesh.h"
#include "Render/Q5Texture.h"

namespace AnimationValueTypes {

static std::vector<const MetaClassDescription*>& Classes() {
    static std::vector<const MetaClassDescription*> sClasses;
    return sClasses;
}

void Register(MetaClassDescription* desc) {
    if (desc && !IsValueClass(desc)) Classes().push_back(desc);
}

bool IsValueClass(const MetaClassDescription* desc) {
    const auto& c = Classes();
    return desc && std::find(c.begin(), c.end(), desc) != c.end();
}

void RegisterAll() {
    // Descriptions are rebuilt when the registry is; look them up afresh.
    Classes().clear();
    AddFamily<float>();
    AddFamily<int>();
    AddFamily<bool>();
    AddFamily<Color>();
    AddFamily<Vector3>();
    AddFamily<Quaternion>();
    AddFamily<Transform>();
    AddFamily<String>();
    AddFamily<ScriptEnum>();
    AddFamily<AnimOrChore>();
    AddFamily<PhonemeKey>();
    AddFamily<Handle<D3DMesh>>();
    AddFamily<Handle<PhonemeTable>>();
    AddFamily<Handle<Q5Texture>>();
    AddFamily<Q5PositionSample>();
    AddFamily<Q5NormalSample>();
    Add<SingleContributionValue<float>>();
    Add<SingleVector3Value>();
    Add<SingleQuaternionValue>();
    Add<CompressedVector3Keys2>();
    Add<CompressedQuaternionKeys2>();
    Add<CompressedTransformKeys>();
    Add<CompressedPhonemeKeys>();
    Add<Procedural_LookAt_Value>();
    Add<CompressedVertexPositionKeys>();
    Add<CompressedVertexNormalKeys>();
    GetAnimationServices().mValueTypes.mRegisterHigherLayerFamilies();   // Handle<SoundData>
}

AnimationValueInterfaceBase* AsValue(void* obj, const MetaClassDescription* desc) {
    if (!obj || !IsValueClass(desc)) return nullptr;
    return static_cast<AnimationValueInterfaceBase*>(
        desc->CastToBase(obj, MetaClassDescription_Typed<AnimationValueInterfaceBase>::GetMetaClassDescription()));
}

}  // namespace AnimationValueTypes
