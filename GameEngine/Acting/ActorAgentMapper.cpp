// The actor-to-agent map and the queries on the game's map.
#include "Acting/ActorAgentMapper.h"

#include "Acting/Acting.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

const char* const ActorAgentMapper::msActorAgentPropKey = "Actor to Agent Map";

ActorAgentMapper::ActorAgentMapper() { mActorAgentMap.mPropertyFlags |= PropertySet::eActorMap; }

bool ActorAgentMapper::ActorExists(const String& actor) const {
    return mActorAgentMap.ExistKey(Symbol(actor.c_str()), false);
}

String ActorAgentMapper::ActorToAgent(const String& actor) const {
    const Symbol key(actor.c_str());
    String agent;
    if (mActorAgentMap.ExistKey(key, false)) {
        mActorAgentMap.GetKeyValue(key, agent, PropertySet::eSearchParents);
        return agent;
    }
    ConsoleMessage(2) << " warning: unable to find agent for actor: " << actor << "\n";
    return agent;
}

bool ActorAgentMapper::IsActionLineActor(const String& name) const {
    for (const String& actor : mActionActors)
        if (actor.IsEquivalentTo(name)) return true;
    return false;
}

Handle<ActorAgentMapper> ActorAgentMapper::GetGameAAMap() {
    PropertySet* prefs = Acting::LoadedPreferences();
    if (!prefs) return Handle<ActorAgentMapper>();
    String name;
    if (prefs->GetKeyValue(Symbol(msActorAgentPropKey), name, PropertySet::eSearchParents))
        return Handle<ActorAgentMapper>(name);
    ConsoleMessage(0) << "warning: actor agent map not specified in prefs\n";
    return Handle<ActorAgentMapper>();
}

// The game's map, or null with a message when it does not load.
static ActorAgentMapper* GameMap() {
    Handle<ActorAgentMapper> map = ActorAgentMapper::GetGameAAMap();
    if (ActorAgentMapper* m = map.GetObject()) return m;
    ConsoleMessage(0) << "warning: unable to open actor agent map: " << map.GetObjectName() << "\n";
    return nullptr;
}

bool ActorAgentMapper::GameActorExists(const String& actor) {
    ActorAgentMapper* map = GameMap();
    return map && map->ActorExists(actor);
}

String ActorAgentMapper::GameActorToAgent(const String& actor) {
    ActorAgentMapper* map = GameMap();
    return map ? map->ActorToAgent(actor) : String();
}

bool ActorAgentMapper::GameIsActionLineActor(const String& name) {
    ActorAgentMapper* map = GameMap();
    return map && map->IsActionLineActor(name);
}

static MetaOpResult NoOp(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void ActorAgentMapper::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "aam";
    META_MEMBER(pDesc, ActorAgentMapper, mActorAgentMap);
    META_MEMBER(pDesc, ActorAgentMapper, mActionActors);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NoOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpOpenEditor, &NoOp);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &NoOp);
}
