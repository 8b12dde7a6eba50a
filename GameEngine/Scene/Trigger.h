// Trigger: the trigger module's object, a region (its agent's pick box) that
// notices the agents of its scene coming in and going out, once per frame, and
// starts the Lua function named for each entry and exit.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/List.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class PropertySet;
class Selectable;

class Trigger : public ListNode<Trigger, 0> {
public:
    // Joins the end of the list.
    Trigger();
    Trigger(const Trigger&) = delete;
    Trigger& operator=(const Trigger&) = delete;
    ~Trigger();

    // ---- Module set-up and keys
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    void SetEnteredCallback(const String& name) { mEnteredCallback = name; }
    void SetExitedCallback(const String& name) { mExitedCallback = name; }
    void SetTargetName(const String& name) { mTargetName = name; }
    void SetEnabled(bool on) { mbEnabled = on; }

    // ---- The frame
    static void UpdateTriggers();
    void Update();
    void ProcessAgent(Ptr<Selectable> own, Ptr<Selectable> other);
    void OnEnterExit(Ptr<Selectable> other, bool entered);

    // ---- Forgetting agents, without callbacks
    void Clear(Ptr<Selectable> other);
    static void ClearAllAgents();
    // The agent's selectable leaves every other agent's trigger.
    static void ClearAgent(Ptr<Agent> agent);

    const List<Ptr<Selectable>>& GetAgentsInside() const { return mAgentsInside; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static LinkedListBase<Trigger, 0> msTriggerList;

    Ptr<Agent>            mpAgent;
    List<Ptr<Selectable>> mAgentsInside;
    String                mEnteredCallback;
    String                mExitedCallback;
    String                mTargetName;
    bool                  mbEnabled = true;
};

inline void PtrModifyRefCount(Trigger*, int) {}
