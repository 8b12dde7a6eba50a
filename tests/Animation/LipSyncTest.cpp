// Lip sync: phoneme keys and their text, ".ptable" files from the test writer,
// the per-agent driver's fades and priorities, and packed phoneme streams
// from the test encoder.
#include "Scene/SceneFixture.h"

#include "BitWriter.h"
#include "ChoreWriter.h"
#include "DeltaEncoder.h"
#include "Animation/CompressedPhonemeKeys.h"
#include "Animation/LipSync.h"
#include "Animation/PhonemeTable.h"
#include "Animation/SingleValue.h"
#include "Foundation/Metrics.h"

namespace {

using PC = PlaybackController;

// ---- Test-only ".ptable" writer: the two members in their stream form.
struct PtableEntry { std::string phoneme, anim, chore; int priority; };
inline std::string PtableBytes(const std::string& name, const std::vector<PtableEntry>& entries, int count = -1) {
    FileMemory file;
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        s.AddVersionInfo(MetaClassDescription_Typed<PhonemeTable>::GetMetaClassDescription());
        chore::MemberS(s, name);
        if (s.HasBlocking()) s.BeginBlock();
        int n = count >= 0 ? count : (int)entries.size();
        s.serialize_int(n);
        s.AddVersionInfo(MetaClassDescription_Typed<PhonemeTable::PhonemeEntry>::GetMetaClassDescription());
        s.AddVersionInfo(MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription());
        for (const PtableEntry& e : entries) {
            Symbol key(e.phoneme.c_str());
            s.serialize_Symbol(key);
            // "mAnimation": the two handles, each its resource name.
            if (s.HasBlocking()) s.BeginBlock();
            for (const std::string& handle : {e.anim, e.chore}) {
                if (s.HasBlocking()) s.BeginBlock();
                String name(handle.c_str());
                s.serialize_String(name);
                if (s.HasBlocking()) s.EndBlock();
            }
            if (s.HasBlocking()) s.EndBlock();
            chore::Member<int>(s, e.priority);
        }
        if (s.HasBlocking()) s.EndBlock();
        s.Close();
    }
    file.Seek(0, eSeek_Begin);
    std::string bytes((size_t)file.FileSize(), '\0');
    file.Read(bytes.data(), (int)bytes.size());
    return bytes;
}

class LipSyncTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        Handle<PropertySet> cls = ClassSet("talker_class.prop", {});
        Scene* written = NewScene("room.scene");
        written->AddAgent("hero", cls);
        ASSERT_TRUE(Save(*written, "room.scene"));
        Scene* scene = Handle<Scene>(String("room.scene")).GetObject();
        ASSERT_NE(scene, nullptr);
        Scene::AgentInfo* info = scene->FindAgentInfo(Symbol("hero"));
        scene->CreateAgentFromAgentInfo(info);
        mHero = info->mpAgent;
        for (const char* a : {"aa.anm", "ee.anm"}) {
            auto* anim = new Animation();
            anim->mLength = 0.5f;
            auto* v = new SingleValue<float>();
            v->mName = Symbol("jaw");
            v->mFlags = 3u << 24;
            anim->AddAnimatedValue(v);
            mpCache->AddCachedObject(String(a), anim);
        }
        mFiles.mFiles["mouth.ptable"] =
            PtableBytes("mouth.ptable", {{"AA", "aa.anm", "", 3}, {"EE", "ee.anm", "", 20}, {"XX", "", "", 0}});
        mSavedFrameTime = Metrics::mFrameTime;
    }
    void TearDown() override {
        Metrics::mFrameTime = mSavedFrameTime;
        if (mLipSync) mHero->GetNode()->DestroyObjData<LipSync>(Symbol::EmptySymbol);
        PC::TerminateAll();
        mHero = nullptr;
        SceneFixture::TearDown();
        PC::GarbageCollect();
    }
    LipSync* MakeLipSync() {
        mLipSync = new LipSync();
        mLipSync->SetAgent(mHero);
        mHero->GetNode()->AddObjData(mLipSync, Symbol::EmptySymbol);
        mLipSync->SetPhonemeTable(Handle<PhonemeTable>(String("mouth.ptable")));
        return mLipSync;
    }
    static PhonemeKey Key(const char* phoneme, float fi, float h, float fo, float target = 1.0f) {
        PhonemeKey k;
        k.mPhoneme = Symbol(phoneme);
        k.mFadeInTime = fi;
        k.mHoldTime = h;
        k.mFadeOutTime = fo;
        k.mTargetContribution = target;
        return k;
    }
    static std::vector<LipSync::PhonemeEntry*> Active(LipSync* l) {
        std::vector<LipSync::PhonemeEntry*> out;
        for (LipSync::PhonemeEntry* e : l->GetCurrentTable()->mActiveEntries) out.push_back(e);
        return out;
    }

    Ptr<Agent> mHero;
    LipSync* mLipSync = nullptr;
    float mSavedFrameTime = 0.0f;
};

