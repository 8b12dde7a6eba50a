// The data blocks of an effect binary, one per platform: the abstract block,
// the shader block with its techniques and passes (GLSL texts, parameter
// locations, constants, render states), and this platform's GL block that
// compiles and links the texts into a Q5CgEffect_GL.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/SArray.h"
#include "Effects/Q5EffectTypes.h"
#include "Foundation/BinaryBuffer.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5VertexBuffer.h"

class Q5Effect;

template <>
struct MetaClassDescriber<Q5VertexDeclaration> {
    static void Describe(MetaClassDescription* pDesc);
};

class Q5EffectBinaryData {
public:
    Q5EffectBinaryData() = default;
    virtual ~Q5EffectBinaryData() = default;
    Q5EffectBinaryData(const Q5EffectBinaryData&) = default;
    Q5EffectBinaryData& operator=(const Q5EffectBinaryData&) = default;

    virtual Q5Effect* CreateEffect(Q5EffectType) { return nullptr; }
    virtual unsigned int GetEstimatedVramUsage() { return 0; }
    virtual MetaClassDescription* GetMetaClassDescription() const = 0;
    virtual void* GetMetaClassObjPointer() { return this; }

    int mPlatform = 0;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class Q5EffectBinaryDataCg : public Q5EffectBinaryData {
public:
    struct ParameterLocation {
        int mParameter = 0;
        int mLocation = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct ConstAssignment {
        int              mLocation = 0;
        SArray<float, 4> mValue;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct Pass {
        Pass();
        BinaryBuffer                 mVertexProgram;
        BinaryBuffer                 mFragmentProgram;
        Q5VertexDeclaration          mVertexDecl;
        DCArray<ParameterLocation>   mVertexParameters;
        DCArray<ParameterLocation>   mFragmentParameters;
        DCArray<ConstAssignment>     mVertexConstants;
        DCArray<ConstAssignment>     mFragmentConstants;
        Q5RenderStateBlock           mStateBlock;
        Q5RenderStateBlock           mStateMask;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct Technique {
        int           mTechnique = 0;
        DCArray<Pass> mPasses;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    DCArray<Technique> mTechniques;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

class Q5EffectBinaryDataCg_GL : public Q5EffectBinaryDataCg {
public:
    Q5EffectBinaryDataCg_GL();
    Q5Effect* CreateEffect(Q5EffectType type) override;
    MetaClassDescription* GetMetaClassDescription() const override;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};

META_TYPE_NAME(Q5EffectBinaryDataCg::ParameterLocation, "Q5EffectBinaryDataCg::ParameterLocation")
META_TYPE_NAME(Q5EffectBinaryDataCg::ConstAssignment, "Q5EffectBinaryDataCg::ConstAssignment")
META_TYPE_NAME(Q5EffectBinaryDataCg::Pass, "Q5EffectBinaryDataCg::Pass")
META_TYPE_NAME(Q5EffectBinaryDataCg::Technique, "Q5EffectBinaryDataCg::Technique")
