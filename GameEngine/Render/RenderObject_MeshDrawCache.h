// The instances a mesh object added in a frame, kept with what they were made
// from: a later frame whose inputs are all the same adds them again instead
// of building them anew in the render arena. Whatever an instance reads is
// the object's own (its copy of the matrices record; the material and lights
// of its set instances) or shared by all kept instances (the after-effect
// record; textures records, one for each set of values, kept while used), so
// the records outlive the arena.
#pragma once

#include <cstdint>
#include <vector>

#include "Effects/Q5EffectLightsInterface.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Effects/Q5EffectTexturesInterface.h"
#include "Foundation/Transform.h"
#include "Render/Q5RenderInst.h"
#include "Render/RenderObject_Mesh.h"

class LightGroup;

struct RenderObject_Mesh::DrawCache {
    // What the object's instances as a whole were made from, compared as
    // bytes: made zeroed (padding too) and then filled.
    struct ObjectKey {
        ObjectKey() { __builtin_memset(static_cast<void*>(this), 0, sizeof *this); }
        bool operator==(const ObjectKey& o) const { return __builtin_memcmp(this, &o, sizeof *this) == 0; }

        const void* mpMesh, *mpVertexBuffer, *mpIndexBuffer, *mpSoftwareStream, *mpAlphaStream, *mpDefaultAlpha;
        const void* mpCamera, *mpAgent, *mpNode, *mpScene;
        Transform   mGlobal;
        Vector3     mScale;
        Color       mSceneAmbient;
        float       mShadowNear, mShadowFar, mQuantizedOffset, mQuantizedScale, mAlpha;
        uint32_t    mPasses;
        int32_t     mZFunc, mNumSets;
        bool        mbVertexAlpha, mbQuantized, mbZTest, mbZWrite, mbColorWrite, mbConstAlpha, mbZWriteAlpha,
                    mbForceAsAlpha, mbLocalPreZ, mbCastShadows, mbCast2DShadows, mbCulling;
    };

    // What one triangle set's instances were made from, besides the object's.
    struct SetKey {
        SetKey() { __builtin_memset(static_cast<void*>(this), 0, sizeof *this); }
        bool operator==(const SetKey& o) const { return __builtin_memcmp(this, &o, sizeof *this) == 0; }

        const void* mpTexture, *mpStrips;
        uint64_t    mLightGroup;   // the symbol's CRC
        float       mGlow;
        uint32_t    mFeatures;
        int32_t     mAlphaMode, mStart, mNumPrimitives, mMinIndex, mMaxIndex, mNumStrips;
        bool        mbVisible, mbHidden, mbMirrored, mbDoubleSided, mbOctree;
    };

    struct Set {
        SetKey mKey;
        // The lights are set again only when their inputs changed: the same
        // parameters, group, group change count and place (an unchanged
        // scene ambient and object alpha, in the object key) and no local
        // ambient light, whose colour is read each time they are set.
        bool                              mbLightsKnown = false;
        Q5EffectLightsInterface::Params   mLightParams;
        LightGroup*                       mpLightGroup = nullptr;
        int                               mLightChangeCount = 0;
        Vector3                           mLightsAt{0.0f, 0.0f, 0.0f};
        // A local ambient light was found when they were last set: its colour
        // then stays only until it is set again, so they are set every frame.
        bool                              mbHadLocalAmbient = false;
        // One of the shared kept textures records (see ReleaseTextures), or null.
        const Q5EffectTexturesInterface*  mpTextures = nullptr;
    };

    // One added instance: the list it went into, the pass its effect is of, its set.
    struct Added {
        RenderPass   mList;
        RenderPass   mPass;
        int          mSet;
        Q5RenderInst mInst;
        unsigned int mVariance = 0;   // its parameters' variance when kept
    };

    DrawCache() = default;
    DrawCache(const DrawCache&) = delete;
    DrawCache& operator=(const DrawCache&) = delete;
    ~DrawCache() { ReleaseTextures(); }
    // Gives the sets' textures records back to the shared ones.
    void ReleaseTextures();

    // The arena epoch in which the records were last added or made: an
    // object drawn a second time in one frame (another manager, another
    // camera) builds arena records as before and leaves these alone, which
    // the lists of the first drawing still point at.
    unsigned int                   mEpoch = ~0u;
    bool                           mbValid = false;
    ObjectKey                      mKey;
    bool                           mbHasMatrices = false;
    Q5EffectMatricesInterface      mMatrices;
    bool                           mbHasScreen = false;   // pointing at the one after-effect record of all
    std::vector<Set>               mSets;
    std::vector<Added>             mAdded;
    std::vector<Q5RenderStream>    mStreams;
    std::vector<Q5RenderDrawCall>  mDrawCalls;

    // What a frame being recorded added, in order: set, list, pass, the arena copy.
    struct Recorded {
        int           mSet;
        RenderPass    mList;
        RenderPass    mPass;
        Q5RenderInst* mpInst;
    };
    bool                  mbRecording = false;
    // A pass of the recorded frame added nothing (no effect, or no arena
    // room): a later frame may add it, so that frame is not kept.
    bool                  mbMissedAdd = false;
    int                   mRecordingSet = 0;
    std::vector<Recorded> mRecorded;

    // Whether the object's frame is one kept records can stand for at all;
    // the keys as they are now (false from MakeSetKey: the set cannot be kept).
    static bool Keepable(RenderObject_Mesh& obj, const RenderParameters& params, D3DMesh* mesh);
    static void MakeObjectKey(RenderObject_Mesh& obj, const RenderParameters& params, D3DMesh* mesh, ObjectKey& key);
    static bool MakeSetKey(RenderObject_Mesh& obj, D3DMesh* mesh, int index, const RenderParameters& params,
                           SetKey& key, SetTextureUse& use);
};
