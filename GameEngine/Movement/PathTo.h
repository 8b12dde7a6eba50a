// The path-to module: mirrors five of an agent's properties (pathing switch,
// distance travelled, maximum path length, walk radius, use direction) so the
// path mover and scripts read them without a property lookup.
#pragma once

#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class PropertySet;

class PathTo {
public:
    PathTo() = default;
    PathTo(const PathTo&) = delete;
    PathTo& operator=(const PathTo&) = delete;
    ~PathTo();

    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    static PathTo* Get(Agent* agent);
    void SetAgent(Ptr<Agent> agent);

    void SetEnablePathing(const bool& on) { mEnablePathing = on; }
    void SetDistanceTraveled(const float& d) { mDistanceTraveled = d; }
    void SetMaxPathLength(const float& d) { mMaxPathLength = d; }
    void SetRadius(const float& r) { mRadius = r; }
    void SetUseDir(const Vector3& dir) { mUseDir = dir; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static const Symbol kEnablePathTo, kEnablePathing, kDistanceTraveled, kMaxPathLength, kWalkRadius, kUseDir;
    static const String kPathToPropName;

    Ptr<Agent> mpAgent;
    bool       mEnablePathing = false;
    float      mDistanceTraveled = 0.0f;
    float      mMaxPathLength = 0.0f;
    float      mRadius = 0.0f;
    Vector3    mUseDir;
};

inline void PtrModifyRefCount(PathTo*, int) {}
