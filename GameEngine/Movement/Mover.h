// The per-agent mover: mixes the "absoluteNode" (where the root node is) and
// "relativeNode" (how fast it moves in its own frame) values that animations
// carry for an agent, and writes the result into the root node once a frame.
#pragma once

#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/PlaybackController.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "Scene/Agent.h"

class Animation;

class Mover : public ListNode<Mover, 0> {
public:
    enum : int { eHasCamera = 0x1, eHadWalkAnimation = 0x2 };

    Mover();
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;
    ~Mover();

    void SetAgent(Ptr<Agent> agent);
    bool ApplyAnimation(Ptr<PlaybackController>& controller, Ptr<Animation> animation);
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, Ptr<AnimationValueInterfaceBase> value);
    void RemoveAnimation(PlaybackController* controller);
    void RemoveAll();
    void Update(float dt);
    static void UpdateMovers(float dt);

    // What AnimationManager::ApplyAnimation does with route bit 0x2: the
    // agent's mover, made and bound when missing, gets the controller and
    // every value of the mover's target type.
    static void RouteAnimation(Agent* agent, Ptr<PlaybackController>& controller, Animation* animation);
    static Mover* GetMover(Agent* agent, bool create);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    using List = LinkedListBase<Mover, 0>;
    static List msMoverList;
    static bool smbEnableMovers;
    static bool smbEnableCameraMovers;

    Ptr<Agent> mpAgent;
    bool       mbEnabled = true;
    int        mFlags = 0;

    struct ControllerLess {
        bool operator()(const Ptr<PlaybackController>& a, const Ptr<PlaybackController>& b) const {
            return a.get() < b.get();
        }
    };

    AnimationAdditiveMixer<Vector3, 0>    mAbsolutePos;
    AnimationAdditiveMixer<Quaternion, 0> mAbsoluteRot;
    AnimationAdditiveMixer<Vector3, 1>    mRelativePos;
    AnimationAdditiveMixer<Quaternion, 0> mRelativeRot;
    Set<Ptr<PlaybackController>, ControllerLess> mControllers;
};

inline void PtrModifyRefCount(Mover*, int) {}
