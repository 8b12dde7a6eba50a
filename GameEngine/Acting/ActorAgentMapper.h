// The actor-to-agent map (".aam"), named by the preference "Actor to Agent
// Map": the agent that speaks an actor's lines, and the actors whose lines are
// action lines. (Chore records keep their bindings in ActorAgentBinding,
// declared with the chores.)
#pragma once

#include "Containers/Set.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"

class ActorAgentMapper {
public:
    ActorAgentMapper();

    bool ActorExists(const String& actor) const;
    String ActorToAgent(const String& actor) const;
    bool IsActionLineActor(const String& name) const;

    static Handle<ActorAgentMapper> GetGameAAMap();
    static bool GameActorExists(const String& actor);
    static String GameActorToAgent(const String& actor);
    static bool GameIsActionLineActor(const String& name);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    PropertySet mActorAgentMap;
    Set<String> mActionActors;
    static const char* const msActorAgentPropKey;
};
