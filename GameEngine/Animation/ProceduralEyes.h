// A procedural animation placed in chores: it turns the eyes of the chore's
// agent towards the view camera within fixed yaw and pitch limits. Two of its
// values fade with the chore, the third keeps a fixed weight.
#pragma once

#include "Animation/Animation.h"
#include "Animation/Procedural_LookAt.h"
#include "Containers/Ptr.h"

class Agent;
class ProceduralEyes;

class Procedural_Eyes_Value : public AnimatedValueInterface<Transform> {
public:
    // The eyes' rotation; rotation weight min(10 x the controller's contribution, 1)
    // when it fades with the chore, else its own contribution.
    void ComputeValue(void* value, float* contribution, float time, float controllerContribution) override;
    bool SerializeIn(AnimationValueSerializeContext*, int) override { return true; }
    // It reports the look-at value's description, having none of its own.
    MetaClassDescription* GetMetaClassDescription() const override;

    bool            mbFadeWithController = true;
    float           mContribution = 0.0f;
    ProceduralEyes* mpEyes = nullptr;
};

class ProceduralEyes : public Animation {
public:
    ProceduralEyes();
    // The values point back at their owner: a copy would leave them pointing at the source.
    ProceduralEyes(const ProceduralEyes&) = delete;
    ProceduralEyes& operator=(const ProceduralEyes&) = delete;
    ~ProceduralEyes() override;

    Quaternion GetLookAtQuat();
    // The same with the camera's world position given.
    Quaternion GetLookAtQuat(const Vector3& cameraPosition);

    static MetaOpResult MetaOperation_AddToChoreInst(void*, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void*);
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<ProceduralEyes*>(this); }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    WeakPtr<Agent>         mHostAgent;
    Procedural_Eyes_Value* mpFadedValue1 = nullptr;
    Procedural_Eyes_Value* mpFadedValue2 = nullptr;   // its name names the eye node
    Procedural_Eyes_Value* mpFixedValue = nullptr;
    float mFixedContribution = 0.1f;
    float mMaxYaw = 0.6981317f;
    float mMaxPitchUp = 0.61086524f;
    float mMaxPitchDown = 0.34906584f;
};
