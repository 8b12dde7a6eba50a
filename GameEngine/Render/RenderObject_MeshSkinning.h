// Vertex work of mesh objects on the CPU. Skinning: the kernels that deform
// one run of vertices by one to three bone matrices (float output, float
// output with a second direction, and the quantised cartoon layout of the
// fixed-function pipeline), their tables by bones per vertex, and the checked
// walk over a mesh's skinning runs. Software toon: the change test of its
// cache, the outline extrusion and the lighting byte of cartoon vertices.
// The mesh render object draws on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Foundation/Matrix.h"
#include "Foundation/Service.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"

// What the quantised kernels take from their mesh object.
struct SkinningQuantization {
    float mOffset = 0.0f;        // subtracted from every coordinate
    float mScale = 1.0f;         // quantised units per object unit
    float mOutlineStep = 0.0f;   // outline distance per unit of a byte normal
};

// One run of consecutive vertices sharing a bone count and bones.
struct SkinningRun {
    uint32_t mNumVerts = 0;
    uint32_t mBoneCount = 0;
    uint16_t mBoneIndex[3] = {0, 0, 0};
};

class RenderObject_Mesh;
class SkeletonInstance;
struct Q5RenderInst;

using SkinningKernel = void (*)(const SkinningQuantization& q, void* dst, const void* src, int srcStride,
                                int dstStride, const Matrix34* bones, int count, const SkinningRun& run);

class RenderObject_MeshSkinning {
public:
    // What skinning needs of the skeleton side, handed in at start-up.
    struct Services {
        // Brings the skeleton instance's pose up to date, resolves the mesh's
        // bone palette against its skeleton and gives one skinning transform per
        // joint (JointTransform of the joint's node, the agent's node and the
        // joint's rest transform); false when there is no pose.
        Service<bool(SkeletonInstance*, RenderObject_Mesh*, std::vector<Transform>& joints)> mGetJointTransforms;
        // The mixed sample of the object's vertex animation `animation`
        // (positions, or normals), one vector per vertex from the animation's
        // start, and its contribution; false when it has no mixer or no sample.
        Service<bool(RenderObject_Mesh*, int animation, bool normals, std::vector<Vector3>& samples,
                     float& contribution)>
            mGetVertexAnimationSample;
    };

    // The mesh object's own vertex stream for this frame: the mesh's vertices
    // skinned (and quantised with outline positions for cartoon meshes on the
    // fixed-function pipeline), at most once per frame.
    static void DoSoftwareSkinning(RenderObject_Mesh* object, SkeletonInstance* skeleton, Q5RenderInst& templ);
    // Outline positions, and with toon lighting the lighting byte, of a cartoon
    // mesh on the fixed-function pipeline that is not skinned on the CPU.
    static void DoSoftwareToon(RenderObject_Mesh* object, Q5RenderInst& templ);

    // Layout strides. Plain source: position (3 floats) at 0, normal (3 bytes
    // of unit x 127) at 12, weights at 16 and 20; the "_T" source has the
    // normal at 16, the second direction at 20 and the weights at 24 and 28.
    static constexpr int kPlainStride = 16;
    static constexpr int kSecondDirStride = 24;
    static constexpr int kCompressedStride = 16;
    static constexpr int kCompressedSourceStride = 24;
    // Quantised positions span +-30720 of the 16-bit range.
    static constexpr float kQuantizedSpan = 61440.0f;

