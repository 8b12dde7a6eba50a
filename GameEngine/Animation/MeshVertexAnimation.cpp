// Vertex animation samples for CPU skinning.
#include "Animation/MeshVertexAnimation.h"

#include <algorithm>

#include "Animation/AnimationMixerBase.h"
#include "Animation/MeshAnimatedValues.h"
#include "Render/RenderObject_Mesh.h"

bool MeshVertexAnimationSample(RenderObject_Mesh* o, int k, bool normals, std::vector<Vector3>& samples, float& c) {
    if (!o || k < 0 || k >= (int)o->mVertexAnimationInstances.size()) return false;
    const auto& mixers = o->mVertexAnimationInstances[(size_t)k].mpMixers;
    AnimationMixerBase* mixer = !mixers ? nullptr : normals ? mixers->mpNormals.get() : mixers->mpPositions.get();
    if (!mixer) return false;
    auto take = [&](auto sample) {
        float contributions[2] = {0.0f, 0.0f};
        mixer->ComputeValue(&sample, contributions, 0.0f, 1.0f);
        const auto* data = sample.GetSharedData();
        if (!data) return false;
        samples.resize((size_t)std::max(0, data->GetNumVerts()));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = *data->GetData((int)i);
        c = contributions[0];
        return true;
    };
    return normals ? take(Q5NormalSample()) : take(Q5PositionSample());
}
