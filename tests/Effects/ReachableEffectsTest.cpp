// The build's effect archive: every effect the engine can ask for on this
// device is in it, loads, links and validates on ES 2.0, and every composed
// GLSL text passes the reference compiler as GLSL ES 1.00.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "Services/ConnectServices.h"
#include "Effects/Q5CgEffect_GL.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectEnumerator.h"
#include "Effects/Q5EffectsManager.h"
#include "FileSystem/DirectoryiPhone.h"
#include "FileSystem/FileSysBase.h"
#include "FileSystem/QVArchive.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "Render/RenderFixture.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

String ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return String(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

}  // namespace

TEST(ReachableEffects, TheEnumerationHoldsTheNamesTheManagerBuilds) {
    const std::vector<Q5EffectRequest> all = Q5EffectEnumerator::EnumerateReachable();
    std::set<std::string> names;
    for (const Q5EffectRequest& r : all) names.insert(r.mName.c_str());
    EXPECT_EQ(names.size(), all.size());
    for (const char* n : {"Text.q5fxb", "NormalMap3Lights_0LGT.q5fxb", "NormalMap3Lights_LGT_VND.q5fxb",
                          "NormalMap3Lights_SKN_BMP_ENV_LGT_ATST.q5fxb", "NormalMap3Lights_SKN_ATST_SLG_2LGT_VNTM_FOG.q5fxb",
                          "NPRendering_SKN.q5fxb", "ScenePreZAlphaTest.q5fxb", "Movie_SKN.q5fxb", "FXScreenSpaceUV.q5fxb"})
        EXPECT_TRUE(names.count(n)) << n;
    EXPECT_FALSE(names.count("NormalMap3Lights_BMP_0LGT.q5fxb"));   // "_0LGT" drops "_BMP"
    EXPECT_EQ(all.size(), 1231u);
}

TEST(ReachableEffects, EveryReachableEffectIsInTheArchiveAndValidates) {
    const fs::path archive = fs::path(QV_BINARY_DIR) / "effects.qvarch";
    ASSERT_TRUE(fs::exists(archive)) << archive;
    ConsoleBase::Get().SetEchoToStdErr(false);
    RenderContext ctx(16, 16, true);
    ASSERT_TRUE(ctx.Ok());
    ASSERT_TRUE(Q5EffectsManager::Q5InitEffectsSystem());
    MetaStream::Initialize();
    ConnectServices();   // as the engine's start-up: meta streams open files through the file system
    auto fileSys = std::make_unique<FileSysBase>();
    auto* folder = new DirectoryiPhone;
    folder->Init(QV_BINARY_DIR, false, eFileType_ROM);
    fileSys->AddDirectory(folder, true);
    folder->OpenArchives();
    ObjCacheMgr cache;
    GetObjectModelServices().mCache.mResourceExists = [](const String& name) { return FileSysBase::pgFileSys->ExistResource(name); };
    int checked = 0;
    for (const Q5EffectRequest& r : Q5EffectEnumerator::EnumerateReachable()) {
        Handle<Q5EffectBinary> h = Q5EffectsManager::LoadEffect(r.mType, r.mFeatures, r.mVariance);
        ASSERT_EQ(h.GetObjectName(), r.mName);
        Q5EffectBinary* b = h.GetObject();
        ASSERT_NE(b, nullptr) << r.mName;
        Q5Effect* e = b->GetEffect();
        ASSERT_NE(e, nullptr) << r.mName;
        EXPECT_TRUE(e->ValidateTechnique(0)) << r.mName;
        ++checked;
        if (checked % 200 == 0) cache.UnloadAllOfType(MetaClassDescription_Typed<Q5EffectBinary>::GetMetaClassDescription());
    }
    EXPECT_EQ(checked, 1231);
    // The technique the device starts with validates on the reference effect.
    EXPECT_EQ(Q5EffectsManager::SetEffectTechnique(0), 0);
    EXPECT_TRUE(Q5EffectsManager::_ValidateTechnique(0));
    Q5EffectsManager::Q5ReleaseEffectsSystem();
    GetObjectModelServices().mCache = ObjCacheMgr::Services();
    QVArchive::Shutdown();
    fileSys.reset();
    delete folder;
    EXPECT_NO_GL_ERRORS(ctx);
}

TEST(ReachableEffects, EveryComposedSourcePassesTheReferenceCompiler) {
    if (std::system("glslangValidator -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "glslangValidator missing (scripts/setup)";
    const fs::path shaders = fs::path(QV_SOURCE_DIR) / "GameEngine" / "Effects" / "Shaders";
    const String common = ReadText(shaders / "Common.glsl");
    const fs::path dir = QVTestTempDir("glslang");
    fs::create_directories(dir);
    // One run checks a whole batch of files.
    std::string command = "cd '" + dir.string() + "' && glslangValidator";
    int n = 0, batch = 0;
    auto run = [&] {
        if (!batch) return;
        EXPECT_EQ(std::system((command + " > glslang.log 2>&1").c_str()), 0) << ReadText(dir / "glslang.log").c_str();
        command = "cd '" + dir.string() + "' && glslangValidator";
        batch = 0;
    };
    for (const Q5EffectRequest& r : Q5EffectEnumerator::EnumerateReachable()) {
        const String text = ReadText(shaders / Q5EffectEnumerator::SourceFileName(r.mType).c_str());
        for (bool vertex : {true, false}) {
            const std::string file = std::to_string(n++) + (vertex ? ".vert" : ".frag");
            std::ofstream(dir / file) << Q5EffectEnumerator::ComposeSource(r, vertex, common, text).c_str();
            command += " " + file;
            if (++batch == 200) run();
        }
    }
    run();
    fs::remove_all(dir);
}
