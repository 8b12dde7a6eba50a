// A game on disk for engine tests: a resource folder with its "Pack" folder and
// a user folder, a headless view, and the trace of the engine's steps.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/String.h"

class EAGLView;

struct EngineFixture {
    // Builds the folders under the build tree's test_tmp/<name>; withPack false leaves "Pack" out.
    // width, height: the back buffer of the fixture's view.
    explicit EngineFixture(const char* name, bool withPack = true, int width = 64, int height = 48);
    ~EngineFixture();

    std::filesystem::path mRoot;
    std::filesystem::path mResource;
    std::filesystem::path mUser;
    EAGLView*             mpView = nullptr;

    // Every step the engine ran since the fixture (or the last Clear) began.
    static std::vector<std::string> sSteps;
    static void Clear() { sSteps.clear(); }
    // The steps from the first one equal to first up to, not including, the first equal to end.
    static std::vector<std::string> Between(const std::string& first, const std::string& end);
    static int Count(const std::string& step);
};
