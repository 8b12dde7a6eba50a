// AfterEffect: the after-effect module's object. It carries one setting, the
// "Selectable" key, that the mesh reads to decide whether it draws the agent's
// selection box; the screen-space after-effect chain does not use it.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class PropertySet;

class AfterEffect : public ListNode<AfterEffect, 0> {
public:
    // Joins the end of the list.
    AfterEffect();
    // The agent and the setting; the copy is in no list.
    AfterEffect(const AfterEffect& other);
    AfterEffect& operator=(const AfterEffect&) = delete;
    ~AfterEffect();

    // Attaches a new object each time the module applies; null when it does not.
    static AfterEffect* OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    void SetSelectable(bool on) { mSelectable = on; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static LinkedListBase<AfterEffect, 0> msSelectableList;

    Ptr<Agent> mpAgent;
    bool       mSelectable = false;
};

inline void PtrModifyRefCount(AfterEffect*, int) {}
