// The text content tools end to end: a text file run through the tool as a
// game maker runs it, the files read back by the engine's own readers with
// the values checked; and bad text refused with a message naming its line,
// nothing written.
#include "SceneFixture.h"

#include <filesystem>
#include <fstream>

#include "../MetaBytes.h"
#include "../TestFiles.h"
#include "../TestRunProgram.h"
#include "../TestTempDir.h"
#include "Acting/StyleGuide.h"
#include "Animation/AnimOrChore.h"
#include "Animation/Animation.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/Chore.h"
#include "Animation/KeyframedValue.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgConstants.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgNodeJump.h"
#include "DialogGraph/DlgSystemSettings.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LocalizeInfo.h"
#include "Render/D3DMesh.h"
#include "Scene/LightInstance.h"

namespace fs = std::filesystem;

namespace {

class ContentTextTools : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The readers know a key's or a resource's type only once it is described.
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        MetaClassDescription_Typed<LightType>::GetMetaClassDescription();
        MetaClassDescription_Typed<Set<String>>::GetMetaClassDescription();
        MetaClassDescription_Typed<Handle<D3DMesh>>::GetMetaClassDescription();
        mDir = QVTestTempDir("content-text");
        fs::remove_all(mDir);
        fs::create_directories(mDir / "out");
    }
    void TearDown() override {
        fs::remove_all(mDir);
        SceneFixture::TearDown();
    }
    // Runs the tool on the text; its exit code, its messages in mMessages.
    int Run(const char* tool, const std::string& text, std::vector<std::string> args = {"@in", "@out"}) {
        std::ofstream(mDir / "in.txt") << text;
        for (std::string& a : args) {
            if (a == "@in") a = (mDir / "in.txt").string();
            else if (a.rfind("@out", 0) == 0) a = (mDir / "out").string() + a.substr(4);
        }
        const int code = RunProgram(tool, args, mDir / "log.txt");
        mMessages = ReadTestFile(mDir / "log.txt");
        return code;
    }
    std::string Out(const char* name) const { return ReadTestFile(mDir / "out" / name); }
    size_t Written() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(mDir / "out")) ++n;
        return n;
    }
    // Each bad text refused with its line named, nothing written.
    void ExpectRefused(const char* tool, const std::vector<std::pair<std::string, std::string>>& cases,
                       std::vector<std::string> args = {"@in", "@out"}) {
        for (const auto& [text, message] : cases) {
            SCOPED_TRACE(text);
            EXPECT_EQ(Run(tool, text, args), 1);
            EXPECT_NE(mMessages.find(std::string("in.txt:") + message), std::string::npos) << mMessages;
            EXPECT_EQ(Written(), 0u);
        }
    }

    fs::path mDir;
    std::string mMessages;
};

}  // namespace

