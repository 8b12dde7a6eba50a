// Lights: the light type's conversions, the light's keys and group moves,
// its place in the world and the light module's set-up.
#include "Scene/LightInstance.h"

#include <algorithm>

#include "Containers/MetaInitialize.h"
#include "Containers/Method1.h"
#include "Containers/StdGlobals.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/LightGroup.h"
#include "Scene/Scene.h"

// ---- LightType

static const char* const kLightTypeNames[] = {
    "Directional", "Point Light", "Local Ambient Light", "Directional casting shadows", "Point casting shadows",
};

static MetaOpResult LightTypeFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                        void* pUserData) {
    const String& text = *static_cast<const String*>(pUserData);
    for (int i = 0; i < (int)(sizeof kLightTypeNames / sizeof kLightTypeNames[0]); ++i)
        if (text.IsEquivalentTo(kLightTypeNames[i])) {
            static_cast<LightType*>(pObj)->mLightType = i;
            return eMetaOp_Succeed;
        }
    return eMetaOp_Fail;
}

static MetaOpResult NothingToShow(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

namespace {

// Light property files name the light type's key type: it is known from start-up.
struct RegisterLightTypes {
    RegisterLightTypes() {
        Meta::AddTypeRegistration([] { MetaClassDescription_Typed<LightType>::GetMetaClassDescription(); });
    }
} gRegisterLightTypes;

}  // namespace

void LightType::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_EnumType | MetaFlag_ValueTypeData;
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NothingToShow);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPropertyBrowser, &NothingToShow);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &LightTypeFromString);
    MetaMemberDescription* value = META_MEMBER_FLAGS(pDesc, LightType, mLightType, MetaMemberFlag_EnumIntType);
    for (int i = 0; i < (int)(sizeof kLightTypeNames / sizeof kLightTypeNames[0]); ++i)
        value->AddEnumValue(kLightTypeNames[i], i);
    // The empty base has nothing to stream; the value is written through mLightType alone.
    MetaAddBaseClass<LightType, EnumBase>(pDesc, MetaMemberFlag_NotSerialized);
}

// ---- Pool

GPool* LightInstance::smMyGPool = nullptr;

// The engine-wide pool, unless records are larger on this build than its
// blocks: then a pool of the same name with blocks of the record's size.
static GPool* MakePool() {
    const StdGlobals::PoolSpec* spec = StdGlobals::FindPoolSpec("LightInstance");
    if (spec && spec->mElementSize >= (int)sizeof(LightInstance))
        return StdGlobals::GetGlobalPool("LightInstance", (int)sizeof(LightInstance));
    return new GPool(true, "LightInstance", (int)sizeof(LightInstance), spec ? spec->mInitialCount : 32,
                     spec ? spec->mGrowCount : 32);
}

void* LightInstance::operator new(size_t size) {
    if (!smMyGPool) smMyGPool = MakePool();
    return smMyGPool->Alloc((int)size, "LightInstance");
}

void LightInstance::operator delete(void* p) {
    if (p) smMyGPool->Free(p);
}

// ---- Set-up and keys

void Light::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    LightInstance* light = new LightInstance(agent);
    light->mbKeyLight = agent->GetName().HasSubstringCaseInsensitive("key");
    agent->GetNode()->AddObjData(light, Symbol::EmptySymbol);
}

template <class T, class M>
static void AddKey(PropertySet* props, const char* key, LightInstance* light, M method) {
    props->AddCallback(Symbol(key), new Method1<LightInstance, T>(light, method));
}

