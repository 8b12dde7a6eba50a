// Light groups: a named set of a scene's lights. For a position the group
// chooses which of its lights light it, and it counts changes to its lights
// (moves, switching, membership) once per frame so users can skip choosing again.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/LinkedListBase.h"
#include "Containers/List.h"
#include "Containers/Ptr.h"
#include "Foundation/GPool.h"
#include "Foundation/Periodic.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"
#include "Scene/LightInstance.h"

class LightGroup : public Periodic, public ListNode<LightGroup, 0> {
public:
    explicit LightGroup(const Symbol& name) : mName(name) {}
    ~LightGroup() override;

    // ---- Membership
    // Appends, duplicates included.
    void AddLight(Ptr<LightInstance> light);
    // Removes every occurrence.
    void RemoveLight(Ptr<LightInstance> light);
    void ClearGroup();

    // Once per frame: counts moved and switched lights.
    void PeriodicCall() override;

    // ---- Nearest lights to p, among members that are on; each clears its outputs first.
    void FindDirectionalLight(const Vector3& p, Ptr<LightInstance>& light);
    void FindLightLocalAmbient(const Vector3& p, Ptr<LightInstance>& light);
    // Whether a local ambient light is on in the group, wherever it is.
    bool HasLightLocalAmbient() const;
    // Radii on: a light beyond its maximum distance ranks behind every light in range.
    void FindLight2PointLights(const Vector3& p, Ptr<LightInstance>& first, Ptr<LightInstance>& second,
                               bool useRadii);
    // Radii on: a light beyond its maximum distance plus tolerance is dropped; dark lights always are.
    void FindLight3PointLights(const Vector3& p, float tolerance, Ptr<LightInstance>& first,
                               Ptr<LightInstance>& second, Ptr<LightInstance>& third, bool useRadii);

    const Symbol& GetName() const { return mName; }
    int GetChangeCount() const { return mChangeCount; }

    static void* operator new(size_t size);
    static void  operator delete(void* p);
    static GPool* smMyGPool;

    Symbol                  mName;
    List<Ptr<LightInstance>> mLights;
    DCArray<Vector3>        mPositions;
    DCArray<bool>           mOnFlags;
    int                     mChangeCount = 0;
    bool                    mbMembershipChanged = false;

private:
    void _UpdateLightPositions();
    void _UpdateLightOnOff();
};
