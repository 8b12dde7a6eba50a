// Meshes take their bone matrices from the skeleton instance of their agent.
#include "Render/MeshSkeletonPose.h"

#include "Render/RenderObjectInterface.h"
#include "Render/RenderObject_Mesh.h"
#include "Render/RenderObject_MeshSkinning.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"
#include "Scene/SkeletonInstance.h"

namespace MeshSkeletonPose {

const D3DMesh::BonePaletteBinding* Bind(SkeletonInstance* s, D3DMesh* mesh) {
    Skeleton* skeleton = s && mesh ? s->GetSkeleton().GetObject() : nullptr;
    if (!skeleton) return nullptr;
    return &mesh->ResolveBonePalette(s->GetSkeleton(), skeleton->GetNumEntries(),
                                     [skeleton](const Symbol& name) { return skeleton->FindEntryIndex(name); });
}

bool PrepareBoneMatrices(SkeletonInstance* s, D3DMesh* m, Matrix4* out, int count) {
    return Bind(s, m) && s->PrepareLinearBoneArray(out, count);
}

int BonePalette(const Q5EffectSkinningInterface::Data& d, Matrix4* out, int max) {
    if (!d.mpSkeleton) return 0;
    d.mpSkeleton->UpdateAnimation();
    const D3DMesh::BonePaletteBinding* binding = Bind(d.mpSkeleton, d.mpMesh);
    if (!binding || d.mBonePalette < 0 || d.mBonePalette >= (int)binding->mPalettes.size()) return 0;
    return d.mpSkeleton->PreparePaletteMatrices(binding->mPalettes[(size_t)d.mBonePalette], d.mScale, out, max);
}

bool DeformedRootTransform(RenderObjectInterface* object, Transform& out) {
    static const Symbol kRoot("root");
    Agent* agent = object ? object->GetAgent() : nullptr;
    SkeletonInstance* s = agent ? SkeletonInstance::Get(agent) : nullptr;
    SkeletonInstance::SklNodeData* root = s ? s->GetNode(kRoot) : nullptr;
    if (!root || !root->mNode) return false;
    s->UpdateAnimation();
    root->mNode->CalcGlobalPosAndQuat();
    out = root->mNode->GetGlobalTransform() * ~root->mRestXform;
    return true;
}

// The same pose and the same skinning transforms as the palette.
bool JointTransforms(SkeletonInstance* s, RenderObject_Mesh* o, std::vector<Transform>& joints) {
    D3DMesh* m = o ? o->mpMesh : nullptr;
    if (!s || !m) return false;
    s->UpdateAnimation();
    const D3DMesh::BonePaletteBinding* binding = Bind(s, m);
    if (!binding) return false;
    // A binding found again for this skeleton does not rewrite the bones'
    // joint indices, which may still be another skeleton's.
    for (int b = 0; b < m->mBoneData.GetSize(); ++b) m->mBoneData[b].mSkeletonIndex = unsigned(binding->BoneJoint(b));
    Node* node = s->GetAgent() ? s->GetAgent()->GetNode() : nullptr;
    if (node) node->CalcGlobalPosAndQuat();
    const Transform root = node ? node->GetGlobalTransform() : Transform::kIdentity;
    joints.clear();
    joints.reserve((size_t)s->GetNumJoints());
    for (int i = 0; i < s->GetNumJoints(); ++i) {
        SkeletonInstance::SklNodeData& d = s->mNodes[i];
        joints.push_back(d.mNode ? RenderObject_MeshSkinning::JointTransform(d.mNode->GetGlobalTransform(), root,
                                                                            d.mRestXform)
                                 : Transform::kIdentity);
    }
    return true;
}

}  // namespace MeshSkeletonPose