LightInstance::LightInstance(Ptr<Agent> agent) : mpAgent(agent) {
    if (PropertySet* props = agent ? agent->GetPropertySet() : nullptr) {
        AddKey<Color>(props, "Light Color", this, &LightInstance::SetColor);
        AddKey<bool>(props, "Light Bump Light", this, &LightInstance::SetBumpLight);
        AddKey<float>(props, "Light Intensity", this, &LightInstance::SetIntensity);
        AddKey<float>(props, "Light Bump Intensity", this, &LightInstance::SetBumpIntensity);
        AddKey<float>(props, "Light Max Distance", this, &LightInstance::SetMaxDistance);
        AddKey<float>(props, "Light Min Distance", this, &LightInstance::SetMinDistance);
        AddKey<float>(props, "Light Dimmer", this, &LightInstance::SetDimmer);
        AddKey<LightType>(props, "Light Type", this, &LightInstance::SetLightType);
        AddKey<Set<String>>(props, "Light Groups", this, &LightInstance::SetLightGroups);
        AddKey<bool>(props, "Light Turned On", this, &LightInstance::SetOnOff);
        AddKey<bool>(props, "Dynamic on LightMap", this, &LightInstance::SetDynamicOnLightMap);
        // Clamping each distance against the other's start value as it arrives
        // would turn a small light's range (max 0.5, min 0.2) into 1.0.
        mbSettingUp = true;
        props->CallAllCallbacks(this);
        mbSettingUp = false;
        mMinDistance = std::min(mMinDistance, mMaxDistance);
    }
    if (Scene* scene = agent ? agent->GetScene() : nullptr) scene->AddLightInstance(this);
    std::fill(std::begin(mpLightCameras), std::end(mpLightCameras), nullptr);
    std::fill(std::begin(mbLightCameraVisible), std::end(mbLightCameraVisible), false);
    mNumLightCameras = 0;
    if (agent && agent->GetNode()) agent->GetNode()->AddListener(this);
}

LightInstance::~LightInstance() {
    if (mpAgent) {
        if (Scene* scene = mpAgent->GetScene()) scene->RemoveLightInstance(this);
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    }
    mGroups.clear();
    mpAgent = nullptr;
    RemoveFromNode();
}

void LightInstance::SetMaxDistance(float v) { mMaxDistance = mbSettingUp ? v : std::max(v, mMinDistance); }

void LightInstance::SetMinDistance(float v) { mMinDistance = mbSettingUp ? v : std::min(v, mMaxDistance); }

void LightInstance::SetLightGroups(Set<String>& groups) {
    Scene* scene = mpAgent ? mpAgent->GetScene() : nullptr;
    const Set<String> next = groups;   // the key's value may change under the group calls
    if (scene)
        for (const String& name : mGroups)
            if (LightGroup* group = scene->GetLightGroup(Symbol(name), false)) group->RemoveLight(this);
    mGroups = next;
    if (!scene) return;
    for (const String& name : mGroups)
        if (LightGroup* group = scene->GetLightGroup(Symbol(name), true)) group->AddLight(this);
}

// ---- Place

Transform& LightInstance::GetWorldTransform() {
    if (mbTransformDirty) {
        if (Node* node = mpAgent ? mpAgent->GetNode() : nullptr) mWorldTransform = node->GetGlobalTransform();
        mbTransformDirty = false;
    }
    return mWorldTransform;
}

Vector3 LightInstance::GetDirection() {
    Node* node = mpAgent ? mpAgent->GetNode() : nullptr;
    return node ? node->Forward() : Vector3::Forward;
}

Vector3 LightInstance::GetWorldPosition() {
    switch (mLightType.mLightType) {
    case LightType::eDirectional: return GetWorldTransform().mTrans - GetDirection() * 1000.0f;
    case LightType::ePointLight:
    case LightType::eLocalAmbient: return GetWorldTransform().mTrans;
    default: return Vector3(0.0f, 0.0f, 0.0f);
    }
}

// ---- Shadow views

Camera* LightInstance::GetLightCameraNum(unsigned long index) const {
    return index < kMaxLightCameras ? mpLightCameras[index] : nullptr;
}

void LightInstance::SetLightCameraVisible(unsigned long index, bool visible) {
    if (index < kMaxLightCameras) mbLightCameraVisible[index] = visible;
}

bool LightInstance::GetLightCameraVisible(unsigned long index) const {
    return index < kMaxLightCameras && mbLightCameraVisible[index];
}

void LightInstance::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, LightInstance, mpAgent);
    META_MEMBER(pDesc, LightInstance, mColor);
    META_MEMBER(pDesc, LightInstance, mIntensity);
    META_MEMBER(pDesc, LightInstance, mMaxDistance);
    META_MEMBER(pDesc, LightInstance, mDimmer);
    META_MEMBER(pDesc, LightInstance, mLightType);
    META_MEMBER(pDesc, LightInstance, mGroups);
    META_MEMBER(pDesc, LightInstance, mbDynamicOnLightMap);
}
