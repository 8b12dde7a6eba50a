// The value families a file may name, as a template: the layers above add
// the families over their own types (sound handles) through the service.
#pragma once

#include <type_traits>

#include "Animation/Animation.h"
#include "Animation/CompressedKeys.h"
#include "Animation/KeyframedValue.h"
#include "Animation/SingleValue.h"
#include "Foundation/Service.h"

namespace AnimationValueTypes {

template <class V>
void Add() {
    static_assert(std::is_base_of_v<AnimationValueInterfaceBase, V> && !std::is_abstract_v<V>);
    Register(MetaClassDescription_Typed<V>::GetMetaClassDescription());
}

// The single, keyframed and packed-key values of T.
template <class T>
void AddFamily() {
    Add<SingleValue<T>>();
    Add<KeyframedValue<T>>();
    Add<CompressedKeys<T>>();
}

struct Services {
    // Adds the families over types of higher layers; RegisterAll calls it last.
    Service<void()> mRegisterHigherLayerFamilies;
};

}  // namespace AnimationValueTypes
