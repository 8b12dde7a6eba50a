// Game logic: the property set rules test and change by default, the runtime
// set "runtime_game_logic.prop" whose parent the game chooses (at first the set
// named by the preference "Default Game Logic Properties").
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"

class Agent;
class PropertySet;

class GameLogic {
public:
    static const char* const kRuntimeName;   // "runtime_game_logic.prop"

    static void Initialize();
    static void Shutdown();
    static Handle<PropertySet> GetProperties() { return shGameLogicProps; }
    // The set becomes the game-logic set's only parent, unless it already is
    // that set or one of its ancestors.
    static void SetProperties(const Handle<PropertySet>& props);
    // The agent's own set becomes the game-logic set.
    static void SetProperties(Ptr<Agent> agent);
    static void ClearProperties();
    static String GetPropNameFromPrefs();
    static void SetPropertyChangedCallback(const String&) {}

    static Handle<PropertySet> shGameLogicProps;
};
