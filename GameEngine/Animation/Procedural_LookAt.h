// A procedural animation placed in chores: it turns a host bone (through a
// private node inserted above it) towards a target agent, one of its nodes or
// the camera, within yaw and pitch windows. The rotation is computed when the
// bone's mixer asks; nothing is kept per frame.
#pragma once

#include "Animation/Animation.h"
#include "Containers/DCArray.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/Transform.h"
#include "Scene/Node.h"

class Agent;
class PropertySet;
class Procedural_LookAt;

class Procedural_LookAt_Value : public AnimatedValueInterface<Transform> {
public:
    Procedural_LookAt_Value() { mFlags = 0x03000000; }
    // The look-at rotation, translation weight 0 and rotation weight 1.
    void ComputeValue(void* value, float* contribution, float time, float controllerContribution) override;
    bool SerializeIn(AnimationValueSerializeContext*, int) override { return true; }
    MetaClassDescription* GetMetaClassDescription() const override;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Procedural_LookAt* mpLookAt = nullptr;
};

class Procedural_LookAt : public Animation {
public:
    struct Constraint {
        float mMaxLeftRight = 0.0f;
        float mMinLeftRight = 0.0f;
        float mMaxUp = 0.0f;
        float mMinUp = 0.0f;
        float mLeftRightFixedOffsset = 0.0f;
        float mUpDownFixedOffsset = 0.0f;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    Procedural_LookAt() { mLength = 1.0f; }
    // Values point back at their look-at: a copy would leave them pointing at the source.
    Procedural_LookAt(const Procedural_LookAt&) = delete;
    Procedural_LookAt& operator=(const Procedural_LookAt&) = delete;
    ~Procedural_LookAt() override;

    void SetUsePrivatNode(bool use) { mbUsePrivateNode = use; }
    void SetTargetAgent(const String& name) { mTargetAgent = name; }
    void SetTargetNode(const String& name) { mTargetNode = name; }
    void SetTargetOffset(const Vector3& offset) { mTargetOffset = offset; }
    void SetConstraints(const DCArray<Constraint>& constraints);
    void SetHostNode(const String& name);
    void SetConstraintIndex(int index) { mConstraintIndex = index; }
    void SetHostAgent(Agent* agent);

    Node* GetHostNode();
    void SetupLookAtNode();
    Quaternion GetLookAtQuat();
    // The yaw and pitch search over the windows, in degrees; the rotation they make.
    Quaternion ConstrainedRotation(float yaw, float pitch, bool yawDefined) const;

    // Hooks the look-at to the chore agent instance being built (the user data).
    static MetaOpResult MetaOperation_AddToChoreInst(void*, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<Procedural_LookAt*>(this); }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static const Symbol kUsePrivateNode, kTargetKey, kTargetNodeKey, kTargetNodeOffKey, kConstraints;
    static const Symbol kHostNodeKey;

    PropertySet*       mpProperties = nullptr;
    WeakPtr<Agent>     mHostAgent;
    String             mHostNode;
    String             mTargetAgent;
    String             mTargetNode;
    bool               mbUsePrivateNode = true;
    Vector3            mTargetOffset;
    Quaternion         mRestOrientation;
    int                mConstraintIndex = -1;
    DCArray<Constraint> mConstraints;

private:
    void LinkFirstValue();
    String PrivateNodeName() const { return mHostNode + ":procedural look"; }
};
