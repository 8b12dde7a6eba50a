// What the effect interfaces read of a light, as a view the scene's light
// agents implement: kind, colour, intensity and dimmer, distances, flags,
// world position and facing, and its shadow cameras. Light groups answer
// nearest-light queries through Q5EffectLightGroupView.
#pragma once

#include "Foundation/Color.h"
#include "Foundation/Matrix.h"
#include "Foundation/Vector.h"

class Q5EffectLightSource {
public:
    enum Kind { eKind_Point = 0, eKind_Directional = 1, eKind_Ambient = 2, eKind_LocalAmbient = 3, eKind_Other = 4 };

    virtual ~Q5EffectLightSource() = default;
    virtual int     GetKind() const = 0;
    virtual Color   GetColor() const = 0;
    virtual float   GetIntensity() const = 0;
    virtual float   GetDimmer() const = 0;
    virtual float   GetMaxDistance() const = 0;
    // Kept at or below the maximum by the light itself.
    virtual float   GetMinDistance() const = 0;
    virtual bool    IsDynamicOnLightMap() const = 0;
    virtual bool    IsBumpLight() const = 0;
    virtual Vector3 GetWorldPosition() const = 0;
    // The forward vector of the light agent's node, in world space.
    virtual Vector3 GetWorldForward() const = 0;

    // Shadow cameras (at most 4); none unless the light casts shadows.
    virtual int     GetNumLightCameras() const { return 0; }
    virtual bool    GetLightCameraVisible(int) const { return false; }
    virtual Matrix4 GetLightCameraViewMatrix(int) const { Matrix4 m; m.Identity(); return m; }
    virtual Matrix4 GetLightCameraProjectionMatrix(int) const { Matrix4 m; m.Identity(); return m; }
    virtual Vector3 GetLightCameraForward(int) const { return Vector3::Forward; }
};

class Q5EffectLightGroupView {
public:
    virtual ~Q5EffectLightGroupView() = default;
    // Bumped whenever a member light moves, is added, removed or switched.
    virtual unsigned int GetChangeCount() const = 0;
    // The nearest point lights to p, nearest first, at most max (2 or 3); outputs
    // beyond the count are cleared. radius widens the search (0: none);
    // adjustByFalloff: distances compared against each light's falloff radii.
    virtual int FindPointLights(const Vector3& p, float radius, bool adjustByFalloff, int max,
                                Q5EffectLightSource** out) const = 0;
    virtual Q5EffectLightSource* FindDirectionalLight(const Vector3& p) const = 0;
    virtual Q5EffectLightSource* FindLightLocalAmbient(const Vector3& p) const = 0;
};
