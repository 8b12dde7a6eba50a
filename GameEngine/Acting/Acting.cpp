// The acting vocabulary and the acting shutdown.
#include "Acting/Acting.h"

#include "Game/GameEngine.h"
#include "ObjectModel/PropertySet.h"

const Symbol Acting::kPriorityKey("Priority");
const Symbol Acting::kFadeTimeKey("Fade Time");
const Symbol Acting::kPreDelayKey("Pre-Delay");
const Symbol Acting::kPostDelayKey("Post-Delay");
const Symbol Acting::kResourceGroupsKey("Resource Groups");
const Symbol Acting::kScaleRangeKey("Scale Range");
const Symbol Acting::kContributionRangeKey("Contribution Range");
const Symbol Acting::kAnimFadeTimeDefKey("Auto-acted Animation Fade Time Default");
const Symbol Acting::kAnimPreDelayDefKey("Auto-acted Animation Pre-delay Default");
const Symbol Acting::kAnimPostDelayDefKey("Auto-acted Animation Post-delay Default");
const Symbol Acting::kAnimPriorityDefKey("Auto-acted Animation Priority Default");
const Symbol Acting::kAnimScaleRangeDefKey("Auto-acted Animation Scale Range Default");
const Symbol Acting::kContributionScaleRangeDefKey("Auto-acted Contribution Scale Range Default");
const Symbol Acting::kTalkingDefaultMinInitialDelayKey("Default min delay for first talking gesture");
const Symbol Acting::kTalkingDefaultMaxInitialDelayKey("Default max delay for first talking gesture");
const Symbol Acting::kListeningDefaultMinInitialDelayKey("Default min delay for first listening gesture");
const Symbol Acting::kListeningDefaultMaxInitialDelayKey("Default max delay for first listening gesture");
const Symbol Acting::kAlwaysDefaultMinInitialDelayKey("Default min delay for first always gesture");
const Symbol Acting::kAlwaysDefaultMaxInitialDelayKey("Default max delay for first always gesture");
const Symbol Acting::kStyleIdleTransitionTimeKey("Style Idle Transition Time");
const Symbol Acting::kStyleIdleTransitionInTimeOverrideKey("Style Idle Transition In Time Override");
const Symbol Acting::kStyleIdleTransitionOutTimeOverrideKey("Style Idle Transition Out Time Override");
const Symbol Acting::kStyleBaseIdleTransitionTimeKey("Style Base Idle Transition Time");
const Symbol Acting::kTalkingIdleTransitionTimeKey("Talking Idle Transition Time");
const Symbol Acting::kStyleTransitionTimeKey("Idle Transition Time Override");
const Symbol Acting::kBaseLookAtPriKey("Procedural Look At Base Priority");
const Symbol Acting::kLookAtPriIncrementKey("Procedural Look Priority Increment");
const Symbol Acting::kLookAtFadeTimeKey("Procedural Look At Fade Time");
const Symbol Acting::kLookatStrengthKey("Procedural Look At Strength");
const Symbol Acting::kPauseCommandDefKey("Acting-Command Pause Default Length");
const Symbol Acting::kValidateEmbeddedCommandsKey("Validate embedded commands on entry");
const Symbol Acting::kValidateVoicePreAAKey("Validate Voice before Auto-acting");
const Symbol Acting::kRuntimeApplyChoreGenConflictToAllKey("apply conflict to all");
const Symbol Acting::kRuntimeChoreGenConflictActionKey("conflict action");
const TRange<float> Acting::kSecBetweenLinesRange(0.25f, 0.35f);
const TRange<float> Acting::kProcLookAtDefaultBeginDelayRange(0.05f, 0.2f);
const TRange<float> Acting::kProcLookAtSpeakerBeginDelayRange(0.0f, 0.15f);
const TRange<float> Acting::kProcLookAtDefaultEndDelayRange(0.25f, 0.75f);
const TRange<float> Acting::kProcLookAtFinalEndDelayRange(0.1f, 0.25f);
const TRange<float> Acting::kProcLookAtSpeakerFinalEndDelayRange(0.0f, 0.2f);

PropertySet* Acting::spRuntimeProps = nullptr;

void Acting::Shutdown() {
    delete spRuntimeProps;
    spRuntimeProps = nullptr;
}

PropertySet* Acting::LoadedPreferences() {
    Handle<PropertySet>& prefs = GameEngine::GetPreferences();
    return prefs.Loaded() ? prefs.GetObject() : nullptr;
}

float Acting::DefaultIdleTransitionTime() {
    float seconds = 0.5f;
    if (PropertySet* prefs = LoadedPreferences())
        prefs->GetKeyValue(kStyleIdleTransitionTimeKey, seconds, PropertySet::eSearchParents);
    return seconds;
}
