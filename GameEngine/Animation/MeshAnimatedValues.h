// The animation side of mesh render objects: the mixers behind a texture
// instance's animated channels and behind each vertex animation, defined here
// because mixers belong to this layer (the render object only points at them).
#pragma once

#include <memory>

#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/Q5VertexBufferSample.h"
#include "Render/RenderObject_Mesh.h"

struct RenderObject_Mesh::TextureInstance::AnimatedValues {
    enum { eNumChannels = 5 };   // mUVOffset x, y, mUVScale x, y, mUVRotation
    AnimationAdditiveMixer<float, 0> mChannels[eNumChannels];
    AnimationMixer<String, 0>        mName;
    AnimationMixer<bool, 0>          mVisible;   // the inverse of mbTextureHidden

    void RemoveValue(PlaybackController* controller);
};

struct RenderObject_Mesh::VertexAnimationInstance::Mixers {
    std::unique_ptr<AnimationMixerBase> mpPositions;   // AnimationAdditiveMixer<Q5PositionSample, 0>
    std::unique_ptr<AnimationMixerBase> mpNormals;     // AnimationAdditiveMixer<Q5NormalSample, 0>
};

// Target types of mesh values (the top byte of a value's flags).
enum : uint32_t {
    eTargetTextureFirst = 16,
    eTargetTextureUVOffsetX = 17,   // then UV offset y, UV scale x and y, UV rotation
    eTargetTextureName = 22,
    eTargetTextureVisible = 23,
    eTargetTextureLast = 31,
    eTargetVertexFirst = 64,
    eTargetVertexPositions = 65,
    eTargetVertexNormals = 66,
    eTargetVertexLast = 96,
};
