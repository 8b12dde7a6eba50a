// One mouth shape to play: a phoneme with fade-in, hold and fade-out times and
// the contribution reached after the fade-in. Lip-sync animations drive the
// agent's "Phoneme" property with these.
#pragma once

#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

struct PhonemeKey {
    PhonemeKey();

    // Parses "phoneme [fadeIn [hold [fadeOut [target]]]]"; false, and the key
    // unchanged, when not even the phoneme is there.
    bool FromString(const String& text);

    friend bool operator==(const PhonemeKey& a, const PhonemeKey& b) {
        return a.mPhoneme == b.mPhoneme && a.mFadeInTime == b.mFadeInTime && a.mHoldTime == b.mHoldTime &&
               a.mFadeOutTime == b.mFadeOutTime && a.mTargetContribution == b.mTargetContribution;
    }
    friend bool operator!=(const PhonemeKey& a, const PhonemeKey& b) { return !(a == b); }

    static const PhonemeKey kNeutralPhoneme;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Symbol mPhoneme;
    float  mFadeInTime = 0.0f;
    float  mHoldTime = 0.0f;
    float  mFadeOutTime = 0.0f;
    float  mTargetContribution = 1.0f;
};

// Keys do not blend: the first stays, so across priority groups of a mixer
// the lowest group's key is kept.
inline void AnimBlendOf(PhonemeKey&, const PhonemeKey&, float) {}

// Installs the mixers of phoneme keys.
void PhonemeKey_RegisterTypes();
