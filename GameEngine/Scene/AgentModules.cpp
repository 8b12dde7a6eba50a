// The module property files, the fixed module set-up order and the renderable module.
#include "Scene/AgentModules.h"

#include <cassert>
#include <utility>

#include "Containers/StdGlobals.h"
#include "Game/InputAgentServices.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/AfterEffect.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"
#include "Scene/MoviePlayer.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Rollover.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"
#include "Scene/Selectable.h"
#include "Scene/Skeleton.h"
#include "Scene/Trigger.h"

Handle<PropertySet> shSceneProps, shLightProps, shCameraProps, shSelectableProps, shSkeletonProps, shRenderableProps,
    shPathToProps, shNavCamProps, shTextProps, shRolloverProps, shTriggerProps, shDialogProps, shFootstepProps,
    shWalkAnimatorProps, shStyleProps, shLipSyncProps, shMoviePlayerProps, shViewportProps, shAfterEffectProps,
    shCursorProps;

static void SceneModuleSetup(Ptr<Agent>& agent, Handle<PropertySet>& props) { Scene::OnSetupAgent(agent, props); }
static void AfterEffectModuleSetup(Ptr<Agent>& agent, Handle<PropertySet>& props) {
    AfterEffect::OnSetupAgent(agent, props);
}

// Modules whose objects are not built yet keep a null set-up function.
static AgentModule sModules[kNumAgentModules] = {
    {&shSceneProps, &SceneModuleSetup},
    {&shLightProps, &Light::OnSetupAgent},
    {&shCameraProps, &Camera::OnSetupAgent},
    {&shSelectableProps, &Selectable::OnSetupAgent},
    {&shSkeletonProps, &Skeleton::OnSetupAgent},
    {&shRenderableProps, &Renderable::OnSetupAgent},
    {&shPathToProps, nullptr},
    {&shNavCamProps, nullptr},
    {&shTextProps, nullptr},
    {&shRolloverProps, &Rollover::OnSetupAgent},
    {&shTriggerProps, &Trigger::OnSetupAgent},
    {&shDialogProps, nullptr},
    {&shFootstepProps, nullptr},
    {&shWalkAnimatorProps, nullptr},
    {&shStyleProps, nullptr},
    {&shLipSyncProps, nullptr},
    {&shMoviePlayerProps, &MoviePlayer::OnSetupAgent},
    {&shViewportProps, &Viewport::OnSetupAgent},
    {&shAfterEffectProps, &AfterEffectModuleSetup},
};

AgentModule& GetAgentModule(int index) {
    assert(index >= 0 && index < kNumAgentModules);
    return sModules[index];
}

// Picking answers only while the modules are up, as the selectable module's sets are.
static bool sModulesUp = false;

Agent* PickAgentAtScreenPos(const CPoint& point, bool gameOnly) {
    if (!sModulesUp) return nullptr;
    Ptr<Selectable> s = Selectable::FindSelectableObject(point.x, point.y, gameOnly);
    return s ? s->GetAgent() : nullptr;
}

bool IsAgentPickableAt(Agent* agent, const CPoint& point) {
    if (!sModulesUp) return false;
    Selectable* s = Selectable::GetSelectable(agent);
    return s && s->IsBeneathDevicePos(point.x, point.y);
}

void InitializeAgentModules() {
    using namespace StdGlobals;
    // The order in which the files are named (the cursor's set is loaded, never used).
    const std::pair<Handle<PropertySet>*, const String*> files[] = {
        {&shSceneProps, &kSceneModuleFile},           {&shLightProps, &kLightModuleFile},
        {&shCameraProps, &kCameraModuleFile},         {&shSelectableProps, &kSelectableModuleFile},
        {&shSkeletonProps, &kSkeletonModuleFile},     {&shRenderableProps, &kRenderableModuleFile},
        {&shPathToProps, &kPathToModuleFile},         {&shNavCamProps, &kNavCamModuleFile},
        {&shTextProps, &kTextModuleFile},             {&shRolloverProps, &kRolloverModuleFile},
        {&shTriggerProps, &kTriggerModuleFile},       {&shDialogProps, &kDialogModuleFile},
        {&shFootstepProps, &kFootstepsModuleFile},    {&shWalkAnimatorProps, &kWalkAnimatorModuleFile},
        {&shStyleProps, &kStyleModuleFile},           {&shCursorProps, &kCursorModuleFile},
        {&shLipSyncProps, &kLipSyncModuleFile},       {&shMoviePlayerProps, &kMoviePlayerModuleFile},
        {&shViewportProps, &kViewportModuleFile},     {&shAfterEffectProps, &kAfterEffectModuleFile},
    };
    Skeleton::RegisterTypes();
    for (const auto& [handle, name] : files) *handle = Handle<PropertySet>(*name);
    sModulesUp = true;
}

void SetupAgentModules(Ptr<Agent> agent) {
    WeakPtr<Agent> alive(agent);
    for (AgentModule& m : sModules) {
        if (!alive) return;
        if (m.mpSetup) m.mpSetup(agent, *m.mpProps);
    }
}

void ShutdownAgentModules() {
    sModulesUp = false;
    for (AgentModule& m : sModules) m.mpProps->Clear();
    shCursorProps.Clear();
}

void Renderable::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    // The mesh render object is rendering's.
    GetSceneServices().mScene.mAttachMeshRenderObject(agent);
}
