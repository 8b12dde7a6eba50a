// The registry of value classes a file may name.
#include <algorithm>
#include <vector>

#include "Animation/AnimOrChore.h"
#include "Animation/Animation.h"
#include "Animation/CompressedDeltaKeys.h"
#include "Animation/CompressedKeys.h"
#include "Animation/CompressedPhonemeKeys.h"
#include "Animation/CompressedVertexKeys.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PhonemeKey.h"
#include "Animation/Procedural_LookAt.h"
#include "Animation/SingleValue.h"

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

template <class V>
static void Add() {
    static_assert(std::is_base_of_v<AnimationValueInterfaceBase, V> && !std::is_abstract_v<V>);
    Register(MetaClassDescription_Typed<V>::GetMetaClassDescription());
}

template <class T>
static void AddFamily() {
    Add<SingleValue<T>>();
    Add<KeyframedValue<T>>();
    Add<CompressedKeys<T>>();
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
}

AnimationValueInterfaceBase* AsValue(void* obj, const MetaClassDescription* desc) {
    if (!obj || !IsValueClass(desc)) return nullptr;
    return static_cast<AnimationValueInterfaceBase*>(
        desc->CastToBase(obj, MetaClassDescription_Typed<AnimationValueInterfaceBase>::GetMetaClassDescription()));
}

}  // namespace AnimationValueTypes
