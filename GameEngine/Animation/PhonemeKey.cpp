// Phoneme keys: the text form and the type glue.
#include "Animation/PhonemeKey.h"

#include <sstream>

#include "Animation/AnimationAdditiveMixer.h"
#include "ObjectModel/MetaOperations.h"

PhonemeKey::PhonemeKey() : mPhoneme("Neutral") {}

const PhonemeKey PhonemeKey::kNeutralPhoneme;

bool PhonemeKey::FromString(const String& text) {
    std::istringstream in(text);
    std::string phoneme;
    if (!(in >> phoneme)) return false;
    float v[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (float& f : v) {
        float x;
        if (!(in >> x)) break;
        f = x;
    }
    mPhoneme = Symbol(phoneme.c_str());
    mFadeInTime = v[0];
    mHoldTime = v[1];
    mFadeOutTime = v[2];
    mTargetContribution = v[3];
    return true;
}

static MetaOpResult PhonemeKeyToString(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Fail;   // a key has no text form
}

static MetaOpResult PhonemeKeyFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                         void* pUserData) {
    const String* text = static_cast<const String*>(pUserData);
    return text && static_cast<PhonemeKey*>(pObj)->FromString(*text) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult PhonemeKeyEquivalence(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                          void* pUserData) {
    auto* eq = static_cast<Meta::Equivalence*>(pUserData);
    eq->mbEqual = *static_cast<PhonemeKey*>(pObj) == *static_cast<const PhonemeKey*>(eq->mpOther);
    return eMetaOp_Succeed;
}

static MetaOpResult PhonemeKeyCreateMixer(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                          void* pUserData) {
    auto** slot = static_cast<AnimationMixerBase**>(pUserData);
    if (!slot) return eMetaOp_Fail;
    *slot = new AnimationMixer<PhonemeKey, 0>();
    return eMetaOp_Succeed;
}

static MetaOpResult PhonemeKeyCreateAdditiveMixer(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                  void* pUserData) {
    auto** slot = static_cast<AnimationMixerBase**>(pUserData);
    if (!slot) return eMetaOp_Fail;
    *slot = new AnimationAdditiveMixer<PhonemeKey, 0>();
    return eMetaOp_Succeed;
}

void PhonemeKey::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, PhonemeKey, mPhoneme);
    META_MEMBER(pDesc, PhonemeKey, mFadeInTime);
    META_MEMBER(pDesc, PhonemeKey, mHoldTime);
    META_MEMBER(pDesc, PhonemeKey, mFadeOutTime);
    META_MEMBER(pDesc, PhonemeKey, mTargetContribution);
    pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &PhonemeKeyToString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &PhonemeKeyFromString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &PhonemeKeyEquivalence);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimMixer, &PhonemeKeyCreateMixer);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCreateAnimAdditiveMixer, &PhonemeKeyCreateAdditiveMixer);
}

void PhonemeKey_RegisterTypes() { MetaClassDescription_Typed<PhonemeKey>::GetMetaClassDescription(); }
