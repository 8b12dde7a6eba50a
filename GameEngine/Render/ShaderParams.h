// The interface through which effect parameter interfaces read the shading
// values of what they draw (a triangle set, or a whole mesh object). It holds
// no data; its own answers are the defaults a class keeps unless it overrides.
#pragma once

#include "Foundation/Color.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"

class Matrix4;
class Q5Texture;

class ShaderParams {
public:
    virtual ~ShaderParams() = default;

    virtual float GetBumpDepth() { return 0.0f; }
    virtual Q5Texture* GetBumpMap() { return nullptr; }
    virtual Q5Texture* GetLightMap() { return nullptr; }
    virtual float GetEccentricity() { return 0.0f; }
    virtual Color GetSpecularColor() { return Color::Black; }
    virtual Color GetAmbientColor() = 0;
    virtual bool GetSelfIlluminated() = 0;
    virtual bool GetLightMapped() = 0;
    virtual bool GetSimpleLighting() { return false; }
    virtual int GetAlphaMode() { return 0; }   // "RenderDevice::kBlendNormal"
    virtual Q5Texture* GetEnvMap() { return nullptr; }
    virtual Q5Texture* GetSpecularColorMap() { return nullptr; }
    virtual Q5Texture* GetAmbientMap() { return nullptr; }
    virtual Q5Texture* GetDiffuseMap() { return nullptr; }
    virtual float GetReflectivity() { return 0.0f; }
    virtual Vector3 GetSize() { return Vector3(1.0f, 1.0f, 1.0f); }
    virtual Vector3 GetOffset() { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual Color GetColor() { return Color::White; }
    virtual const Matrix4* GetProjectionMat() { return nullptr; }
    virtual const Matrix4* GetViewMat() { return nullptr; }
    virtual const Matrix4* GetWorldMat() { return nullptr; }
    virtual Vector3 GetLightGroupPosition() = 0;
    virtual float GetLightGroupRaius() = 0;
    virtual const Symbol& GetLightGroupName() = 0;
    virtual float GetDynamicShadowsIntensity() { return 1.0f; }
    virtual bool GetReceiveShadows() { return true; }
    virtual Q5Texture* GetToonLightMap() { return nullptr; }
    virtual Color GetToonOutlineColor() { return Color::White; }
    virtual Color GetToonMaterialColor() { return Color::White; }
    virtual float GetToonOutlineSize() { return 1.0f; }
    virtual Vector2 GetToonOutlineOffset() { return Vector2(0.0f, 0.0f); }
    virtual float GetToonZConstMaxOutlineSize() { return 0.0f; }
    virtual float GetToonZConstMinOutlineSize() { return 0.0f; }
    virtual bool UseCartoonRendering() { return false; }
    virtual bool GetSWSkinning() { return false; }
    virtual bool GetComputeOutline() { return false; }
    virtual bool GetRenderOutline() { return false; }
    virtual float GetGlowIntensity() { return 0.0f; }
    virtual bool GetBumpIsNormalMap() { return false; }
};
