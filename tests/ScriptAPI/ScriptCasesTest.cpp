// The script functions as a game sees them: each case file runs in qvengine,
// headless, on a copy of the demo game (its scene made by the content tools,
// one more class set by qvprop), once the demo scene is open. The rows check their own results; this runner
// checks that every row ran and that each wrote exactly the console lines
// its row expects.
#include "TestFiles.h"
#include "TestRunProgram.h"
#include "TestTempDir.h"
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kHere = fs::path(QV_SOURCE_DIR) / "tests" / "ScriptAPI";

// The demo game with a boot script that opens the scene and runs the cases.
using Files = std::vector<std::pair<std::string, std::string>>;

fs::path MakeGame(const char* name, const std::string& cases, const Files& files) {
    const fs::path dir = QVTestTempDir(name);
    fs::remove_all(dir);
    fs::create_directories(dir / "Pack");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "demo" / "Pack"))
        if (e.path().filename() != "_boot.lua") fs::copy_file(e.path(), dir / "Pack" / e.path().filename());
    // A class set of the content tool: the demo's crate, forced into the alpha pass.
    const fs::path pack = dir / "Pack";
    if (RunProgram("qvprop",
                   {(pack / "glass_prop_class.prop").string(), "--parent", "demo_prop_class.prop",
                    "Render Force As Alpha=bool:true"},
                   dir / "qvprop.txt") != 0)
        ADD_FAILURE() << "qvprop failed: " << ReadTestFile(dir / "qvprop.txt");
    for (const auto& [file, bytes] : files) std::ofstream(pack / file, std::ios::binary) << bytes;
    // A word file for the dictionary functions: a header, then records of a
    // length byte and the word (lengths 2, 3, 4, 6, 7 and 3).
    {
        std::ofstream words(dir / "Pack" / "words.dict", std::ios::binary);
        words << std::string("HEAD", 4);
        for (const char* w : {"ab", "cat", "cats", "kitten", "kittens", "dog"}) words << char(std::strlen(w)) << w;
    }
    std::ofstream boot(dir / "Pack" / "_boot.lua", std::ios::binary);
    boot << ReadTestFile(kHere / "harness.lua") << "\n" << cases << "\n"
         << "function demo() end\n"
            "function EngineOnSceneOpenFinished(scene)\n"
            "    ThreadStart(function() Cases() print('cases: finished') EngineQuit() end)\n"
            "end\n"
            "SceneOpen('demo')\n";
    return dir;
}

struct Outcome {
    std::string log;
    std::vector<std::string> failures;
};

const std::string kOut = "[ScriptOutput] ";

