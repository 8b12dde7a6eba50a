// A scene drawn headless with the engine's own effects (from the archive
// beside the test programs) on ES 2.0 or ES-CM 1.1, one frame at a time, read
// back with the bounds of what covers the background.
#pragma once

#include "ObjectModel/ObjectModelServices.h"
#include "Scene/ModuleFixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/PlaybackController.h"
#include "Effects/Q5EffectsManager.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/Metrics.h"
#include "Render/GameRender.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "../../tools/MeshWriter.h"
#include "D3DTXWriter.h"
#include "RenderFixture.h"

struct CaptureBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;   // covered pixels, inclusive; y down
    bool Empty() const { return x1 < 0; }
};

class SceneCaptureFixture : public ModuleFixture {
protected:
    using PC = PlaybackController;
    using Box = CaptureBox;

    void Start(bool gl2) {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        PropertySet set;
        ASSERT_TRUE(Save(set, "module_skeleton.prop"));
        // The engine's effect binaries, from the archive beside the programs.
        mpFileSys = std::make_unique<FileSysBase>();
        mpFolder = new DirectoryiPhone;
        mpFolder->Init(QV_BINARY_DIR, false, eFileType_ROM);
        mpFileSys->AddDirectory(mpFolder, true);
        mpFolder->OpenArchives();
        GetObjectModelServices().mCache.mResourceExists = [this](const String& name) {
            const std::string key = name.Lowered();
            if (mFiles.mFiles.count(key)) return true;
            if (!FileSysBase::pgFileSys || !FileSysBase::pgFileSys->ExistResource(name)) return false;
            FileInterface* f = FileSysBase::pgFileSys->OpenFile(name, eFileMode_Read, 0);
            if (!f) return false;
            std::string bytes(size_t(f->FileSize()), '\0');
            f->Read(bytes.data(), int(bytes.size()));
            FileSysBase::pgFileSys->CloseFile(f);
            mFiles.mFiles[key] = bytes;
            return true;
        };
        mpCtx = std::make_unique<RenderContext>(kW, kH, gl2);
        ASSERT_TRUE(mpCtx->Ok());
        ASSERT_EQ(mpCtx->IsOpenGL2(), gl2);
        ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
        Q5EffectsManager::SetEffectTechnique(0);
        RenderDevice::sbForceAspectRatio = false;
        Q5RenderPasses::Initialize();
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& l : mConsole.lines) std::fprintf(stderr, "console: %s\n", l.c_str());
        PC::TerminateAll();
        ModuleFixture::TearDown();
        PC::GarbageCollect();
        Q5RenderInstManager::FreeRenderHeap();
        Q5EffectsManager::Q5ReleaseEffectsSystem();
        // The pass sets as at start-up, for the tests that read them.
        for (Q5RenderPasses* set : {&Q5RenderPasses::smAllPasses, &Q5RenderPasses::smColorPasses,
                                    &Q5RenderPasses::smAfterEffectPasses, &Q5RenderPasses::smGlowPasses,
                                    &Q5RenderPasses::smShadowPasses})
            *set = Q5RenderPasses();
        mpCtx.reset();
        QVArchive::Shutdown();
        mpFileSys.reset();
        delete mpFolder;
    }

    // "<name>.d3dtx": a white 4 x 4 texture with every mip level, so it samples complete.
    void WriteWhiteTexture(const char* name) {
        D3DTXWriter::Texture t;
        t.members.mName = name;
        t.members.mTextureDataFormats = Flags(0x400);
        t.pvr = D3DTXWriter::PVR(D3DTXWriter::k565, 4, 4, 2, 0, std::vector<uint8_t>((16 + 4 + 1) * 2, 0xff));
        MetaStream out;
        ASSERT_TRUE(out.Open((std::string(name) + ".d3dtx").c_str(), MetaStream::eMetaStream_Write));
        D3DTXWriter::Write(out, t);
        ASSERT_TRUE(out.Close());
    }
    // A triangle set over the mesh's first triangles, textured "white.d3dtx".
    static D3DMesh::TriangleSet& WhiteSet(MeshWriter::Mesh& m, int triangles) {
        D3DMesh::TriangleSet& set = MeshWriter::AddSet(m, 0, triangles);
        m.members.mDiffuseTextureNames.Push_Back(String("white.d3dtx"));
        set.mDiffuseTextureIndex = 0;
        set.mhDiffuseMap = Handle<Q5Texture>(String("white.d3dtx"));
        return set;
    }
    // The mesh, with the box of its positions, saved under its name.
    void SaveMesh(MeshWriter::Mesh& m) {
        MeshWriter::SetBounds(m);
        MetaStream out;
        ASSERT_TRUE(out.Open(m.members.mName.c_str(), MetaStream::eMetaStream_Write));
        MeshWriter::Write(out, m);
        ASSERT_TRUE(out.Close());
    }
    // A renderable agent drawing the mesh file at pos, prepared to draw (null when it is not).
    RenderObject_Mesh* MeshAgent(Scene* scene, const std::string& name, const char* mesh, const Vector3& pos) {
        Handle<PropertySet> cls = ClassSet(String(name + "_class.prop"), {"module_renderable.prop"});
        cls->SetKeyValue(Symbol("D3D Mesh"), Handle<D3DMesh>(String(mesh)));
        Agent* agent = scene->CreateAgent(name.c_str(), cls, pos, Quaternion::kIdentity, false);
        RenderObject_Mesh* obj = agent->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false);
        return obj && obj->PrepareToDraw() ? obj : nullptr;
    }
    int Brightness(int x, int y) const {
        const auto p = RenderContext::PixelAt(mPixels, kW, x, y);
        return (p[0] + p[1] + p[2]) / 3;
    }
    // One frame drawn and read back; the covered pixels' bounds.
    Box Capture(Scene* scene, const std::string& png) {
        ++Metrics::mFrameNum;
        PC::UpdatePlaybackControllers(1.0f / 30.0f, 1.0f / 30.0f);
        AnimationManager::UpdateAnimationManagers(-2);
        RenderDevice::ClearAll();
        Q5RenderInstManager::FreeRenderHeap();
        GameRender::RenderFX_NoAfterEffects(false);
        mPixels = RenderContext::ReadPixels(0, 0, kW, kH);
        scene->RenderEnd();
        RenderContext::SavePNG(png, kW, kH, mPixels);
        const auto bg = RenderContext::PixelAt(mPixels, kW, 0, 0);
        Box b;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Covered(x, y, bg)) {
                    b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                    b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
    bool Covered(int x, int y, const std::array<int, 4>& bg) const {
        const auto p = RenderContext::PixelAt(mPixels, kW, x, y);
        return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 24;
    }
    bool CoveredAt(int x, int y) const { return Covered(x, y, RenderContext::PixelAt(mPixels, kW, 0, 0)); }

    static constexpr int kW = 320, kH = 240;
    std::unique_ptr<RenderContext> mpCtx;
    std::unique_ptr<FileSysBase> mpFileSys;
    DirectoryiPhone* mpFolder = nullptr;
    std::vector<unsigned char> mPixels;
};
