// The game-logic set: made from the runtime sets at start-up, parented to the
// game's chosen set.
#include "GameRules/GameLogic.h"

#include "Game/GameEngine.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/PropertySet.h"
#include "Scene/Agent.h"

const char* const GameLogic::kRuntimeName = "runtime_game_logic.prop";
Handle<PropertySet> GameLogic::shGameLogicProps;

void GameLogic::Initialize() {
    shGameLogicProps = SaveLoadManager::GetRuntimeProperties(kRuntimeName);
    const String name = GetPropNameFromPrefs();
    SetProperties(name.empty() ? Handle<PropertySet>() : Handle<PropertySet>(name));
}

void GameLogic::Shutdown() { shGameLogicProps.Clear(); }

String GameLogic::GetPropNameFromPrefs() {
    static const Symbol kKey("Default Game Logic Properties");
    PropertySet* prefs = GameEngine::GetPreferences().IsEmpty() ? nullptr : GameEngine::GetPreferences().GetObject();
    if (!prefs) return String();
    if (!prefs->ExistKey(kKey, true)) prefs->SetKeyValue(kKey, String(), true);
    String name;
    prefs->GetKeyValue(kKey, name, PropertySet::eSearchParents);
    return name;
}

void GameLogic::SetProperties(const Handle<PropertySet>& props) {
    PropertySet* logic = shGameLogicProps.IsEmpty() ? nullptr : shGameLogicProps.GetObject();
    if (logic && !props.IsEmpty() && logic->IsMyParent(props, true)) return;
    ClearProperties();
    if (logic && !props.IsEmpty() && props.HasObject()) logic->AddParent(props, false);
}

void GameLogic::SetProperties(Ptr<Agent> agent) {
    if (agent) shGameLogicProps = agent->GetProps();
}

void GameLogic::ClearProperties() {
    PropertySet* logic = shGameLogicProps.IsEmpty() ? nullptr : shGameLogicProps.GetObject();
    if (!logic) return;
    logic->ClearParents();
    logic->ClearKeys(true);
}