// Runs the engine and compares each row's console lines with its "want-log" lines.
Outcome RunCases(const char* name, const std::string& cases, const Files& files,
                 const std::vector<std::string>& extraArgs) {
    const fs::path dir = MakeGame(name, cases, files);
    Outcome r;
    std::vector<std::string> args{"--data", dir.string(), "--user", (dir / "user").string(), "--headless",
                                  "--frames", "2000"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const int code = RunProgram("qvengine", args, dir / "log.txt");
    r.log = ReadTestFile(dir / "log.txt");
    if (code != 0) r.failures.push_back("exit code " + std::to_string(code));
    std::istringstream lines(r.log);
    std::string line, current;
    std::vector<std::string> want, got;
    bool inRow = false, finished = false;
    int rows = 0;
    while (std::getline(lines, line)) {
        if (line.rfind(kOut, 0) == 0) {
            const std::string text = line.substr(kOut.size());
            if (text.rfind("case ", 0) == 0) {
                current = text;
                want.clear();
                got.clear();
                inRow = true;
                ++rows;
            } else if (text.rfind("want-log: ", 0) == 0) {
                want.push_back(text.substr(10));
            } else if (text.rfind("-> ", 0) == 0) {
                // "*" alone: the row's console lines are not compared.
                const bool any = want.size() == 1 && want[0] == "*";
                if (!any && want != got) {
                    std::string msg = current + ": console lines differ; got:";
                    for (const std::string& g : got) msg += "\n    " + g;
                    msg += "\n  want:";
                    for (const std::string& w : want) msg += "\n    " + w;
                    r.failures.push_back(msg);
                }
                inRow = false;
            } else if (text.rfind("FAIL ", 0) == 0) {
                r.failures.push_back(text);
            } else if (text == "cases: finished") {
                finished = true;
            } else if (inRow) {
                got.push_back(line);   // what a row prints itself
            }
        } else if (inRow) {
            got.push_back(line);
        }
    }
    if (!finished) r.failures.push_back("the cases did not finish");
    if (rows == 0) r.failures.push_back("no rows ran");
    return r;
}

void ExpectCases(const char* name, const std::string& cases, const Files& files = {},
                 const std::vector<std::string>& extraArgs = {}) {
    const Outcome r = RunCases(name, cases, files, extraArgs);
    for (const std::string& f : r.failures) ADD_FAILURE() << f;
    if (!r.failures.empty()) ADD_FAILURE() << "engine log:\n" << r.log;
}

TEST(ScriptCases, Registration) { ExpectCases("registration", ReadTestFile(kHere / "cases" / "Registration.lua")); }

// Every listed script name not still pending is a C function among the globals
// once the game's own scripts have run (none of them replaced one).
TEST(ScriptCases, EveryListedNameIsAGlobalFunctionOnceTheGameRuns) {
    std::set<std::string> pending;
    {
        std::istringstream lines(ReadTestFile(kHere / "ScriptFunctionsPending.txt"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line[0] != '#') pending.insert(line.substr(0, line.find(' ')));
    }
    std::string names;
    int count = 0;
    std::istringstream lines(ReadTestFile(kHere / "ScriptFunctionNames.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::string name = line.substr(line.rfind(' ') + 1);
        if (pending.count(name)) continue;
        names += "\"" + name + "\", ";
        ++count;
    }
    ASSERT_GT(count, 0);
    const std::string cases = "listedNames = {" + names + "}\n" + R"lua(
function NotCFunctions()
    local bad = {}
    for _, n in ipairs(listedNames) do
        local f = _G[n]
        if type(f) ~= "function" or debug.getinfo(f, "S").what ~= "C" then bad[#bad + 1] = n end
    end
    return table.concat(bad, ",")
end
function Cases()
    RunCases("AllNames", {{call = "NotCFunctions(), #listedNames", want = "'', )lua" + std::to_string(count) + R"lua("}})
end
)lua";
    ExpectCases("allnames", cases);
}
TEST(ScriptCases, AgentLookupLifetimeHierarchy) { ExpectCases("agents", ReadTestFile(kHere / "cases" / "LuaAgent.lua")); }
TEST(ScriptCases, AgentTransforms) { ExpectCases("transforms", ReadTestFile(kHere / "cases" / "LuaAgentTransform.lua")); }
TEST(ScriptCases, AgentProperties) { ExpectCases("properties", ReadTestFile(kHere / "cases" / "LuaAgentProperty.lua")); }
TEST(ScriptCases, Scenes) { ExpectCases("scenes", ReadTestFile(kHere / "cases" / "LuaScene.lua")); }
TEST(ScriptCases, CamerasAndCursor) { ExpectCases("cameras", ReadTestFile(kHere / "cases" / "LuaCameraCursor.lua")); }
TEST(ScriptCases, PropertySets) { ExpectCases("propertysets", ReadTestFile(kHere / "cases" / "LuaPropertySet.lua")); }
TEST(ScriptCases, RenderAndTextures) { ExpectCases("render", ReadTestFile(kHere / "cases" / "LuaRenderTexture.lua")); }
TEST(ScriptCases, ResourcesAndContainers) {
    ExpectCases("resources", ReadTestFile(kHere / "cases" / "LuaResourceContainer.lua"));
}
TEST(ScriptCases, InputMappers) { ExpectCases("input", ReadTestFile(kHere / "cases" / "LuaInput.lua")); }
// The sounds of the audio cases, made by the content tools: a 0.51 s beep at
// 440 Hz ("beep.wav", played as a sound effect), 1.01 s of music at 220 Hz in
// an "aud" and a 0.81 s voice line in a "vox" (lengths off the 1/60 s frame
// grid); and 3 s of music for a fade.
Files AudioFixtures() {
    const fs::path dir = QVTestTempDir("audio-fixtures");
    fs::create_directories(dir);
    const auto p = [&](const char* leaf) { return (dir / leaf).string(); };
    const std::string audpack = std::string(QV_BINARY_DIR) + "/audpack";
    const std::vector<std::string> steps = {
        "sox -D -n -r 22050 -c 1 -b 16 " + p("beep.wav") + " synth 0.51 sine 440 vol 0.4",
        "sox -D -n -r 44100 -c 1 -b 16 " + p("m.wav") + " synth 1.01 sine 220 vol 0.4",
        "oggenc -Q -o " + p("m.ogg") + " " + p("m.wav"),
        audpack + " aud " + p("m.ogg") + " " + p("music.aud"),
        "sox -D -n -r 44100 -c 1 -b 16 " + p("l.wav") + " synth 3 sine 220 vol 0.4",
        "oggenc -Q -o " + p("l.ogg") + " " + p("l.wav"),
        audpack + " aud " + p("l.ogg") + " " + p("long.aud"),
        "sox -D -n -r 16000 -c 1 -b 16 " + p("v.wav") + " synth 0.81 sine 300-900 vol 0.4",
        "speexenc -w " + p("v.wav") + " " + p("v.spx") + " 2>/dev/null",
        audpack + " vox " + p("v.spx") + " " + p("line.vox"),
    };
    for (const std::string& step : steps) EXPECT_EQ(std::system(step.c_str()), 0) << step;
    Files files;
    for (const char* leaf : {"beep.wav", "music.aud", "long.aud", "line.vox"}) files.push_back({leaf, ReadTestFile(dir / leaf)});
    return files;
}

TEST(ScriptCases, AudioAndSound) {
    ExpectCases("audio", ReadTestFile(kHere / "cases" / "LuaAudioSound.lua"), AudioFixtures());
}

// The mix as the WAV sink wrote it (48 kHz mono 16-bit), as numbers from -1 to 1.
std::vector<float> ReadWavSamples(const fs::path& path) {
    const std::string bytes = ReadTestFile(path);
    std::vector<float> samples;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        at += 8;
        if (id == "data") {
            const size_t n = std::min<size_t>(size, bytes.size() - at) / 2;
            for (size_t i = 0; i < n; ++i) {
                int16_t v = 0;
                std::memcpy(&v, bytes.data() + at + 2 * i, 2);
                samples.push_back(v / 32768.0f);
            }
            break;
        }
        at += size + (size & 1);
    }
    return samples;
}

// The stretches of sound between silences of at least a tenth of a second.
std::vector<std::pair<size_t, size_t>> SoundStretches(const std::vector<float>& s) {
    std::vector<std::pair<size_t, size_t>> out;
    const size_t gap = 4800;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::fabs(s[i]) < 0.01f) ++i;
        if (i == s.size()) break;
        const size_t begin = i;
        size_t quiet = 0, end = i;
        for (; i < s.size() && quiet < gap; ++i) {
            if (std::fabs(s[i]) < 0.01f) ++quiet;
            else quiet = 0, end = i + 1;
        }
        out.push_back({begin, end});
    }
    return out;
}

