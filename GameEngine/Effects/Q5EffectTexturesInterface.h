// The textures of a draw and its texture-coordinate transform, including the
// screen-space texture mode. Uploads of an unchanged transform are skipped
// against the previous textures interface of the pass.
#pragma once

#include "Effects/Q5EffectParameterInterface.h"
#include "Foundation/Matrix.h"
#include "Foundation/Vector.h"

class Agent;
class Camera;
class MoviePlayer;
class Q5Texture;
class ShaderParams;

class Q5EffectTexturesInterface : public Q5EffectParameterInterface {
public:
    // The material's own maps: normal map (black without a bump map), specular
    // colour, ambient, environment (black without one) and, for cartoon
    // rendering, the toon ramp chosen by the set's shades value (0 to 5: seven
    // down to two shades, 6: the set's own ramp; white when there is none).
    void SetParameters(ShaderParams& params, int toonNumShades);
    void SetDiffuseTexture(Q5Texture* texture);
    void SetMoviePlayer(MoviePlayer* player);
    void SetLightmapTexture(Q5Texture* texture);
    void SetTextureMatrix(const Vector2& offset, const Vector2& scale, float rotationDegrees);
    void SetLightMapScale(const Vector2& scale) { mLightMapScale = scale; }
    void SetScreenSpaceUVMode(Camera* camera, Agent* agent, float aspect, float scaling, const Vector3& position,
                              bool depthScaling);
    void GetTextureMatrix(Matrix4& m, float factor) const;
    void GetLightmapMatrix(Matrix4& m, float factor) const;

    // The same values bit for bit (the hash left out).
    bool SameValues(const Q5EffectTexturesInterface& o) const;

    void Commit() override;
    void Apply(Q5Effect* effect, const Q5EffectParameters& needed, const Q5EffectParameterInterface* previous) override;
    void ApplyFixed(Q5Effect* effect, const Q5EffectParameterInterface* previous) override;

    // The movie's Y, Cr and Cb planes; the movie subsystem fills them in.
    static Q5Texture* (*spMoviePlane)(MoviePlayer* player, int plane);

    Q5Texture*   mpDiffuse = nullptr;
    Q5Texture*   mpNormalMap = nullptr;
    Q5Texture*   mpSpecularColorMap = nullptr;
    Q5Texture*   mpEnvMap = nullptr;
    Q5Texture*   mpLightMap = nullptr;
    Q5Texture*   mpAmbientMap = nullptr;
    Q5Texture*   mpShadowAccumulation = nullptr;
    Q5Texture*   mpToonRamp = nullptr;
    MoviePlayer* mpMoviePlayer = nullptr;
    uint32_t     mScreenSpaceMode = 0;
    Vector2      mOffset{0.0f, 0.0f};
    Vector2      mScale{0.0f, 0.0f};
    Vector2      mLightMapScale{1.0f, 1.0f};
    float        mRotation = 0.0f;
    Camera*      mpScreenCamera = nullptr;
    Agent*       mpScreenAgent = nullptr;
    float        mAspect = 0.0f;
    float        mScreenScaling = 0.0f;
    bool         mbDepthScaling = false;
    Vector4      mScreenPosition{0.0f, 0.0f, 0.0f, 0.0f};
};
