// SkeletonInstance: an agent's skeleton as scene nodes, one per joint under a
// root node named "Skeleton Instance", each with an animation mixer that the
// animation manager fills. Once per frame the mixed pose is pulled into the
// nodes; meshes then take one skinning matrix per joint.
#pragma once

#include <vector>

#include "Containers/DCArray.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/Matrix.h"
#include "Foundation/Service.h"
#include "Foundation/Transform.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"
#include "Scene/Skeleton.h"

class AnimationMixerBase;
class AnimationValueInterfaceBase;
class PlaybackController;

class SkeletonInstance {
public:
    // What the skeleton asks of an animated value.
    struct ValueInfo {
        enum Kind { eOther, eTransform, eVector3, eQuaternion };
        Symbol mName;
        Kind   mKind = eOther;
        bool   mbHomogenized = false;   // value flag 0x200
    };
    // The joint mixers (additive Transform mixers) belong to the animation
    // layer above, which fills these in (ConnectServices).
    struct Services {
        Service<AnimationMixerBase*()>                                                 mNewMixer;
        Service<void(AnimationMixerBase*)>                                             mDeleteMixer;
        Service<void(AnimationMixerBase*, PlaybackController*, AnimationValueInterfaceBase*)> mAddValue;
        Service<void(AnimationMixerBase*, PlaybackController*)>                        mRemoveValue;
        // The mix at time 0, scale 1: the transform and its two contributions.
        Service<void(AnimationMixerBase*, Transform*, float* contributions)>           mComputeValue;
        Service<ValueInfo(AnimationValueInterfaceBase*)>                               mDescribeValue;
    };

    // One animated node: a joint, or an additional node.
    struct SklNodeData {
        enum : int {
            eAnimatedOnQuantizedFrames = 0x1,
            eFromEntry = 0x2,   // the node's own local transform is the blend base
        };
        enum : int { eMixPlain = 0x400, eMixHomogenized = 0x800 };

        SklNodeData() = default;
        // A copy has its own, empty mixer: entries cannot be shared by two mixers.
        SklNodeData(const SklNodeData& o);
        SklNodeData& operator=(const SklNodeData& o);
        SklNodeData(SklNodeData&& o) noexcept;
        SklNodeData& operator=(SklNodeData&& o) noexcept;
        ~SklNodeData();

        void InitializeMixers(SkeletonInstance* inst, Skeleton::Entry* entry);
        // Pulls the mix into the node; with quantized set, only flagged nodes move.
        void Update(bool quantized, const Vector3& translationScale);
        // The mixer, made on first use; null when the animation layer is absent.
        AnimationMixerBase* GetMixer();

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

        Ptr<Node>           mNode;
        Transform           mRestXform;
        float               mBoneLength = 1.0f;
        Vector3             mBoneOffset;
        Quaternion          mHomogeneousRot;
        AnimationMixerBase* mpMixer = nullptr;   // owned
        int                 mMixerFlags = 0;     // which translation kind the mixer holds
        int                 mFlags = 0;

    private:
        void ReleaseMixer();
    };
    // An additional node: the same record, linked in the instance's list.
    struct SklNodeAdditionalData : SklNodeData, ListNode<SklNodeAdditionalData, 0> {};

    SkeletonInstance() = default;
    SkeletonInstance(const SkeletonInstance&) = delete;
    SkeletonInstance& operator=(const SkeletonInstance&) = delete;
    ~SkeletonInstance();

    // ---- Nodes
    // The first joint whose node has that name (additional nodes are not searched).
    SklNodeData* GetNode(const Symbol& name);
    SklNodeData* GetAddAdditionalNode(const Symbol& name, bool create);
    // Parents before children.
    void SortAdditionalNodes();
    int GetNumJoints() const { return mNodes.GetSize(); }
    int GetNumAdditionalNodes() const { return mAdditionalNodes.size(); }
    // The additional node at position i of the list, or null.
    SklNodeAdditionalData* GetAdditionalNode(int i);
    Node* GetRootNode() const { return mpRootNode; }
    const Handle<Skeleton>& GetSkeleton() const { return mhSkeleton; }
    Agent* GetAgent() const { return mpAgent; }
    // The instance on the agent's node, or null.
    static SkeletonInstance* Get(const Agent* agent);

    // ---- Animation
    // Files a joint value into its node's mixer; false when refused.
    bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value);
    void RemoveAnimation(PlaybackController* controller);
    // At most once per frame; a carrier's skeleton first.
    void UpdateAnimation();
    // One skinning matrix per joint, in entry order; capacity is the room in out.
    // A skeleton of more joints than that fills the room with identities, says so
    // and answers false.
    bool PrepareLinearBoneArray(Matrix4* out, int capacity);
    // A skinned draw's palette: for each joint index of the palette its
    // skinning transform scaled by scale, the scale alone for an index that
    // names no joint; at most max matrices, the count written.
    int PreparePaletteMatrices(const std::vector<int>& palette, const Vector3& scale, Matrix4* out, int max);
    void ResetHomogenousInfo(Handle<Skeleton> skeleton);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Ptr<Agent>                                mpAgent;
    Ptr<Node>                                 mpRootNode;
    HandleLock<Skeleton>                      mhSkeleton;
    DCArray<SklNodeData>                      mNodes;
    LinkedListBase<SklNodeAdditionalData, 0>  mAdditionalNodes;   // owned
    int                                       mLastUpdateFrame = -1;
};

inline void PtrModifyRefCount(SkeletonInstance*, int) {}