TEST_F(ContentTextTools, TheSceneToolWritesTheSetsAndTheScene) {
    ASSERT_EQ(Run("qvscene", "set module_light.prop\n"
                             "set lamp.prop   # a class\n"
                             "  parent module_light.prop\n"
                             "  key \"Light Type\" LightType \"Point Light\"\n"
                             "  key \"Light Color\" Color 1 0.5 0.25 1\n"
                             "  key \"Light Groups\" Set<String> default stage\n"
                             "  key \"D3D Mesh\" Handle<D3DMesh> lamp.d3dmesh\n"
                             "  key Count int 3\n"
                             "scene room.scene Room\n"
                             "agent Lamp lamp.prop\n"
                             "  pos 1 2 3\n"
                             "  axis 0 1 0 90\n"
                             "agent Bulb lamp.prop\n"
                             "  parent Lamp top\n"
                             "  hidden\n"
                             "  key Glow float 0.5\n"),
              0)
        << mMessages;
    EXPECT_EQ(Written(), 3u);

    PropertySet lamp;
    ASSERT_TRUE(ReadMetaBytes(Out("lamp.prop"), "lamp.prop", lamp));
    ASSERT_EQ(lamp.GetParentList().size(), 1u);
    EXPECT_EQ(lamp.GetParentList()[0].GetObjectName(), String("module_light.prop"));
    LightType type;
    ASSERT_TRUE(lamp.GetKeyValue(Symbol("Light Type"), type, PropertySet::eSearchLocal));
    EXPECT_EQ(type.mLightType, int(LightType::ePointLight));
    Color color;
    ASSERT_TRUE(lamp.GetKeyValue(Symbol("Light Color"), color, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(color.g, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0.25f);
    Set<String> groups;
    ASSERT_TRUE(lamp.GetKeyValue(Symbol("Light Groups"), groups, PropertySet::eSearchLocal));
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_TRUE(groups.count(String("stage")));
    Handle<D3DMesh> mesh;
    ASSERT_TRUE(lamp.GetKeyValue(Symbol("D3D Mesh"), mesh, PropertySet::eSearchLocal));
    EXPECT_EQ(mesh.GetObjectName(), String("lamp.d3dmesh"));
    int count = 0;
    ASSERT_TRUE(lamp.GetKeyValue(Symbol("Count"), count, PropertySet::eSearchLocal));
    EXPECT_EQ(count, 3);
    PropertySet module;
    ASSERT_TRUE(ReadMetaBytes(Out("module_light.prop"), "module_light.prop", module));

    Scene room;
    ASSERT_TRUE(ReadMetaBytes(Out("room.scene"), "room.scene", room));
    EXPECT_EQ(room.GetName(), String("Room"));
    Scene::AgentInfo* first = room.FindAgentInfo(Symbol("Lamp"));
    Scene::AgentInfo* bulb = room.FindAgentInfo(Symbol("Bulb"));
    ASSERT_TRUE(first && bulb);
    Vector3 pos;
    Quaternion rot;
    ASSERT_TRUE(first->mAgentSceneProps.GetKeyValue(Scene::kSceneStartPosKey, pos, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(pos.y, 2.0f);
    EXPECT_FLOAT_EQ(pos.z, 3.0f);
    ASSERT_TRUE(first->mAgentSceneProps.GetKeyValue(Scene::kSceneStartRotKey, rot, PropertySet::eSearchLocal));
    EXPECT_NEAR(rot.y, std::sqrt(0.5f), 1e-5f) << "a quarter turn about the up axis";
    EXPECT_NEAR(rot.w, std::sqrt(0.5f), 1e-5f);
    bool attached = false, visible = true;
    String to;
    Symbol node;
    float glow = 0;
    EXPECT_TRUE(bulb->mAgentSceneProps.GetKeyValue(Scene::kSceneAttachedKey, attached, PropertySet::eSearchLocal) && attached);
    EXPECT_TRUE(bulb->mAgentSceneProps.GetKeyValue(Scene::kSceneAttachedAgentKey, to, PropertySet::eSearchLocal));
    EXPECT_EQ(to, String("Lamp"));
    EXPECT_TRUE(bulb->mAgentSceneProps.GetKeyValue(Scene::kSceneAttachedNodeKey, node, PropertySet::eSearchLocal));
    EXPECT_EQ(node, Symbol("top"));
    EXPECT_TRUE(bulb->mAgentSceneProps.GetKeyValue(Scene::kSceneStartVisibilityKey, visible, PropertySet::eSearchLocal));
    EXPECT_FALSE(visible);
    EXPECT_TRUE(bulb->mAgentSceneProps.GetKeyValue(Symbol("Glow"), glow, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(glow, 0.5f);
}

TEST_F(ContentTextTools, TheSceneToolRefusesBadTextNamingTheLine) {
    ExpectRefused("qvscene", {
                                 {"set a.prop\n  key Speed float fast\n", "2: key Speed: \"fast\" is not a float"},
                                 {"set a.prop\n  key Speed Velocity 3\n", "2: key Speed: unknown type \"Velocity\""},
                                 {"set a.prop\nset a.prop\n", "2: the set a.prop is described twice"},
                                 {"set a\n", "1: set FILE.prop expected"},
                                 {"agent Box box.prop\n", "1: an agent before the scene statement"},
                                 {"scene s.scene S\nagent Box box.prop\n  pos 1 2\n", "3: pos X Y Z expected"},
                                 {"scene s.scene S\nagent Box box.prop\n  axis 0 0 0 90\n", "3: the axis has no length"},
                                 {"scene s.scene S\nagent Box box.prop\n  spin 1\n", "3: \"spin\" is not a statement of an agent"},
                                 {"key A int 1\n", "1: a key outside a set or agent"},
                                 {"set a.prop\n  key \"A int 1\n", "2: a quote is not closed"},
                             });
}

TEST_F(ContentTextTools, TheChoreToolWritesRolesResourcesBlocksAndCurves) {
    ASSERT_EQ(Run("qvchore", "chore wave.chore\n"
                             "  agent Hero\n"
                             "    nomover\n"
                             "    resource wave.anm\n"
                             "      block 0 1.5 loop\n"
                             "      block 2 3 scale 2\n"
                             "      priority 5\n"
                             "      contribution 0 0 1 1\n"
                             "  agent Guide\n"
                             "    attach Hero top\n"
                             "    resource 1.langres\n"
                             "      length 1.25\n"
                             "      block 0 1.25\n"
                             "      disabled\n"
                             "chore short.chore 0.5\n"
                             "  agent Hero\n"
                             "    resource music.wav\n"
                             "      music\n"),
              0)
        << mMessages;
    EXPECT_EQ(Written(), 2u);
    Chore wave;
    ASSERT_TRUE(ReadMetaBytes(Out("wave.chore"), "wave.chore", wave)) << ::testing::PrintToString(mLog);
    EXPECT_FLOAT_EQ(wave.mLength, 3.0f) << "without a length: the end of the last block";
    ASSERT_EQ(wave.mNumAgents, 2);
    ASSERT_EQ(wave.mNumResources, 2);
    ChoreAgent* hero = wave.GetAgent(0);
    ChoreAgent* guide = wave.GetAgent(1);
    EXPECT_EQ(hero->GetAgentName(), String("Hero"));
    EXPECT_TRUE(hero->mFlags.mFlags & ChoreAgent::eNoMover);
    ASSERT_EQ(guide->GetNumResources(), 1);
    EXPECT_EQ(guide->GetResourceID(0), 1);
    EXPECT_TRUE(guide->mAttachment.mbDoAttach);
    EXPECT_EQ(guide->mAttachment.mAttachToNode, String("top"));
    ChoreResource* anim = wave.GetResource(0);
    EXPECT_EQ(anim->mResName, String("wave.anm"));
    EXPECT_FLOAT_EQ(anim->mResLength, 3.0f) << "a resource without a length lasts the chore";
    EXPECT_EQ(anim->mPriority, 5);
    ASSERT_EQ(anim->mBlocks.GetSize(), 2);
    EXPECT_TRUE(anim->mBlocks[0].mbLoopingBlock);
    EXPECT_FLOAT_EQ(anim->mBlocks[1].mScale, 2.0f);
    AnimationValueInterfaceBase* weight = anim->GetControlAnimation().FindAnimatedValue(Symbol("contribution"), nullptr, 0, false);
    ASSERT_NE(weight, nullptr);
    EXPECT_FLOAT_EQ(weight->GetComputedValue<float>(0.5f), 0.5f) << "straight between the keys";
    ChoreResource* line = wave.GetResource(1);
    EXPECT_FLOAT_EQ(line->mResLength, 1.25f);
    EXPECT_FALSE(line->mbEnabled);
    Chore shortOne;
    ASSERT_TRUE(ReadMetaBytes(Out("short.chore"), "short.chore", shortOne));
    EXPECT_FLOAT_EQ(shortOne.mLength, 0.5f);
    EXPECT_TRUE(shortOne.GetResource(0)->mFlags.mFlags & ChoreResource::eMusic);
}

// A PCM WAV file of the given seconds of silence, laid out by hand: RIFF,
// a 16-byte "fmt " (mono, 16 bits), an odd chunk the reader must step over,
// and "data".
static void WriteWav(const fs::path& path, int rate, double seconds) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint32_t bytes = uint32_t(rate * seconds) * 2;
    std::string fmt = u16(1) + u16(1) + u32(uint32_t(rate)) + u32(uint32_t(rate) * 2) + u16(2) + u16(16);
    std::string body = "WAVE" + std::string("fmt ") + u32(16) + fmt + "LIST" + u32(3) + "abc" + std::string(1, '\0') +
                       "data" + u32(bytes) + std::string(bytes, '\0');
    std::ofstream(path, std::ios::binary) << "RIFF" << u32(uint32_t(body.size())) << body;
}

TEST_F(ContentTextTools, TheChoreToolTimesLinesByTheLongestOfTheirVoices) {
    fs::create_directories(mDir / "voices");
    WriteWav(mDir / "voices" / "hi_en.wav", 16000, 1.5);
    WriteWav(mDir / "voices" / "hi_de.wav", 22050, 2.0);
    WriteWav(mDir / "voices" / "bye_en.wav", 16000, 0.75);
    ASSERT_EQ(Run("qvchore", "chore talk.chore\n"
                             "  agent Hero\n"
                             "    resource 1.langres\n"
                             "      voice hi_en hi_de\n"
                             "  agent Guide\n"
                             "    resource 2.langres\n"
                             "      voice bye_en\n",
                  {"@in", "@out", "--voices", (mDir / "voices").string()}),
              0)
        << mMessages;
    Chore talk;
    ASSERT_TRUE(ReadMetaBytes(Out("talk.chore"), "talk.chore", talk));
    ASSERT_EQ(talk.mNumResources, 2);
    const ChoreResource::Block& hi = talk.GetResource(0)->mBlocks[0];
    const ChoreResource::Block& bye = talk.GetResource(1)->mBlocks[0];
    EXPECT_FLOAT_EQ(hi.mStartTime, 0.0f);
    EXPECT_NEAR(hi.mEndTime, 2.0f, 1e-4) << "the longer language's voice";
    EXPECT_NEAR(bye.mStartTime, 2.0f, 1e-4) << "the next line follows the one before";
    EXPECT_NEAR(bye.mEndTime, 2.75f, 1e-4);
    EXPECT_NEAR(talk.mLength, 2.75f, 1e-4) << "the chore lasts to the end of its last line";
}

// The seconds of a PCM WAV file, read from its layout: the "data" chunk over
// the "fmt " byte rate; -1 when it is no such file.
static double WavSecondsOf(const fs::path& path) {
    const std::string b = ReadTestFile(path);
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    if (b.size() < 12 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) return -1;
    uint32_t rate = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(at + 4);
        if (!b.compare(at, 4, "fmt ") && at + 20 <= b.size()) rate = u32(at + 16);
        if (!b.compare(at, 4, "data")) return rate ? double(size) / rate : -1;
        at += 8 + size + (size & 1);
    }
    return -1;
}

// The demo's spoken lines: each line's stretch of its chore lasts as long as
// the longer of its two voices, so the chore ends no voice early.
TEST_F(ContentTextTools, TheDemosLinesLastAsLongAsTheirLongerVoice) {
    const fs::path pack = fs::path(QV_SOURCE_DIR) / "demo" / "Pack";
    const fs::path voices = fs::path(QV_BINARY_DIR) / "demo-content";
    const struct { const char* chore; const char* voice; } lines[] = {
        {"demo_line.chore", "demo_line"},         {"demo_dlg_greet.chore", "demo_line"},
        {"demo_dlg_bye.chore", "demo_bye"},       {"demo_dlg_ask.chore", "demo_ask"},
        {"demo_dlg_leave.chore", "demo_leave"},   {"demo_crate_line.chore", "demo_crate"},
        {"demo_talk_greet.chore", "demo_elder"},  {"demo_talk_ask.chore", "demo_where"},
        {"demo_talk_answer.chore", "demo_stage"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.chore);
        const double en = WavSecondsOf(voices / (std::string(line.voice) + "_en.wav")),
                     de = WavSecondsOf(voices / (std::string(line.voice) + "_de.wav"));
        ASSERT_GT(en, 0.5);
        ASSERT_GT(de, 0.5);
        Chore chore;
        ASSERT_TRUE(ReadMetaBytes(ReadTestFile(pack / line.chore), line.chore, chore));
        ASSERT_EQ(chore.mNumResources, 1);
        ASSERT_EQ(chore.GetResource(0)->mBlocks.GetSize(), 1);
        const ChoreResource::Block& b = chore.GetResource(0)->mBlocks[0];
        EXPECT_NEAR(b.mEndTime - b.mStartTime, std::max(en, de), 1e-3);
        EXPECT_GE(chore.mLength + 1e-4, b.mEndTime);
    }
}

TEST_F(ContentTextTools, TheChoreToolRefusesBadTextNamingTheLine) {
    ExpectRefused("qvchore", {
                                 {"agent Hero\n", "1: \"agent\" before any chore statement"},
                                 {"chore a.chore\n  resource x.anm\n", "2: a resource before any agent of the chore"},
                                 {"chore a.chore\n  agent Hero\n    resource x.anm\n      block 2 1\n",
                                  "4: block START END [loop] [scale S] expected, START <= END"},
                                 {"chore a.chore\n  agent Hero\n    resource x.anm\n      contribution 1 0 0 1\n",
                                  "4: contribution T V [T V...] expected, times in order"},
                                 {"chore a.chore\n  agent Hero\n    resource x.anm\n      priority high\n",
                                  "4: priority N expected"},
                                 {"chore a.chore -1\n", "1: chore FILE.chore [LENGTH] expected"},
                                 {"chore a.chore\n  agent Hero\n    jump\n", "3: \"jump\" is not a statement of a role"},
                                 {"chore a.chore\n  agent Hero\n    resource 1.langres\n      voice hi\n",
                                  "4: a voice stretch needs --voices DIR"},
                             });
    fs::create_directories(mDir / "voices");
    std::ofstream(mDir / "voices" / "odd.wav") << "RIFF\x04\0\0\0WAVE";
    WriteWav(mDir / "voices" / "none.wav", 16000, 0.0);
    ExpectRefused("qvchore",
                  {
                      {"chore a.chore\n  agent Hero\n    resource 1.langres\n      voice gone\n",
                       "4: cannot read the voice \"" + (mDir / "voices" / "gone.wav").string() + "\" as a PCM WAV file"},
                      {"chore a.chore\n  agent Hero\n    resource 1.langres\n      voice odd\n",
                       "4: cannot read the voice \"" + (mDir / "voices" / "odd.wav").string() + "\" as a PCM WAV file"},
                      {"chore a.chore\n  agent Hero\n    resource 1.langres\n      voice none\n",
                       "4: the voices are silent"},
                      {"chore a.chore\n  agent Hero\n    resource 1.langres\n      voice\n", "4: voice NAME... expected"},
                  },
                  {"@in", "@out", "--voices", (mDir / "voices").string()});
}

TEST_F(ContentTextTools, TheDialogToolWritesNodesChainsChoicesAndJumps) {
    DialogGraph_RegisterTypes();
    DialogGraph_RegisterClasses();
    Rules_RegisterTypes();
    ASSERT_EQ(Run("qvdlog", "dlog talk.dlog\n"
                            "folder main\n"
                            "start begin\n"
                            "exchange hello chore hello.chore\n"
                            "  line 7\n"
                            "  line 8\n"
                            "    say english HERO \"Hello there.\"\n"
                            "    say german HERO \"Hallo.\"\n"
                            "choices pick\n"
                            "wait hold\n"
                            "  if input\n"
                            "  if logic Chapter float 2\n"
                            "choice again of pick \"Once more\"\n"
                            "  if time 2\n"
                            "script say \"print('hi')\" blocking\n"
                            "logic bump\n"
                            "  add Visits int 1\n"
                            "jump back begin return\n"
                            "choice out of pick\n"
                            "exit done\n"),
              0)
        << mMessages;
    EXPECT_EQ(Written(), 2u) << "the dialog and the dialog system's settings";
    EXPECT_TRUE(fs::exists(mDir / "out" / DlgSystemSettings::msSysFilename));
    Dlg dlg;
    ASSERT_TRUE(ReadMetaBytes(Out("talk.dlog"), "talk.dlog", dlg));
    EXPECT_EQ(dlg.GetNumNodes(), 8);
    auto* hello = dynamic_cast<DlgNodeExchange*>(dlg.FindNode(Symbol("hello")));
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->mhChore.GetObjectName(), String("hello.chore"));
    ASSERT_EQ(hello->mEntries.GetSize(), 2);
    EXPECT_EQ(hello->GetLineCollection()->mLines[2].mLangResProxy.mID, 8ul);
    // The line's texts in the dialog's own database, one per language.
    const LanguageRes* said = dlg.mLangDB.mLanguageResources.ValueAtKey(8ul);
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(dlg.mLangDB.mLanguageResources.ValueAtKey(7ul), nullptr) << "a line that says nothing adds none";
    ASSERT_EQ(said->mLocalData.GetSize(), 2);
    EXPECT_EQ(said->mLocalData[0].mText, String("Hello there."));
    EXPECT_EQ(said->mLocalData[0].mPrefix, String("HERO"));
    EXPECT_EQ(said->mLocalData[0].mLocalInfo.GetLanguage(), LocalizeInfo::EnumerateLanguage("english"));
    EXPECT_EQ(said->mLocalData[1].mText, String("Hallo."));
    EXPECT_EQ(said->mLocalData[1].mLocalInfo.GetLanguage(), LocalizeInfo::EnumerateLanguage("german"));
    DlgNode* begin = dlg.FindNode(Symbol("begin"));
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->mNext.GetID(), hello->GetID()) << "the chain links the nodes in order";
    auto* pick = dynamic_cast<DlgNodeChoices*>(dlg.FindNode(Symbol("pick")));
    ASSERT_NE(pick, nullptr);
    ASSERT_EQ(pick->mChoices.GetChildren().size(), 2u);
    auto* again = dynamic_cast<DlgChoice*>(pick->mChoices.GetChildren()[0]);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetConditions().size(), 1u);
    auto* time = dynamic_cast<DlgConditionTime*>(again->GetConditions()[0]);
    ASSERT_NE(time, nullptr);
    EXPECT_FLOAT_EQ(time->mSeconds, 2.0f);
    String display;
    ASSERT_TRUE(again->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
                    ->GetKeyValue(Symbol(DlgConstants::strPropertyKeyDisplay), display, PropertySet::eSearchLocal));
    EXPECT_EQ(display, String("Once more"));
    auto* say = dynamic_cast<DlgNodeScript*>(dlg.FindNode(Symbol("say")));
    ASSERT_NE(say, nullptr);
    EXPECT_EQ(again->mLink.GetID(), say->GetID()) << "a choice leads to the chain after it";
    EXPECT_TRUE(say->mbBlocking);
    EXPECT_EQ(say->mScriptText, String("print('hi')"));
    auto* back = dynamic_cast<DlgNodeJump*>(dlg.FindNode(Symbol("back")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mJumpToLink.GetID(), begin->GetID());
    EXPECT_EQ(back->mJumpBehavior, int(DlgNodeJump::eJumpExecuteAndReturn));
    auto* hold = dynamic_cast<DlgNodeWait*>(dlg.FindNode(Symbol("hold")));
    ASSERT_NE(hold, nullptr);
    ASSERT_EQ(hold->GetConditions().size(), 2u);
    auto* rule = dynamic_cast<DlgConditionRule*>(hold->GetConditions()[1]);
    ASSERT_NE(rule, nullptr);
    const Rule* holds = static_cast<const Rule*>(rule->mRule.Get());
    ASSERT_NE(holds, nullptr);
    ASSERT_EQ(holds->mConditions.mItems.count(LogicGroup::msGameLogicName), 1u);
    float chapter = 0;
    EXPECT_TRUE(holds->mConditions.mItems.find(LogicGroup::msGameLogicName)
                    ->second.GetKeyValue(Symbol("Chapter"), chapter, PropertySet::eSearchLocal));
    EXPECT_FLOAT_EQ(chapter, 2.0f);
    auto* bump = dynamic_cast<DlgNodeLogic*>(dlg.FindNode(Symbol("bump")));
    ASSERT_NE(bump, nullptr);
    const Rule* action = static_cast<const Rule*>(bump->mRule.Get());
    ASSERT_NE(action, nullptr);
    const LogicGroup::LogicItem& item = action->mActions.mItems.find(LogicGroup::msGameLogicName)->second;
    int visits = 0;
    EXPECT_TRUE(item.GetKeyValue(Symbol("Visits"), visits, PropertySet::eSearchLocal));
    EXPECT_EQ(visits, 1);
    EXPECT_EQ(item.mKeyActionList.find(Symbol("Visits"))->second, int(LogicGroup::eAdd));
}

TEST_F(ContentTextTools, TheDialogToolRefusesBadTextNamingTheLine) {
    DialogGraph_RegisterTypes();
    DialogGraph_RegisterClasses();
    ExpectRefused("qvdlog", {
                                {"folder f\n", "1: the dlog statement comes first"},
                                {"dlog a.dlog\nstart s\n", "2: a node outside a chain: begin one with folder or choice"},
                                {"dlog a.dlog\nfolder f\nstart s\nexit e\nstart t\n",
                                 "5: a node outside a chain: begin one with folder or choice"},
                                {"dlog a.dlog\nfolder f\nstart s\nstart s\n", "4: the id s names two nodes"},
                                {"dlog a.dlog\nfolder f\nstart s\njump j nowhere\n", "4: the jump's target nowhere is no node"},
                                {"dlog a.dlog\nfolder f\nstart s\nchoice c of menu\n", "4: no choices node menu above"},
                                {"dlog a.dlog\nfolder f\nstart s\n  line 3\n", "4: a line outside an exchange"},
                                {"dlog a.dlog\nfolder f\nwait w\n  if soon\n",
                                 "4: if input, if time SECONDS or if logic KEY TYPE VALUE expected"},
                                {"dlog a.dlog\nfolder f\nwait w\n  if logic Chapter float two\n",
                                 "4: if logic Chapter: \"two\" is not a float"},
                                {"dlog a.dlog\nfolder f\nstart s\n  set Chapter float 2\n", "4: \"set\" outside a logic node"},
                                {"dlog a.dlog\nfolder f\ndance d\n", "3: unknown statement \"dance\""},
                                {"dlog a.dlog\nfolder f\nexchange x\n  say english A B\n", "4: a say outside a line"},
                                {"dlog a.dlog\nfolder f\nexchange x\n  line 3\n  say klingon A B\n",
                                 "5: say LANGUAGE PREFIX TEXT expected, LANGUAGE one of the fifteen names"},
                                {"dlog a.dlog\nfolder f\nexchange x\n  line 3\n  say english A\n",
                                 "5: say LANGUAGE PREFIX TEXT expected, LANGUAGE one of the fifteen names"},
                                {"dlog a.dlog\nfolder f\nexchange x\n  line 3\n  say english A B\n  say english A C\n",
                                 "6: line 3 says english twice"},
                            });
}

TEST_F(ContentTextTools, TheStyleToolWritesClassesMoodsAndPalettes) {
    ASSERT_EQ(Run("qvstyle", "class talking default\n"
                             "  alias speaking\n"
                             "  idle wave.anm\n"
                             "  idle-transition 0.4\n"
                             "  palette hands\n"
                             "    between 1 3\n"
                             "    action wave.anm\n"
                             "    action point.anm\n"
                             "class calm\n"
                             "  mood sleepy\n"
                             "    idle yawn.chore\n",
                  {"@in", "@out/hero.style"}),
              0)
        << mMessages;
    StyleGuide guide;
    ASSERT_TRUE(ReadMetaBytes(Out("hero.style"), "hero.style", guide));
    ASSERT_EQ(guide.mPaletteClassPtrs.size(), 2u);
    ActingPaletteClass* talking = guide.mPaletteClassPtrs[0].get();
    EXPECT_EQ(talking->mName, String("talking"));
    ASSERT_EQ(talking->mAlternateNames.GetSize(), 1);
    ActingPaletteGroup* mood = talking->GetDefaultActingPaletteGroup();
    ASSERT_NE(mood, nullptr);
    EXPECT_FLOAT_EQ(mood->mIdleTransitionTimeOverride, 0.4f);
    ASSERT_EQ(talking->mPalettePtrs.size(), 1u);
    EXPECT_EQ(talking->mPalettePtrs[0]->mResourcePtrs.size(), 2u);
    EXPECT_FLOAT_EQ(talking->mPalettePtrs[0]->mTimeBetweenActions.max, 3.0f);
    EXPECT_EQ(guide.GetDefaultPaletteClass(), talking);
    ActingPaletteClass* calm = guide.mPaletteClassPtrs[1].get();
    EXPECT_EQ(calm->mPaletteGroupPtrs.size(), 2u) << "its default mood and sleepy";
}

TEST_F(ContentTextTools, TheStyleToolRefusesBadTextNamingTheLine) {
    ExpectRefused("qvstyle",
                  {
                      {"idle wave.anm\n", "1: \"idle\" before any class"},
                      {"class a default\nclass b default\n", "2: a second default class"},
                      {"class a\n  action x.anm\n", "2: \"action\" outside a palette"},
                      {"class a\n  palette p\n    between 3 1\n", "3: between MIN MAX expected, MIN <= MAX"},
                      {"class a\n  idle picture.png\n", "2: \"picture.png\" is neither an animation nor a chore"},
                  },
                  {"@in", "@out/x.style"});
}
