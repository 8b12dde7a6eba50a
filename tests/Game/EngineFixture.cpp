// The engine-test fixture: folders, a headless view, the step trace.
#include "TestTempDir.h"
#include "EngineFixture.h"

#include <unistd.h>

#include <algorithm>

#include "Game/GameEngine.h"
#include "Shell/EAGLView.h"
#include "Platforms/Host/HostSystem.h"

namespace fs = std::filesystem;

std::vector<std::string> EngineFixture::sSteps;

static void RecordStep(const char* step) { EngineFixture::sSteps.push_back(step); }

EngineFixture::EngineFixture(const char* name, bool withPack, int width, int height) {
    mRoot = QVTestTempDir(name);
    // Never inside the folder being cleared (an earlier fixture may have left us there).
    chdir(QV_BINARY_DIR);
    fs::remove_all(mRoot);
    mResource = mRoot / "game";
    mUser = mRoot / "user";
    fs::create_directories(withPack ? mResource / "Pack" : mResource);
    // The fallback looks for "Pack" in the working directory: start where there is none.
    chdir(mRoot.c_str());
    HostSystem::SetResourceFolder(mResource.string());
    HostSystem::SetUserFolder(mUser.string());
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = width;
    config.mHeight = height;
    mpView = EAGLView::initWithConfig(config);
    sSteps.clear();
    GameEngine::smpStepHook = RecordStep;
}

EngineFixture::~EngineFixture() {
    if (GameEngine::IsStarted()) GameEngine_Stop();
    GameEngine::smpStepHook = nullptr;
    delete mpView;
    HostSystem::SetResourceFolder("");
    HostSystem::SetUserFolder("");
    chdir(QV_BINARY_DIR);
}

std::vector<std::string> EngineFixture::Between(const std::string& first, const std::string& end) {
    auto b = std::find(sSteps.begin(), sSteps.end(), first);
    auto e = std::find(b, sSteps.end(), end);
    return std::vector<std::string>(b, e);
}

int EngineFixture::Count(const std::string& step) {
    return int(std::count(sSteps.begin(), sSteps.end(), step));
}
