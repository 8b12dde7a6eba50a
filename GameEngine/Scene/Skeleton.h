// Skeleton: the "skl" resource, a joint hierarchy (name, parent, local pose and
// rest transform of every joint), and the skeleton module's set-up, which gives
// an agent a SkeletonInstance of joint nodes built from it.
#pragma once

#include <vector>

#include "Containers/DCArray.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Foundation/Transform.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"

class Agent;
class Node;
class PropertySet;
class SkeletonInstance;

class Skeleton {
public:
    struct Entry {
        enum : uint32_t { eAnimatedOnQuantizedFrames = 0x1 };

        Symbol     mJointName;
        Symbol     mParentName;                 // stored only; building follows mParentIndex
        int        mParentIndex = -1;           // negative: under the instance's root node
        float      mBoneLength = 1.0f;          // computed
        Vector3    mBoneOffset;                 // computed
        Quaternion mHomogeneousRot;             // computed
        Vector3    mLocalPos;
        Quaternion mLocalQuat;
        Transform  mRestXform;                  // recomputed at the first set-up
        Vector3    mGlobalTranslationScale{1.0f, 1.0f, 1.0f};
        Vector3    mLocalTranslationScale{1.0f, 1.0f, 1.0f};
        Vector3    mAnimTranslationScale{1.0f, 1.0f, 1.0f};
        Map<String, float> mResourceGroupMembership;
        Flags      mFlags;

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    // ---- The skeleton module
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    // The instance under parent, added to it as object data when there is an agent.
    static SkeletonInstance* Build(Ptr<Agent> agent, Ptr<Node> parent, Handle<Skeleton>& skeleton);

    // The first entry of that joint name, or -1.
    int FindEntryIndex(const Symbol& name) const;
    int GetNumEntries() const { return mEntries.GetSize(); }
    // Rest transforms, bone lengths and homogeneous rotations; once per loaded skeleton.
    void ComputeRestTransforms();
    // The parent entry of each entry as built, -1 for the root node: an index
    // outside the entries, the entry itself or a parent loop gives -1.
    const std::vector<int>& GetCheckedParents();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    // The types streams and property sets meet (the skeleton, its handles); once.
    static void RegisterTypes();

    bool           mbRestTransformsComputed = false;
    DCArray<Entry> mEntries;

private:
    SkeletonInstance* BuildInstance(Ptr<Agent> agent, Ptr<Node> parent, const Handle<Skeleton>& handle);

    bool             mbParentsChecked = false;
    std::vector<int> mCheckedParents;
};

inline void PtrModifyRefCount(Skeleton*, int) {}
