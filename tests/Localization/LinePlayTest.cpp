// A classic line played by a chore on a scene agent: the chore's resource
// "<id>.langres" resolves in the game database, the line's controller gets
// the subtitle (whose create and destroy callbacks reach a script), the
// lip-sync animation and the voice of the database's language; switching the
// game database plays the other language's voice.
#include "Scene/SceneFixture.h"

#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/ChoreInst.h"
#include <map>

#include "Audio/Sound.h"
#include "Foundation/Periodic.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/Subtitle.h"
#include "Scene/Agent.h"

namespace {

using PC = PlaybackController;
constexpr float kFrame = 1.0f / 30.0f;

class LinePlay : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Localization_RegisterTypes();
        mPrefs = GameEngine::GetPreferences();
        GameEngine::GetPreferences() = Handle<PropertySet>(&mPrefsSet, "line_prefs.prop", false);
        mAnim = mpCache->AddCachedObject("line.anm", new Animation(),
                                         MetaClassDescription_Typed<Animation>::GetMetaClassDescription());
        for (const char* voice : {"line_en.wav", "line_de.wav"})
            mVoices[voice] = mpCache->AddCachedObject(voice, new SoundData(),
                                                      MetaClassDescription_Typed<SoundData>::GetMetaClassDescription());
        for (const auto& [lang, voice, text] : {std::tuple{"english", "line_en.wav", "Hello there."},
                                                std::tuple{"german", "line_de.wav", "Hallo."}}) {
            LanguageDatabase db;
            LanguageResource* r = db.AddResource(1);
            r->SetText(text);
            r->mPrefix = "GUIDE";
            r->SetVoiceData(Handle<SoundData>(voice));
            r->SetAnimation(Handle<Animation>("line.anm"));
            ASSERT_TRUE(Save(db, String(lang) + ".langdb"));
        }
        ASSERT_TRUE(mAnim && mVoices["line_en.wav"] && mVoices["line_de.wav"]);
        Handle<PropertySet> cls = ClassSet("actor_class.prop", {});
        Scene* written = NewScene("room.scene");
        written->AddAgent("guide", cls);
        ASSERT_TRUE(Save(*written, "room.scene"));
        Scene* scene = Handle<Scene>(String("room.scene")).GetObject();
        ASSERT_NE(scene, nullptr);
        scene->CreateAgentFromAgentInfo(scene->FindAgentInfo(Symbol("guide")));
        Run("subs = {} "
            "function OnSubCreate(id) subs[#subs + 1] = 'create ' .. SubtitleGetText(id) .. ' by ' .. SubtitleGetPrefix(id) end "
            "function OnSubDestroy(id) subs[#subs + 1] = 'destroy' end");
        Subtitle::GetSubCreateCallback().AddCallback(String("OnSubCreate"));
        Subtitle::GetSubDestroyCallback().AddCallback(String("OnSubDestroy"));
    }
    void TearDown() override {
        PC::TerminateAll();
        Subtitle::GetSubCreateCallback().Clear();
        Subtitle::GetSubDestroyCallback().Clear();
        LanguageDatabase::Shutdown();
        SceneFixture::TearDown();
        PC::GarbageCollect();
        mChores.clear();
        GameEngine::GetPreferences() = mPrefs;
    }
    static void Frame() {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        ChoreInst::UpdateChoreInstances();
        Periodic::CallPeriodics();
    }
    // Plays the line chore until it completes; the voice that played, "" for none.
    std::string PlayLine() {
        mChores.push_back(std::make_unique<Chore>());
        Chore* c = mChores.back().get();
        c->mName = "line.chore";
        c->mLength = 1.0f;
        c->AddAgent("guide")->mResources.Push_Back(0);
        c->AddResource("1.langres")->mResLength = 1.0f;
        PC::GarbageCollect();   // the previous line's controllers let go of their locks
        const int locks = mAnim->mLockCount;
        std::map<std::string, int> voiceLocks;
        for (auto& [name, info] : mVoices) voiceLocks[name] = info->mLockCount;
        Ptr<PC> controller = new PC();
        Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
        if (!inst) return "no instance";
        controller->Play();
        Frame();
        // A sound holds its voice locked; the lip-sync animation is locked by the line's controller.
        std::string voice;
        for (auto& [name, info] : mVoices)
            if (info->mLockCount > voiceLocks[name]) voice = name;
        EXPECT_GT(mAnim->mLockCount, locks);
        for (int i = 0; i < 60 && !(controller->mFlags & PC::eCompleted); ++i) Frame();
        EXPECT_TRUE(controller->mFlags & PC::eCompleted);
        return voice;
    }
    std::string Subs() { return Run("return table.concat(subs, '; ')"); }

    PropertySet mPrefsSet;
    Handle<PropertySet> mPrefs;
    HandleObjectInfo* mAnim = nullptr;
    std::map<std::string, HandleObjectInfo*> mVoices;
    std::vector<std::unique_ptr<Chore>> mChores;
};

TEST_F(LinePlay, TheLinePlaysWithSubtitleLipSyncAndVoiceInTheGameLanguage) {
    LanguageDatabase::SetGameLangDB("english.langdb");
    EXPECT_EQ(PlayLine(), "line_en.wav");
    EXPECT_EQ(Subs(), "create Hello there. by GUIDE; destroy");
    Run("subs = {}");
    LanguageDatabase::SetGameLangDB("german.langdb");
    EXPECT_EQ(LanguageDB::GetGameLanguage(), "german");
    EXPECT_EQ(PlayLine(), "line_de.wav");
    EXPECT_EQ(Subs(), "create Hallo. by GUIDE; destroy");
}

}  // namespace
