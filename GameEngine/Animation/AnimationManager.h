// The per-agent router of animations: sends each value of an applied
// animation to the mixer of its target, remembers the controllers it serves,
// takes their values away when they complete, and once per frame writes the
// mixed values of animated property keys.
#pragma once

#include <map>

#include "Animation/Animation.h"
#include "Animation/AnimationMixerBase.h"
#include "Animation/PlaybackController.h"
#include "Containers/FunctionBase.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Set.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Scene/Agent.h"

class AnimationManager : public ListNode<AnimationManager, 0> {
public:
    // The mixer of one animated property key and the function that sets the key.
    struct AnimatedPropertyValue {
        AnimatedPropertyValue() = default;
        AnimatedPropertyValue(const AnimatedPropertyValue&) = delete;
        AnimatedPropertyValue& operator=(const AnimatedPropertyValue&) = delete;
        ~AnimatedPropertyValue();

        Symbol              mKeyName;
        AnimationMixerBase* mpMixer = nullptr;
        FunctionBase*       mpKeyFunction = nullptr;
    };

    enum : int { eSkeleton = 0x1, eMover = 0x2, eMesh = 0x4, eProperties = 0x8 };

    // The agent's mover lives in movement and its style in acting, above this layer.
    struct Services {
        // Makes and binds the agent's mover when missing and hands it the
        // controller and every value of the mover's target type.
        Service<void(Agent*, Ptr<PlaybackController>&, Animation*)> mRouteToMover;
        // Hands a value that drives the agent's style to the style on its node, when it has one.
        Service<void(Agent*, Ptr<PlaybackController>&, AnimationValueInterfaceBase*)> mAddStyleValue;
        // Tells the agent's style, when it has one, that the controller's animation is gone.
        Service<void(Agent*, PlaybackController*)> mRemoveStyleAnimation;
    };

    AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;
    ~AnimationManager();

    using List = LinkedListBase<AnimationManager, 0>;
    static List msAnimationManagerList;

    // The manager on the agent's node; with create, one is made when missing.
    static AnimationManager* GetManager(Agent* agent, bool create);

    void ApplyAnimation(Ptr<PlaybackController>& controller, Ptr<Animation> animation, int flags,
                        const String* = nullptr, const String* = nullptr);
    void RemoveAnimation(PlaybackController* controller);
    void RemoveAll();
    void UpdateAnimation(int flags);
    static void UpdateAnimationManagers(int flags);
    Ptr<PlaybackController> FindAnimation(const Symbol& name) const;
    void GetAnimationSetAnimations(PlaybackController* controller, Ptr<Animation> animation,
                                   Set<Ptr<Animation>>& animations);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    // Gives skeleton instances their joint mixers (additive Transform mixers).
    static void ConnectSkeletonMixers();

    struct ControllerLess {
        bool operator()(const Ptr<PlaybackController>& a, const Ptr<PlaybackController>& b) const {
            return a.get() < b.get();
        }
    };

    Ptr<Agent>  mpAgent;
    Set<String> mAnimationSet;
    int         mNumAnimations = 0;
    Set<Ptr<PlaybackController>, ControllerLess>   mpControllers;
    std::map<Symbol, AnimatedPropertyValue*>       mAnimatedProperties;

private:
    class RenderObject_Mesh* GetMesh() const;
    void AddPropertyValue(PlaybackController* controller, AnimationValueInterfaceBase* value, PropertySet* props);
};

inline void PtrModifyRefCount(AnimationManager*, int) {}
