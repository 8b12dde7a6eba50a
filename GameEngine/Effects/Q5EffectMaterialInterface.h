// The material of a draw: specular, diffuse and silhouette colours, bump
// depth, shadow and glow intensities, and the scene's fog ("_FOG" when on).
#pragma once

#include "Effects/Q5EffectParameterInterface.h"
#include "Foundation/Color.h"

class Camera;
class Scene;
class ShaderParams;
class Vector3;

class Q5EffectMaterialInterface : public Q5EffectParameterInterface {
public:
    // The largest exponent uploaded: an eccentricity of 0 (the default) would give infinity.
    static constexpr float kMaxSpecularExponent = 10000.0f;
    static float SpecularExponentOf(float eccentricity);

    // The triangle set's material values (the shader parameters of a mesh).
    struct Params {
        float mEccentricity = 0.0f;
        Color mSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
        float mReflectivity = 0.0f;
        Color mToonOutlineColor{0.0f, 0.0f, 0.0f, 1.0f};
        float mBumpDepth = 0.0f;
        float mGlowIntensity = 0.0f;
        float mDynamicShadowsIntensity = -1.0f;   // -1: the mesh object's receive-shadow intensity
    };
    // scene: the scene of the mesh object's agent (null: fog off); receiveShadows:
    // the mesh object's receive-shadow intensity, 1 without a mesh object.
    void SetParameters(const Params& params, Scene* scene, float receiveShadows = 1.0f);
    // The silhouette size of a cartoon set seen from the camera at a world position
    // (1 - outline size x pixel scale x 5 x 0.006). Without a camera nothing changes.
    void SetCartoonOutlineSize(ShaderParams& params, const Vector3& position, Camera* camera);

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    float mSpecularExponent = 0.0f;
    float mSpecularIntensity = 0.0f;
    Color mSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color mDiffuseColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mReflectivity = 0.0f;
    float mBumpDepth = 0.0f;
    float mShadowIntensity = 0.0f;
    float mGlowIntensity = 0.0f;
    Color mSilhouetteColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mSilhouetteSize = 0.0f;
    bool  mbFogOn = false;
    Color mFogColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mMinFogDistance = 0.0f;
    float mMaxFogDistance = 0.0f;
};
