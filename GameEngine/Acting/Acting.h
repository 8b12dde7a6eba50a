// The acting vocabulary: the property and preference keys the acting records,
// palette-class statuses and the style module read, the timing ranges the game
// data may name, and the acting shutdown entry.
#pragma once

#include "Foundation/Symbol.h"
#include "Foundation/TRect.h"

class PropertySet;

class Acting {
public:
    // Overridable values (style guide, palette class, palette, resource).
    static const Symbol kPriorityKey;
    static const Symbol kFadeTimeKey;
    static const Symbol kPreDelayKey;
    static const Symbol kPostDelayKey;
    static const Symbol kResourceGroupsKey;
    static const Symbol kScaleRangeKey;
    static const Symbol kContributionRangeKey;
    // Preferences the style-guide constructor reads.
    static const Symbol kAnimFadeTimeDefKey;
    static const Symbol kAnimPreDelayDefKey;
    static const Symbol kAnimPostDelayDefKey;
    static const Symbol kAnimPriorityDefKey;
    static const Symbol kAnimScaleRangeDefKey;
    static const Symbol kContributionScaleRangeDefKey;
    // Palette defaults.
    static const Symbol kTalkingDefaultMinInitialDelayKey;
    static const Symbol kTalkingDefaultMaxInitialDelayKey;
    static const Symbol kListeningDefaultMinInitialDelayKey;
    static const Symbol kListeningDefaultMaxInitialDelayKey;
    static const Symbol kAlwaysDefaultMinInitialDelayKey;
    static const Symbol kAlwaysDefaultMaxInitialDelayKey;
    // Idle transitions.
    static const Symbol kStyleIdleTransitionTimeKey;
    static const Symbol kStyleIdleTransitionInTimeOverrideKey;
    static const Symbol kStyleIdleTransitionOutTimeOverrideKey;
    static const Symbol kStyleBaseIdleTransitionTimeKey;
    static const Symbol kTalkingIdleTransitionTimeKey;
    static const Symbol kStyleTransitionTimeKey;
    // Game-data vocabulary the engine defines but does not read.
    static const Symbol kBaseLookAtPriKey;
    static const Symbol kLookAtPriIncrementKey;
    static const Symbol kLookAtFadeTimeKey;
    static const Symbol kLookatStrengthKey;
    static const Symbol kPauseCommandDefKey;
    static const Symbol kValidateEmbeddedCommandsKey;
    static const Symbol kValidateVoicePreAAKey;
    static const Symbol kRuntimeApplyChoreGenConflictToAllKey;
    static const Symbol kRuntimeChoreGenConflictActionKey;
    static const TRange<float> kSecBetweenLinesRange;
    static const TRange<float> kProcLookAtDefaultBeginDelayRange;
    static const TRange<float> kProcLookAtSpeakerBeginDelayRange;
    static const TRange<float> kProcLookAtDefaultEndDelayRange;
    static const TRange<float> kProcLookAtFinalEndDelayRange;
    static const TRange<float> kProcLookAtSpeakerFinalEndDelayRange;

    static PropertySet* spRuntimeProps;

    // Destroys the runtime set when one exists.
    static void Shutdown();

    // The engine's preference set when it exists and is loaded, else null.
    static PropertySet* LoadedPreferences();
    // The default idle transition time: 0.5 s, or the preference.
    static float DefaultIdleTransitionTime();
};
