// Agent modules: one property file per module ("module_<name>.prop") and a
// fixed set-up order. An agent whose property chain includes a module's set
// gets that module's object on its root node when it is set up.
#pragma once

#include "Containers/Ptr.h"
#include "Game/GameWindowRect.h"
#include "ObjectModel/Handle.h"

class Agent;
class PropertySet;

using AgentModuleSetupFn = void (*)(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);

struct AgentModule {
    Handle<PropertySet>* mpProps;    // the module's set (empty outside start-up and shutdown)
    AgentModuleSetupFn   mpSetup;    // null until the module is built
};

// The module sets, empty until InitializeAgentModules and after ShutdownAgentModules.
extern Handle<PropertySet> shSceneProps, shLightProps, shCameraProps, shSelectableProps, shSkeletonProps,
    shRenderableProps, shPathToProps, shNavCamProps, shTextProps, shRolloverProps, shTriggerProps, shDialogProps,
    shFootstepProps, shWalkAnimatorProps, shStyleProps, shLipSyncProps, shMoviePlayerProps, shViewportProps,
    shAfterEffectProps, shCursorProps;

// Points each handle at its file (loaded by the cache on first use).
void InitializeAgentModules();
// Runs the set-up functions in the fixed order, once per agent.
void SetupAgentModules(Ptr<Agent> agent);
void ShutdownAgentModules();

// The game window's picking, through the selectable module; nothing is found
// outside InitializeAgentModules .. ShutdownAgentModules.
// The agent of the selectable object found at a screen point, or null.
Agent* PickAgentAtScreenPos(const CPoint& point, bool gameOnly);
// Whether the agent's selectable lies beneath the device point; false when it has none.
bool IsAgentPickableAt(Agent* agent, const CPoint& point);

// The nineteen modules in set-up order.
constexpr int kNumAgentModules = 19;
AgentModule& GetAgentModule(int index);

// The renderable module: a mesh render object for the agent.
class Renderable {
public:
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
};
