// What a mesh takes from the skeleton instance of its agent: its bone palette
// bound to the skeleton's joints, the bone matrices of a rigid mesh, the
// matrices of one palette for a skinned draw, the joint transforms of CPU
// skinning and the place a deformable mesh is culled at.
#pragma once

#include <vector>

#include "Effects/Q5EffectSkinningInterface.h"
#include "Render/D3DMesh.h"

class Matrix4;
class RenderObjectInterface;
class RenderObject_Mesh;
class SkeletonInstance;
class Transform;

namespace MeshSkeletonPose {
// The mesh's bone palette resolved against the instance's skeleton; null
// without a skeleton or a mesh.
const D3DMesh::BonePaletteBinding* Bind(SkeletonInstance* skeleton, D3DMesh* mesh);
// Up to `count` bone matrices of a rigidly bound mesh; false leaves identity.
bool PrepareBoneMatrices(SkeletonInstance* skeleton, D3DMesh* mesh, Matrix4* out, int count);
// The palette's matrices of a skinned draw (RenderServices::mEffectSkinning).
int BonePalette(const Q5EffectSkinningInterface::Data& data, Matrix4* out, int max);
// The skeleton's root joint's global transform times the inverse of its rest
// transform; false when the object's agent has no skeleton with a "root" joint.
bool DeformedRootTransform(RenderObjectInterface* object, Transform& out);
// One skinning transform per joint, the pose brought up to date
// (RenderObject_MeshSkinning::Services::mGetJointTransforms).
bool JointTransforms(SkeletonInstance* skeleton, RenderObject_Mesh* object, std::vector<Transform>& joints);
}  // namespace MeshSkeletonPose
