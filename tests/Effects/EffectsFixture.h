// The effect tests' fixture: a console that keeps its lines, an object cache
// over in-memory files, the effect tables up, and (for the GL tests) a headless
// ES 2.0 context with the render device on it. Helpers build effect binaries
// from GLSL texts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Effects/Q5CgEffect_GL.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectBinaryData.h"
#include "Effects/Q5EffectsManager.h"
#include "ObjectModel/PropertySetFixture.h"
#include "Render/RenderFixture.h"

// Vertex position a0 (vec3); the fragment colour p4c (sMaterialDiffuseColor).
inline const char* kFlatVertex =
    "attribute vec3 a0;\n"
    "void main() { gl_Position = vec4(a0, 1.0); }\n";
inline const char* kFlatFragment =
    "precision mediump float;\n"
    "uniform vec4 p4c;\n"
    "void main() { gl_FragColor = p4c; }\n";

class EffectsFixture : public ObjectModelFixture {
protected:
    void SetUp() override {
        ObjectModelFixture::SetUp();
        ObjCacheMgr::spGlobalObjCache = mpCache;
        Q5EffectsManager::FillTables();
        Q5EffectParameters::Initialize();
        Q5RenderStateBlock::Initialize();
    }
    void TearDown() override {
        Q5EffectsManager::Q5ReleaseEffectsSystem();
        mpContext.reset();
        ObjCacheMgr::spGlobalObjCache = nullptr;
        ObjectModelFixture::TearDown();
    }

    // A 64 x 64 ES 2.0 context (or ES 1.1) with the device up.
    bool StartGL(bool openGL2 = true, int w = 64, int h = 64) {
        mpContext = std::make_unique<RenderContext>(w, h, openGL2);
        return mpContext->Ok();
    }

    // One pass of one technique.
    static Q5EffectBinaryDataCg::Pass MakePass(const std::string& vs, const std::string& fs) {
        Q5EffectBinaryDataCg::Pass pass;
        pass.mVertexProgram.SetData(int(vs.size()), vs.data());
        pass.mFragmentProgram.SetData(int(fs.size()), fs.data());
        return pass;
    }
    static Q5EffectBinaryDataCg_GL* MakeData(std::vector<std::pair<int, std::vector<Q5EffectBinaryDataCg::Pass>>> techniques) {
        auto* data = new Q5EffectBinaryDataCg_GL();
        for (auto& [number, passes] : techniques) {
            Q5EffectBinaryDataCg::Technique t;
            t.mTechnique = number;
            for (auto& p : passes) t.mPasses.Push_Back(p);
            data->mTechniques.Push_Back(t);
        }
        return data;
    }
    static Q5EffectBinary* MakeBinary(int type, unsigned long features, unsigned long variance,
                                      Q5EffectBinaryData* data) {
        auto* binary = new Q5EffectBinary();
        binary->mVersion = 1;
        binary->mEffectType = type;
        binary->mEffectFeatures = features;
        binary->mEffectVariance = variance;
        if (data) binary->AddData(data);
        return binary;
    }
    // Writes the binary as the named file; true when the stream closed cleanly.
    bool Write(Q5EffectBinary* binary, const String& name) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
        const bool ok = PerformMetaSerialize(&stream, binary);
        return stream.Close() && ok;
    }
    std::string& FileBytes(const String& name) { return mFiles.mFiles[name.Lowered()]; }

    std::unique_ptr<RenderContext> mpContext;
};
