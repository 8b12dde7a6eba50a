// Footsteps: an agent module that watches named foot nodes and plays one
// footstep sound of its list when a foot touches down (height below the lower
// threshold after having risen above the upper one).
#pragma once

#include "Audio/SoundData.h"
#include "Containers/DCArray.h"
#include "Containers/Ptr.h"
#include "Foundation/Periodic.h"
#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class Node;
class PropertySet;

class FootSteps : public Periodic {
public:
    class FootStepMonitor {
    public:
        void SetNode(Ptr<Node>& node);
        void SetTopmostAgent(Ptr<Agent>& agent) { mpTopmostAgent = agent; }
        // True when the foot planted this frame.
        bool Update();
        static void InternalGetMetaClassDescription(MetaClassDescription*) {}

        Ptr<Node>  mpNode;
        Ptr<Agent> mpTopmostAgent;
        float      mMinHeight = 0.05f;
        float      mMaxHeight = 0.075f;
        bool       mbPlanted = false;
        Vector3    mLastPos;
    };

    FootSteps() = default;
    ~FootSteps() override;

    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    void PeriodicCall() override;
    void PlayFootStepSound();
    void Shuffle();

    void SetFootStepSounds(const DCArray<Handle<SoundData>>& sounds);
    void SetFootStepVolumeAdjust(const float& v) { mVolumeAdjust = v; }
    void SetMinHeight(const float& h);
    void SetMaxHeight(const float& h);
    void SetUseWalkAnimator(const bool& on) { mbUseWalkAnimator = on; }
    void SetPreload(const bool& on);
    void SetFootNodes(const DCArray<String>& names);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static const Symbol kSoundFiles, kVolumeAdjust, kMinHeight, kMaxHeight, kUseWalkAnimator, kPreload, kFootNodes;

    Ptr<Agent> mpAgent;
    bool       mbUseWalkAnimator = true;
    bool       mbPreload = false;
    int        mNextIndex = 0;
    float      mVolumeAdjust = 0.5f;
    float      mMinHeight = 0.05f;
    float      mMaxHeight = 0.075f;
    DCArray<int>                     mPlayOrder;
    DCArray<String>                  mFootNodeNames;
    DCArray<Handle<SoundData>>       mSounds;
    DCArray<FootStepMonitor>         mMonitors;
};

inline void PtrModifyRefCount(FootSteps*, int) {}
