// Selectable: the selectable module's object, an agent's pick box in its own
// space. The game window asks which agent lies under a point, and triggers
// use the same boxes as their regions and to see agents come and go.
#pragma once

#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/GPool.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Handle.h"
#include "Scene/Agent.h"

class PropertySet;

class Selectable : public ListNode<Selectable, 0> {
public:
    // Joins the front of the list: new objects are game-selectable.
    Selectable();
    Selectable(const Selectable&) = delete;
    Selectable& operator=(const Selectable&) = delete;
    ~Selectable();

    // ---- Module set-up and keys
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);
    void SetAgent(Ptr<Agent> agent);
    Agent* GetAgent() const { return mpAgent; }
    void SetMinExtents(const Vector3& v) { mBoundingBox.mMin = v; }
    void SetMaxExtents(const Vector3& v) { mBoundingBox.mMax = v; }
    // Game-selectable objects stay at the front of the list, the others at the back.
    void SetGameSelectable(bool on);

    // ---- Picking at a device point, through the view camera of each agent's scene
    // Higher scene priority wins, then the nearer entry along the ray, then the
    // earlier object. gameOnly stops at the first object that is not game-selectable.
    static Ptr<Selectable> FindSelectableObject(int x, int y, bool gameOnly);
    // Whether the ray touches the box; hidden flags, input and priority are not asked.
    bool IsBeneathDevicePos(int x, int y);
    // The selectable on the agent's node, or null.
    static Selectable* GetSelectable(const Agent* agent);

    static void* operator new(size_t size);
    static void  operator delete(void* p);
    // In place, for the type's Construct.
    static void* operator new(size_t, void* where) { return where; }
    static void  operator delete(void*, void*) {}
    static GPool* smMyGPool;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static LinkedListBase<Selectable, 0> msSelectableList;

    BoundingBox mBoundingBox{Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
    Ptr<Agent>  mpAgent;
    int         mSelectionOrder = 0;
    bool        mbGameSelectable = true;

private:
    // The pick ray in the agent's space; false when the scene has no view camera.
    bool GetPickRay(int x, int y, Vector3& origin, Vector3& end) const;
};

inline void PtrModifyRefCount(Selectable*, int) {}
