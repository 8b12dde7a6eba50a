// What classic dialogs ask of the layers above them: rules (game rules),
// the runtime property sets of save games, whether node dialogs are on, and
// acting (style-guide references, palette classes, actor maps). Filled by the
// engine's ConnectServices() and by tests; an unfilled service answers false,
// 0, null or empty.
#pragma once

#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"

class PropertySet;

struct ClassicDialogServices {
    // The node-based dialog system is on: the classic one then stands still.
    Service<bool()> Dialog20Enabled;
    // The runtime set of that name, created when absent (save games keep it).
    Service<Handle<PropertySet>(const String& name)> GetRuntimeProperties;

    // Rules, held as objects of the registered type "Rule".
    Service<void(void* rule)> PrepareRule;   // new element rule: game-logic set, flags
    Service<bool(const void* rule)> RuleIsEmpty;
    Service<void(void* rule)> RuleClear;
    Service<bool(void* rule)> RuleTestConditions;
    Service<void(void* rule)> RulePerformActions;
    Service<void(void* rule, const String& name)> RuleSetName;
    Service<void(void* rule, const void* other)> RuleAssign;

    // Acting: the object name of a style-guide reference's guide; the end of
    // a dialog instance's palette classes; action-line actors; actor to agent.
    Service<String(const void* styleGuideRef)> StyleGuideRefName;
    Service<void(int instanceID)> TerminateActivePaletteClasses;
    Service<bool(const String& actor)> IsActionLineActor;
    Service<String(const String& actor)> ActorToAgent;
};

ClassicDialogServices& GetClassicDialogServices();
