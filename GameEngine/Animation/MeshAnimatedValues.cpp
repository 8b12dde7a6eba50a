// Animated values of mesh render objects: vertex values into the mixers of
// their vertex animation, texture values into the mixers of their texture
// instance, and the per-frame pull of the texture channels.
#include "Animation/MeshAnimatedValues.h"

#include "Foundation/ConsoleBase.h"
#include "Render/Q5Texture.h"

static constexpr float kAllTime = 3.4028235e38f;

void RenderObject_Mesh::TextureInstance::AnimatedValues::RemoveValue(PlaybackController* controller) {
    for (auto& m : mChannels) m.RemoveValue(controller);
    mName.RemoveValue(controller);
    mVisible.RemoveValue(controller);
}

// A value whose type is not the mixer's would be computed into a record of
// another size, so it is refused whatever its target says.
static bool Mixes(AnimationMixerBase& mixer, AnimationValueInterfaceBase* value) {
    return value->GetValueClassDescription() == mixer.GetValueClassDescription();
}

static void Add(AnimationMixerBase& mixer, Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value) {
    mixer.AddValue(controller, value, 1.0f, nullptr, -kAllTime, kAllTime);
}

static bool MeshMissing(const RenderObject_Mesh& obj, const char* function) {
    if (!obj.mhD3DMesh.IsEmpty() && obj.mhD3DMesh.GetObject()) return false;
    ConsoleMessage(0) << function << ": Attempting to animate mesh \""
                      << (obj.mhD3DMesh.IsEmpty() ? String() : obj.mhD3DMesh.GetObjectName())
                      << "\", but the mesh could not be loaded.\n";
    return true;
}

bool RenderObject_Mesh::AddAnimatedVertexValue(Ptr<PlaybackController>& controller,
                                               AnimationValueInterfaceBase* value) {
    if (!value || !controller) return false;
    if (MeshMissing(*this, "AddAnimatedVertexValue")) return false;
    D3DMesh* mesh = mhD3DMesh.GetObject();
    int index = -1;
    for (int i = 0; i < mesh->mVertexAnimations.GetSize() && index < 0; ++i)
        if (mesh->mVertexAnimations[i].mName == value->mName) index = i;
    // The instances follow the mesh; before they do, nothing can hold the value.
    if (index < 0 || index >= (int)mVertexAnimationInstances.size()) return false;
    const uint32_t type = value->GetTargetType();
    if (type != eTargetVertexPositions && type != eTargetVertexNormals) return false;
    VertexAnimationInstance& inst = mVertexAnimationInstances[(size_t)index];
    if (!inst.mpMixers) inst.mpMixers = std::make_shared<VertexAnimationInstance::Mixers>();
    std::unique_ptr<AnimationMixerBase>& slot =
        type == eTargetVertexPositions ? inst.mpMixers->mpPositions : inst.mpMixers->mpNormals;
    if (!slot) {
        if (type == eTargetVertexPositions) slot.reset(new AnimationAdditiveMixer<Q5PositionSample, 0>());
        else slot.reset(new AnimationAdditiveMixer<Q5NormalSample, 0>());
    }
    if (!Mixes(*slot, value)) return false;
    Add(*slot, controller, value);
    return true;
}

bool RenderObject_Mesh::AddAnimatedTextureValue(Ptr<PlaybackController>& controller,
                                                AnimationValueInterfaceBase* value) {
    if (!value || !controller || value->mName == Symbol()) return false;
    if (MeshMissing(*this, "AddAnimatedTextureValue")) return false;
    TextureInstance* texture = GetTextureInstance(value->mName);
    if (!texture) return false;
    if (!texture->mpAnimatedValues) texture->mpAnimatedValues = std::make_shared<TextureInstance::AnimatedValues>();
    const uint32_t type = value->GetTargetType();
    if (type < eTargetTextureUVOffsetX || type > eTargetTextureVisible) return false;
    TextureInstance::AnimatedValues& v = *texture->mpAnimatedValues;
    AnimationMixerBase& mixer = type == eTargetTextureName      ? static_cast<AnimationMixerBase&>(v.mName)
                                : type == eTargetTextureVisible ? static_cast<AnimationMixerBase&>(v.mVisible)
                                                                : v.mChannels[type - eTargetTextureUVOffsetX];
    if (!Mixes(mixer, value)) return false;
    Add(mixer, controller, value);
    return true;
}

void RenderObject_Mesh::UpdateAnimation() {
    for (TextureInstance& t : mTextureInstances) {
        if (!t.mpAnimatedValues) continue;
        TextureInstance::AnimatedValues& v = *t.mpAnimatedValues;
        float* channels[TextureInstance::AnimatedValues::eNumChannels] = {&t.mUVOffset.x, &t.mUVOffset.y,
                                                                           &t.mUVScale.x, &t.mUVScale.y,
                                                                           &t.mUVRotation};
        for (int i = 0; i < TextureInstance::AnimatedValues::eNumChannels; ++i)
            *channels[i] = v.mChannels[i].GetBlendedValue<float>(*channels[i], 0.0f);

        const String current = t.mhDrawnTexture.IsEmpty() ? String() : t.mhDrawnTexture.GetObjectName();
        const String name = v.mName.GetBlendedValue<String>(current, 0.0f);
        if (!name.empty() && !name.IsEquivalentTo(current)) {
            Handle<Q5Texture> texture(name);
            if (texture.HasObject()) t.mhDrawnTexture = texture;
        }

        const bool shown = !t.mbTextureHidden;
        if (v.mVisible.GetBlendedValue<bool>(shown, 0.0f) != shown) t.mbTextureHidden = shown;
    }
}

void RenderObject_Mesh::RemoveAnimation(PlaybackController* controller) {
    if (!controller) return;
    for (TextureInstance& t : mTextureInstances)
        if (t.mpAnimatedValues) t.mpAnimatedValues->RemoveValue(controller);
    for (VertexAnimationInstance& inst : mVertexAnimationInstances) {
        if (!inst.mpMixers) continue;
        if (inst.mpMixers->mpPositions) inst.mpMixers->mpPositions->RemoveValue(controller);
        if (inst.mpMixers->mpNormals) inst.mpMixers->mpNormals->RemoveValue(controller);
    }
}
