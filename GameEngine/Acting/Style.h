// The style agent module: gives an agent a mood idle chosen from its style
// guide by "Style Idle" (a chore or animation, a palette class with an
// optional group in parentheses, or a key holding one of these) and a base
// idle under it, switched by "Style Idles On".
#pragma once

#include <functional>

#include "Animation/PlaybackController.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"

class Agent;
class AnimationValueInterfaceBase;
class PropertySet;

class Style {
public:
    static constexpr int msBaseIdlePriority = -999;
    static bool msUsePersistentBehavior;
    static void SetUsePersistentBehavior(bool persistent) { msUsePersistentBehavior = persistent; }

    Style() = default;
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;
    ~Style();

    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    // The module on the agent's node, or null.
    static Style* Get(Agent* agent);
    void SetAgent(Agent* agent);

    void StyleIdlesOnChanged(bool on);
    void StyleIdleChanged(const String& value);
    void StyleGuideChanged(const String& value);
    void UserIdleOnChanged(const String& value);

    void AttemptStartIdle();
    void ProcessIdleVal(const String& value);
    String TranslateVal(const String& value) const;
    void StopIdle();
    void StartBaseIdle();
    void StopBaseIdle();

    // From the animation manager: a value that drives "Style Idle" or "Style
    // Guide" (any other value is taken and ignored); false when another
    // controller already drives that key.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    void RemoveAnimation(PlaybackController* controller);

    const String& GetStyleGuideName() const { return mStyleGuideName; }
    PlaybackController* GetBaseIdleController() const { return mpBaseIdleController; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);


private:
    PropertySet* Props() const;
    void RemoveCallbacks();

    Agent*                  mpAgent = nullptr;
    Ptr<PlaybackController> mpStyleIdleAnimController;
    Ptr<PlaybackController> mpStyleGuideAnimController;
    Ptr<PlaybackController> mpBaseIdleController;
    String                  mStyleGuideName;
    bool                    mbPersistentCallbacks = false;
    bool                    mbIdleCallback = false;
    bool                    mbGuideCallback = false;
};

// The agent's node owns its module; pointers to it are not counted.
inline void PtrModifyRefCount(Style*, int) {}