// Zero crossings per second over [from, to): twice the frequency of a sine.
double CrossingRate(const std::vector<float>& s, size_t from, size_t to) {
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++crossings;
    return crossings * 48000.0 / double(to - from);
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// What the sink heard: a beep, the beep at twice the pitch, music fading in
// over 2 s to half volume, and music whose pitch a sound-effect call cannot change.
TEST(ScriptCases, AudioInTheWavSink) {
    const std::string cases = R"lua(
function Frames(n) for i = 1, n do Yield() end end
function Cases()
    RunCases("wav", {
        {["do"] = true, call = "Frames(30) SoundPlayAndWait('beep') Frames(30)", yields = true, log = {"*"}},
        {["do"] = true, call = "local c = SoundPlay('beep') SoundSetPitch(c, 2) Frames(60)", yields = true, log = {"*"}},
        {["do"] = true, call = "AudioPlay('long', 0.5, 2) Frames(210)", yields = true, log = {"*"}},
        {["do"] = true, call = "local c = AudioPlay('music') SoundSetPitch(c, 2) Frames(90)", yields = true, log = {"*"}},
    })
end
)lua";
    const fs::path wav = QVTestTempDir("audio-wav") / "mix.wav";
    fs::create_directories(wav.parent_path());
    ExpectCases("audiowav", cases, AudioFixtures(), {"--audio-out", wav.string()});
    const std::vector<float> s = ReadWavSamples(wav);
    const auto stretches = SoundStretches(s);
    ASSERT_EQ(stretches.size(), 4u) << "samples: " << s.size();
    const auto middle = [&](int k) {
        const auto [b, e] = stretches[k];
        return std::pair<size_t, size_t>{b + (e - b) / 4, e - (e - b) / 4};
    };
    const auto [b0, e0] = middle(0);
    const auto [b1, e1] = middle(1);
    const auto [b3, e3] = middle(3);
    EXPECT_NEAR(CrossingRate(s, b0, e0), 880.0, 40.0);
    EXPECT_NEAR(CrossingRate(s, b1, e1), 1760.0, 80.0);
    EXPECT_NEAR(CrossingRate(s, b3, e3), 440.0, 25.0);
    // The fade: quiet at first, near half the plain music's level by 2 s.
    const size_t fade = stretches[2].first;
    const double early = Rms(s, fade, fade + 4800), late = Rms(s, fade + 96000, fade + 100800);
    const double plain = Rms(s, b3, e3);
    EXPECT_LT(early, 0.25 * late);
    EXPECT_NEAR(late / plain, 0.5, 0.1);
}