TEST_F(LipSyncTest, AgentsOfTheLipSyncModuleGetADriver) {
    PropertySet module;
    ASSERT_TRUE(Save(module, "module_lipsync.prop"));
    Scene* scene = NewScene("talk");
    scene->Initialize();
    Handle<PropertySet> talker = ClassSet("speaker_class.prop", {"module_lipsync.prop"});
    talker->SetKeyValue(LipSync::kPhonemeTableKey, Handle<PhonemeTable>(String("mouth.ptable")));
    Handle<PropertySet> mute = ClassSet("mute_class.prop", {});
    Agent* speaker = scene->CreateAgent("speaker", talker, Vector3(), Quaternion::kIdentity, false);
    Agent* silent = scene->CreateAgent("silent", mute, Vector3(), Quaternion::kIdentity, false);
    LipSync* l = speaker->GetNode()->GetObjData<LipSync>(Symbol::EmptySymbol, false);
    ASSERT_NE(l, nullptr);
    EXPECT_NE(l->GetCurrentTable(), nullptr);   // the present table took effect at once
    EXPECT_EQ(silent->GetNode()->GetObjData<LipSync>(Symbol::EmptySymbol, false), nullptr);
}

TEST_F(LipSyncTest, PhonemeKeysParseFromTextWithDefaults) {
    struct Case { const char* text; bool ok; const char* phoneme; float fi, h, fo, target; };
    for (const Case& k : {Case{"AA 0.1 0.2 0.3 0.4", true, "AA", 0.1f, 0.2f, 0.3f, 0.4f},
                          Case{"EE", true, "EE", 0, 0, 0, 1}, Case{"  MM 0.5", true, "MM", 0.5f, 0, 0, 1},
                          Case{"", false, "Neutral", 0, 0, 0, 1}, Case{"   ", false, "Neutral", 0, 0, 0, 1}}) {
        PhonemeKey key;
        EXPECT_EQ(PerformMeta_FromString(key, String(k.text)), k.ok) << k.text;
        EXPECT_EQ(key, Key(k.phoneme, k.fi, k.h, k.fo, k.target)) << k.text;
    }
    // A phoneme name far longer than any fixed buffer reads whole.
    const std::string longName(4000, 'x');
    PhonemeKey key;
    EXPECT_TRUE(PerformMeta_FromString(key, String((longName + " 1").c_str())));
    EXPECT_EQ(key.mPhoneme, Symbol(longName.c_str()));
    EXPECT_EQ(key.mFadeInTime, 1.0f);
    String text;
    EXPECT_FALSE(PerformMeta_ToString(&key, MetaClassDescription_Typed<PhonemeKey>::GetMetaClassDescription(), text));
}

TEST_F(LipSyncTest, TablesReadFromFilesKeepTheDefaultsTheyDoNotName) {
    Handle<PhonemeTable> table(String("mouth.ptable"));
    ASSERT_NE(table.GetObject(), nullptr) << ::testing::PrintToString(mLog);
    EXPECT_EQ(table->mName, "mouth.ptable");
    EXPECT_EQ(table->mAnimations.size(), 13u);   // twelve defaults and "XX"
    EXPECT_EQ(table->GetPhonemeName(Symbol("AA")), "aa.anm");
    EXPECT_EQ(table->GetPhonemePriority(Symbol("AA")), 3);
    EXPECT_EQ(table->GetPhonemePriority(Symbol("EE")), 10);   // clamped
    EXPECT_EQ(table->GetPhonemePriority(Symbol("ZZ")), 0);
    EXPECT_EQ(table->GetPhonemeLength(Symbol("AA")), 0.5f);
    EXPECT_TRUE(table->GetPhonemeName(Symbol("MM")).empty());
    Set<Symbol> phonemes;
    table->GetPhonemes(phonemes);
    EXPECT_EQ(phonemes, (Set<Symbol>{Symbol("AA"), Symbol("EE")}));

    mFiles.mFiles["bad.ptable"] = PtableBytes("bad.ptable", {{"AA", "aa.anm", "", 1}}, 0x7FFFFFF0);
    Handle<PhonemeTable> bad(String("bad.ptable"));
    EXPECT_EQ(bad.GetObject(), nullptr);
}

