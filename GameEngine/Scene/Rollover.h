// Rollover: the rollover module's object, the cursor settings shown while the
// cursor is over the agent (the render device reads them on roll-on).
#pragma once

#include "Containers/Ptr.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class PropertySet;

class Rollover {
public:
    Rollover() = default;
    Rollover(const Rollover&) = delete;
    Rollover& operator=(const Rollover&) = delete;
    ~Rollover();

    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    void SetRolloverCursorProps(Handle<PropertySet> props);
    const HandleLock<PropertySet>& GetCursorProps() const { return mhCursorProps; }

    static void InternalGetMetaClassDescription(MetaClassDescription*) {}

    Ptr<Agent>              mpAgent;
    HandleLock<PropertySet> mhCursorProps;
};

inline void PtrModifyRefCount(Rollover*, int) {}
