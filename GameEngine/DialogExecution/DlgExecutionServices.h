// What dialog execution asks of the layers above it (rules, save games,
// idles, the actor map). Filled by the engine's ConnectServices() and by
// tests; an unfilled service answers false, 0, null.
#pragma once

#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"

class HandleBase;
class PropertySet;

struct DlgExecutionServices {
    // A rule held by the graph (its type lives in the rules layer).
    Service<bool(void* rule)> RuleTestConditions;
    Service<void(void* rule)> RulePerformActions;
    Service<void(void* rule)> RulePerformElse;
    // The runtime property set of that name (save games keep it).
    Service<Handle<PropertySet>(const String& name)> GetRuntimeProperties;
    // Idles: stop every idle of a group (when the group exists); play an idle
    // in a group and slot, creating both; false when no group could be had.
    Service<void(const Symbol& group)> StopIdleGroup;
    Service<bool(const Symbol& group, int slot, const HandleBase& idle, int style, float time)> PlayIdle;
    Service<bool(const String& speaker)> GameIsActionLineActor;
};

DlgExecutionServices& GetDlgExecutionServices();