// A phoneme animation that is there but does not load (empty, or not an
// animation at all) plays as a phoneme without animation.
TEST_F(LipSyncTest, APhonemeAnimationThatFailsToLoadIsNotLoadedEverywhere) {
    for (const char* bytes : {"", "not an animation at all"}) {
        SCOPED_TRACE(bytes);
        const String name = String("broken") + String(std::to_string(std::strlen(bytes)).c_str()) + ".anm";
        mFiles.mFiles[name.c_str()] = bytes;
        const std::string ptable = "t" + std::string(name.c_str()) + ".ptable";
        mFiles.mFiles[ptable] = PtableBytes(ptable, {{"AA", name.c_str(), "", 3}, {"EE", "ee.anm", "", 4}});
        AnimOrChore ref;
        ref.SetFileName(name);
        EXPECT_TRUE(ref);                      // the file is there ...
        EXPECT_EQ(ref.GetLength(), 0.0f);      // ... but gives no animation
        EXPECT_FALSE(ref);
        EXPECT_EQ(ref.GetObjectPointer(), nullptr);

        Handle<PhonemeTable> table{String(ptable.c_str())};
        ASSERT_NE(table.GetObject(), nullptr);
        EXPECT_EQ(table->GetPhonemeLength(Symbol("AA")), 0.0f);
        EXPECT_EQ(table->GetPhonemeLength(Symbol("EE")), 0.5f);
        LipSync* l = MakeLipSync();
        l->SetPhonemeTable(table);
        ASSERT_NE(l->GetCurrentTable(), nullptr);
        EXPECT_EQ(l->GetCurrentTable()->GetNumIdle(), 1);   // EE alone
        mHero->GetPropertySet()->SetKeyValue(LipSync::kPhonemeKey, Key("AA", 0.1f, 0.1f, 0.1f));
        mHero->GetPropertySet()->ProcessModifications(true);
        Metrics::mFrameTime = 0.25f;
        for (int i = 0; i < 4; ++i) l->PeriodicCall();
        mHero->GetNode()->DestroyObjData<LipSync>(Symbol::EmptySymbol);
        mLipSync = nullptr;
    }
}

// The mixers lip sync makes take the channel bits of their first value, never
// who owns it: a mixer marked "not owned by the animation" would outlive its table.
TEST_F(LipSyncTest, TableMixersNeverTakeAValuesOwnership) {
    constexpr uint32_t kEngine = AnimationValueInterfaceBase::eOwnedByMixerEntry |
                                 AnimationValueInterfaceBase::eNotOwnedByAnimation;
    Animation* aa = Handle<Animation>(String("aa.anm")).GetObject();
    ASSERT_NE(aa, nullptr);
    const uint32_t before = aa->GetValue(0)->mFlags;
    aa->GetValue(0)->mFlags |= AnimationValueInterfaceBase::eNotOwnedByAnimation | AnimationValueInterfaceBase::eSkip;
    LipSync* l = MakeLipSync();
    ASSERT_NE(l->GetCurrentTable(), nullptr);
    Animation& mixers = l->GetCurrentTable()->mAnimation;
    ASSERT_EQ(mixers.GetNumValues(), 1);   // both phonemes drive "jaw"
    const uint32_t made = mixers.GetValue(0)->mFlags;
    EXPECT_EQ(made & kEngine, 0u) << std::hex << made;
    EXPECT_NE(made & AnimationValueInterfaceBase::eSkip, 0u);
    mHero->GetNode()->DestroyObjData<LipSync>(Symbol::EmptySymbol);
    mLipSync = nullptr;
    aa->GetValue(0)->mFlags = before;
}

TEST_F(LipSyncTest, AKeyFadesInHoldsAndFadesOutOnTheEasedCurve) {
    LipSync* l = MakeLipSync();
    ASSERT_NE(l->GetCurrentTable(), nullptr);
    EXPECT_EQ(l->GetCurrentTable()->GetNumIdle(), 2);
    // Through the property, as the lip-sync animation sets it.
    mHero->GetPropertySet()->SetKeyValue(LipSync::kPhonemeKey, Key("AA", 1, 1, 1));
    mHero->GetPropertySet()->ProcessModifications(true);   // the frame delivers the change
    ASSERT_EQ(Active(l).size(), 1u);
    PC* c = Active(l)[0]->mpController;
    EXPECT_EQ(c->mPriority, 11100);
    Metrics::mFrameTime = 0.25f;
    std::vector<float> seen;
    for (int i = 0; i < 11; ++i) {
        l->PeriodicCall();
        if (i % 2 == 0) seen.push_back(c->mContribution);   // at t = 0, 0.5, ... 2.5
    }
    // 0 at the start, T/2 mid fade-in, T at its end, 1.125 T mid hold, T, T/2 mid fade-out.
    const std::vector<float> expected = {0.0f, 0.5f, 1.0f, 1.125f, 1.0f, 0.5f};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-6f) << i;
    l->PeriodicCall();
    EXPECT_TRUE(Active(l).empty());
    EXPECT_EQ(c->mContribution, 0.0f);
    EXPECT_EQ(c->mPriority, 11000);
    EXPECT_EQ(l->GetNextPriority(), 11100);
}

