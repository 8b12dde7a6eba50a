// What the Render layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Effects/Q5EffectSkinningInterface.h"
#include "Render/D3DMesh.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderObject_MeshSkinning.h"
#include "Render/RenderObject_Text.h"
#include "Render/RenderUtility.h"

struct RenderServices {
    RenderDevice::Services mDevice;
    RenderDevice::ViewServices mView;
    RenderObject_Text::Services mText;
    RenderUtility::Services mUtility;
    D3DMesh::Services mMesh;
    RenderObject_MeshSkinning::Services mSkinning;
    Q5Texture::Services mTexture;
    RenderObject_Mesh::Services mMeshObject;
    Q5EffectSkinningInterface::Services mEffectSkinning;
};

inline RenderServices& GetRenderServices() {
    static RenderServices sServices;
    return sServices;
}