TEST(ScriptCases, EngineDebugMisc) {
    using namespace std::string_literals;
    ExpectCases("enginemisc", ReadTestFile(kHere / "cases" / "LuaEngineMisc.lua"),
                {{"notes.txt", "first\nsecond\r\n\n"}, {"empty.txt", ""}, {"zero.txt", "before\0after"s}});
}
TEST(ScriptCases, ChoresAndAnimations) { ExpectCases("chores", ReadTestFile(kHere / "cases" / "LuaChore.lua")); }
TEST(ScriptCases, PlaybackControllers) {
    ExpectCases("controllers", ReadTestFile(kHere / "cases" / "LuaPlaybackController.lua"));
}
TEST(ScriptCases, RolloversAndMeshes) { ExpectCases("rollover", ReadTestFile(kHere / "cases" / "LuaRolloverMesh.lua")); }
TEST(ScriptCases, Shaders) { ExpectCases("shaders", ReadTestFile(kHere / "cases" / "LuaShader.lua")); }
TEST(ScriptCases, LanguageDictionaryStringsSubtitles) {
    ExpectCases("language", ReadTestFile(kHere / "cases" / "LuaLanguage.lua"));
}
TEST(ScriptCases, Math) { ExpectCases("math", ReadTestFile(kHere / "cases" / "LuaMath.lua")); }
TEST(ScriptCases, FilesSavesRulesAndGameLogic) { ExpectCases("saveload", ReadTestFile(kHere / "cases" / "LuaSaveLoad.lua")); }
TEST(ScriptCases, PlatformConsoleMailInstallAndDatabase) {
    ExpectCases("platform", ReadTestFile(kHere / "cases" / "LuaPlatformServices.lua"));
}
TEST(ScriptCases, DeviceSystemAndWalkAnimators) { ExpectCases("device", ReadTestFile(kHere / "cases" / "LuaDeviceSystem.lua")); }

// The math functions against Python's math module on random inputs.
TEST(ScriptCases, MathAgainstAnIndependentOracle) {
    const fs::path dir = QVTestTempDir("oracle");
    fs::create_directories(dir);
    const fs::path out = dir / "oracle.lua";
    const std::string cmd = "python3 " + (kHere / "math_oracle.py").string() + " 20261227 40 > " + out.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ExpectCases("math-oracle", ReadTestFile(out));
}

}  // namespace