TEST_F(LipSyncTest, RepeatedPhonemesPlayTogetherAndLaterKeysWin) {
    LipSync* l = MakeLipSync();
    Metrics::mFrameTime = 0.1f;
    l->SetPhonemeKey(Key("AA", 1, 1, 1));
    l->PeriodicCall();
    l->SetPhonemeKey(Key("AA", 1, 1, 1));
    auto active = Active(l);
    ASSERT_EQ(active.size(), 2u);
    EXPECT_NE(active[0], active[1]);
    EXPECT_EQ(active[1]->mpController->mPriority, active[0]->mpController->mPriority + 100);
    // A key of a phoneme the table does not play starts nothing and keeps the priority.
    l->SetPhonemeKey(Key("MM", 1, 1, 1));
    EXPECT_EQ(Active(l).size(), 2u);
    EXPECT_EQ(l->GetNextPriority(), 11300);
    // A key with no time stops in the frame it is first updated, never rising.
    l->SetPhonemeKey(Key("EE", 0, 0, 0));
    PC* ee = Active(l).back()->mpController;
    l->PeriodicCall();
    EXPECT_EQ(ee->mContribution, 0.0f);
    EXPECT_EQ(Active(l).size(), 2u);
}

TEST_F(LipSyncTest, DisablingKeepsKeysStartingButSilencesTheTable) {
    LipSync* l = MakeLipSync();
    PC* table = l->GetCurrentTable()->mpController;
    EXPECT_EQ(table->mContribution, 1.0f);
    l->SetPhonemeEnable(false);
    EXPECT_EQ(table->mContribution, 0.0f);
    l->SetPhonemeKey(Key("AA", 1, 1, 1));
    EXPECT_EQ(Active(l).size(), 1u);
    l->SetPhonemeEnable(true);
    EXPECT_EQ(table->mContribution, 1.0f);
    // An empty table switches lip sync off; the fading entry goes once idle.
    l->SetPhonemeTable(Handle<PhonemeTable>());
    EXPECT_EQ(l->GetCurrentTable(), nullptr);
    EXPECT_EQ(l->GetNumTables(), 1);
    Metrics::mFrameTime = 1.0f;
    for (int i = 0; i < 4; ++i) l->PeriodicCall();
    EXPECT_EQ(l->GetNumTables(), 0);
}

// The description names the agent, the table in use and the last key; a copy
// made through it keeps the agent and key but shares no table with the original.
TEST_F(LipSyncTest, TheDescriptionListsItsMembersAndCopiesShareNoTable) {
    MetaClassDescription* desc = MetaClassDescription_Typed<LipSync>::GetMetaClassDescription();
    std::vector<std::string> names;
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) names.push_back(m->mName.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"mAgent", "mCurrentTable", "mCurrentKey"}));
    EXPECT_EQ(desc->GetMemberDescription("mCurrentKey")->GetMemberClassDescription(),
              MetaClassDescription_Typed<PhonemeKey>::GetMetaClassDescription());
    EXPECT_EQ(desc->GetMemberDescription("mAgent")->GetMemberClassDescription(),
              MetaClassDescription_Typed<Ptr<Agent>>::GetMetaClassDescription());

    LipSync* l = MakeLipSync();
    l->SetPhonemeKey(Key("AA", 1, 1, 1));
    LipSync::TableEntry* table = l->GetCurrentTable();
    ASSERT_NE(table, nullptr);
    {
        alignas(LipSync) unsigned char place[sizeof(LipSync)];
        desc->CopyConstruct(place, l);
        LipSync* copy = reinterpret_cast<LipSync*>(place);
        EXPECT_EQ(copy->GetAgent(), mHero.get());
        EXPECT_EQ(copy->GetCurrentKey(), Key("AA", 1, 1, 1));
        EXPECT_EQ(copy->GetCurrentTable(), nullptr);
        EXPECT_EQ(copy->GetNumTables(), 0);
        desc->Destroy(copy);
    }
    // The original plays on, and the copy never heard the agent's keys.
    EXPECT_EQ(l->GetCurrentTable(), table);
    EXPECT_EQ(Active(l).size(), 1u);
    mHero->GetPropertySet()->SetKeyValue(LipSync::kPhonemeKey, Key("EE", 1, 1, 1));
    mHero->GetPropertySet()->ProcessModifications(true);
    EXPECT_EQ(Active(l).size(), 2u);
}

