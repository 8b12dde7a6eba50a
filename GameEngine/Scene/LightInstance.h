// Lights: the light module's object. It turns an agent into a light source of
// one of five kinds, follows the agent's light keys, joins the scene's named
// light groups and answers the renderer's questions about where it is.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "Foundation/Color.h"
#include "Foundation/GPool.h"
#include "Foundation/String.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"
#include "ObjectModel/EnumBase.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"

class Camera;
class PropertySet;

// The "Light Type" key's value.
struct LightType : public EnumBase {
    enum {
        eDirectional = 0,
        ePointLight = 1,
        eLocalAmbient = 2,
        eDirectionalShadows = 3,
        ePointShadows = 4,
    };
    int mLightType = eDirectional;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class LightInstance : public NodeListener, public ListNode<LightInstance, 0> {
public:
    static constexpr int kMaxLightCameras = 4;

    explicit LightInstance(Ptr<Agent> agent);
    LightInstance(const LightInstance&) = delete;
    LightInstance& operator=(const LightInstance&) = delete;
    ~LightInstance() override;

    void OnTransformChanged() override { mbTransformDirty = true; }

    // ---- Key callbacks
    void SetColor(const Color& c) { mColor = c; }
    void SetBumpLight(bool on) { mbBumpLight = on; }
    void SetIntensity(float v) { mIntensity = v; }
    void SetBumpIntensity(float v) { mBumpIntensity = v; }
    // A later change is kept on its side of the other distance.
    void SetMaxDistance(float v);
    void SetMinDistance(float v);
    void SetDimmer(float v) { mDimmer = v; }
    void SetLightType(const LightType& type) { mLightType = type; }
    // Leaves every group of the old set, then joins each group of the new one.
    void SetLightGroups(Set<String>& groups);
    void SetOnOff(bool on) { mbOn = on; }
    void SetDynamicOnLightMap(bool on) { mbDynamicOnLightMap = on; }

    // ---- Place
    // The agent node's world orientation and position, cached until the node moves.
    Transform& GetWorldTransform();
    Vector3 GetDirection();
    // Directional: 1000 back along the direction; point and local ambient: the
    // node's position; shadow-casting kinds: the origin.
    Vector3 GetWorldPosition();

    // ---- Shadow views (nothing here creates them)
    int GetNumLightCameras() const { return mNumLightCameras; }
    Camera* GetLightCameraNum(unsigned long index) const;
    void SetLightCameraVisible(unsigned long index, bool visible);
    bool GetLightCameraVisible(unsigned long index) const;

    Agent* GetAgent() const { return mpAgent; }

    static void* operator new(size_t size);
    static void  operator delete(void* p);
    static GPool* smMyGPool;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Transform   mWorldTransform = Transform::kIdentity;
    LightType   mLightType;
    float       mIntensity = 1.0f;
    float       mDimmer = 0.0f;
    bool        mbOn = false;
    bool        mbDynamicOnLightMap = false;
    bool        mbKeyLight = false;
    bool        mbTransformDirty = true;
    bool        mbBumpLight = false;
    Ptr<Agent>  mpAgent;
    Color       mColor{0.0f, 0.0f, 0.0f, 1.0f};
    float       mBumpIntensity = 1.0f;
    float       mMaxDistance = 2.0f;
    float       mMinDistance = 1.0f;
    Set<String> mGroups;
    Camera*     mpLightCameras[kMaxLightCameras] = {};
    bool        mbLightCameraVisible[kMaxLightCameras] = {};
    int         mNumLightCameras = 0;

private:
    bool mbSettingUp = false;   // the two distances are applied together at set-up
};

inline void PtrModifyRefCount(LightInstance*, int) {}

// The light agent module.
class Light {
public:
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
};