    // Copies dstStride bytes of each vertex.
    static void DoSkinning0(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                            const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning1(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                            const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning2(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                            const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning3(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                            const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning1_T(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                              const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning2_T(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                              const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning3_T(const SkinningQuantization&, void* dst, const void* src, int srcStride, int dstStride,
                              const Matrix34* bones, int count, const SkinningRun& run);
    // The quantised cartoon layout: 24-byte source, 16-byte destination
    // (position and outline position as 3 shorts at 0 and 6, normal as 3
    // bytes at 12); the strides passed are not read.
    static void DoSkinning1_C_VFP(const SkinningQuantization& q, void* dst, const void* src, int, int,
                                  const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning2_C_VFP(const SkinningQuantization& q, void* dst, const void* src, int, int,
                                  const Matrix34* bones, int count, const SkinningRun& run);
    static void DoSkinning3_C_VFP(const SkinningQuantization& q, void* dst, const void* src, int, int,
                                  const Matrix34* bones, int count, const SkinningRun& run);
    // Unskinned vertices of the quantised layout: quantised as they are, since
    // copying the float source bytes would not give that layout.
    static void DoSkinning0_C(const SkinningQuantization& q, void* dst, const void* src, int, int,
                              const Matrix34* bones, int count, const SkinningRun& run);

    // By bones per vertex, 0 to 3.
    static const SkinningKernel sgSkinningTable[4];
    static const SkinningKernel sgSkinningTable_T[4];
    static const SkinningKernel sgSkinningTable_C_VFP[4];

    // Whether the runs can be walked: bone counts 0 to 3, bone indices below
    // numBones, and no more vertices than the source holds. Logs why not, once
    // per call, naming the mesh.
    static bool ValidateSkinningRuns(const SkinningRun* runs, size_t numRuns, int numBones, int numSourceVerts,
                                     const char* meshName);

    // Walks the runs in order, each kernel call covering what is left of the
    // run and of the current source: the first numAnimated vertices come from
    // animated (when not null), the rest from src. Vertices beyond numSourceVerts
    // or numDestVerts are never touched; a run the walk cannot step through
    // (bad bone count or index) ends it. Returns the vertices written.
    static int RunSkinning(const SkinningKernel table[4], const SkinningQuantization& q, void* dst, int dstStride,
                           int numDestVerts, const void* src, int srcStride, int numSourceVerts,
                           const void* animated, int numAnimated, const Matrix34* bones, int numBones,
                           const SkinningRun* runs, size_t numRuns);

    // The quantised range of a skinned cartoon mesh from the bounds of its
    // bones' images (lo and hi) widened by the outline size pad. An empty
    // range (every bone hidden) falls back to the mesh's own range.
    static SkinningQuantization QuantizationFor(float lo, float hi, float pad, float meshLo, float meshHi);

    // ---- the steps of software skinning before the runs

    // What building a bone's matrix reads of its bone entry and texture instance.
    struct Bone {
        uint32_t mSkeletonIndex = 0;   // the joint; one past the joints (an unknown bone) keeps the rest pose
        bool     mbHidden = false;     // its texture instance is hidden: the rest pose
        Vector3  mBoneScale{1.0f, 1.0f, 1.0f};
    };
    // A joint's skinning transform: its world transform relative to the
    // agent's, times the inverse of its rest transform.
    static Transform JointTransform(const Transform& jointWorld, const Transform& agentWorld, const Transform& rest);
    // One matrix per bone from the joint transforms; min and max start at
    // (hi, hi, hi) and (lo, lo, lo) and take the images of the corners (lo,
    // lo, lo) and (hi, hi, hi) under every visible bone's matrix.
    static void BuildBoneMatrices(const Transform* joints, int numJoints, const Bone* bones, int numBones, float lo,
                                  float hi, Matrix34* out, Vector3& min, Vector3& max);
    // Moves the positions (3 floats at 0) of the vertices from start on toward
    // the samples by the contribution, within numVerts; false (nothing moved)
    // for a contribution of 1e-6 or less.
    static bool BlendAnimatedPositions(void* vertices, int stride, int numVerts, int start, const Vector3* samples,
                                       int numSamples, float contribution);
    // The same for the byte normals at normalAt, renormalised.
    static bool BlendAnimatedNormals(void* vertices, int stride, int normalAt, int numVerts, int start,
                                     const Vector3* samples, int numSamples, float contribution);

    // ---- software toon
    // Outline extrusion in quantised units is held within +-kToonOutlineMax.
    static constexpr int kToonOutlineMax = 2047;
    // Source: quantised position (3 shorts) at 0, normal (3 bytes) at 6,
    // outline normal (3 bytes) at 10. Output: outline position (3 shorts) at
    // 0, then with lighting the lighting byte and a 0 byte (stride 8, else 6).
    static constexpr int kToonLitStride = 8;
    static constexpr int kToonUnlitStride = 6;

    // Whether an outline size of pad differs from the cached size by more than
    // 1e-6 and, against a cached size other than 0, by more than 10 %.
    static bool ToonOutlineChanged(float cachedSize, float pad);
    // Whether a light vector moved from its cached value (squared distance 1e-8 or more).
    static bool ToonLightMoved(const Vector3& cached, const Vector3& now);
    // pad in quantised units, truncated and held within +-kToonOutlineMax.
    static int ToonOutlineUnits(float pad, float quantizedScale);
    // The lighting byte of a summed light value, (sum - 0.5) x 255 truncated
    // and held in the signed byte range (a sum just above 1 would wrap to the darkest).
    static signed char ToonLightingByte(float sum);
    // The toon stream of count vertices. Lights in the mesh's frame: the two
    // point lights' positions and the directional light's negated direction,
    // each null when absent; with none, only outline positions are written.
    // normalAt and outlineNormalAt: where the source holds its normal and
    // outline normal (6 and 10 in the cartoon format); -1 reads zero bytes.
    static void DoToonVertices(void* dst, int dstStride, const void* src, int srcStride, int count, int outline,
                               const SkinningQuantization& q, const Vector3* pointLight0, const Vector3* pointLight1,
                               const Vector3* towardsDirectional, int normalAt = 6, int outlineNormalAt = 10);
};