// ---- Packed phoneme streams, from a test encoder of the layout.

struct PKey { uint32_t phoneme, fi, h, fo, c; };
struct PBlock { int fiBits, hBits, foBits, cBits; float scale; std::vector<PKey> keys; };
std::vector<uint8_t> EncodePhonemes(const std::vector<PBlock>& blocks, int wp = 4) {
    const int w0 = 3, w1 = 3, w2 = 3, w3 = 3, w4 = 3;   // block size fields of 4 bits
    BitWriter w;
    int k = 0;
    for (const PBlock& b : blocks) k += (int)b.keys.size();
    w.Put((uint32_t)k, 14);
    for (int f : {w0, w1, w2, w3, w4, wp}) w.Put((uint32_t)f, 3);
    for (const PBlock& b : blocks) {
        w.Put(b.fiBits, w0);
        w.Put(b.hBits, w1);
        w.Put(b.foBits, w2);
        w.Put(b.cBits, w3);
        w.Put((uint32_t)b.keys.size(), w4 + 1);
        w.PutFloat(b.scale);
        for (const PKey& key : b.keys) {
            w.Put(key.phoneme, wp);
            w.Put(key.fi, b.fiBits);
            w.Put(key.h, b.hBits);
            w.Put(key.fo, b.foBits);
            w.Put(key.c, b.cBits);
        }
    }
    return w.Bytes();
}

struct PhonemeStream {
    std::vector<uint8_t> keys, times;
    CompressedPhonemeKeys value;
    PhonemeStream(const std::vector<PBlock>& blocks, const std::vector<float>& t, int wp = 4)
        : keys(EncodePhonemes(blocks, wp)), times(delta::EncodeTimes(t)) {
        keys.resize(keys.size() + 8, 0);
        times.resize(times.size() + 8, 0);
        value.SetStreams(keys.data(), (int)keys.size() - 8, times.data(), (int)times.size() - 8);
    }
    PhonemeKey At(float t, PhonemeKey out = PhonemeKey(), float* contribution = nullptr) {
        float c[2] = {-1, -1};
        value.ComputeValue(&out, c, t, 1.0f);
        if (contribution) *contribution = c[0];
        return out;
    }
};

TEST_F(LipSyncTest, PackedKeysDecodeForwardAndRestartBackward) {
    PhonemeStream s({{3, 3, 0, 2, 2.0f, {{0, 7, 7, 0, 3}, {5, 0, 7, 0, 0}}}, {0, 0, 0, 0, 0.5f, {{12, 0, 0, 0, 0}}}},
                    {0.0f, 1.0f, 2.0f});
    ASSERT_EQ(s.value.GetNumKeys(), 3);
    float c = 0;
    const PhonemeKey k0 = s.At(0.5f, PhonemeKey(), &c);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(k0, Key("AA", 2.0f, 2.0f, 2.0f, 1.0f));   // fade-out of width 0 is the scale
    EXPECT_EQ(s.At(1.5f), Key("MM", 0.0f, 2.0f, 2.0f, 0.0f));
    // Zero-width fields: fade-in and fade-out are the scale, hold 0, target 1.
    EXPECT_EQ(s.At(2.5f), Key("Neutral", 0.5f, 0.0f, 0.5f, 1.0f));
    // Within the same key nothing is written; going back restarts from the first key.
    EXPECT_EQ(s.At(2.7f, Key("U", 9, 9, 9)), Key("U", 9, 9, 9));
    EXPECT_EQ(s.At(0.2f), Key("AA", 2.0f, 2.0f, 2.0f, 1.0f));

    PhonemeStream empty({}, {});
    const PhonemeKey none = empty.At(1.0f, Key("U", 1, 1, 1), &c);
    EXPECT_EQ(none, PhonemeKey::kNeutralPhoneme);
    EXPECT_EQ(c, 0.0f);
}

TEST_F(LipSyncTest, PhonemeIndicesPastTheTableReadAsNeutral) {
    PhonemeStream s({{0, 0, 0, 0, 1.0f, {{13, 0, 0, 0, 0}, {127, 0, 0, 0, 0}}}}, {0.0f, 1.0f}, 7);
    EXPECT_EQ(s.At(0.5f).mPhoneme, Symbol("Neutral"));
    EXPECT_EQ(s.At(1.5f).mPhoneme, Symbol("Neutral"));
}

}  // namespace
