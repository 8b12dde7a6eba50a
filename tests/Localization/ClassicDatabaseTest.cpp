// The classic chain: text normalisation, lookups by file, the game database
// switch, proxies and their copy rule, and database files read back.
#include <string>
#include <utility>
#include <vector>

#include "ConsoleCapture.h"
#include "MetaBytes.h"
#include "FileSystem/FileMemory.h"
#include "LocalizationFixture.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageRes.h"
#include "Localization/LanguageResourceProxy.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

class ClassicDatabase : public LocalizationTest {
protected:
    void TearDown() override {
        LanguageDatabase::Shutdown();
        LocalizationTest::TearDown();
    }
    // A database in the cache under that name.
    LanguageDatabase& Cached(const char* name) {
        auto* db = new LanguageDatabase();
        mpCache->AddCachedObject(name, db, MetaClassDescription_Typed<LanguageDatabase>::GetMetaClassDescription());
        return *db;
    }
};

TEST(LanguageResourceText, SetTextNormalisesLineBreaksAndTrims) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"}, {"a\r\r\nb", "a\n\nb"}, {"  \t\r\nhi there \n ", "hi there"},
        {" \r\n ", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        LanguageResource r;
        r.SetText(c.in);
        EXPECT_EQ(r.GetText(), c.out) << c.in;
    }
}

TEST_F(ClassicDatabase, ResourceByFileOrderAndIds) {
    LanguageDatabase db;
    LanguageResource* byId = db.AddResource(1234);
    LanguageResource* byVoice = db.AddResource(2000);
    byVoice->SetVoiceData(Handle<SoundData>("1234"));
    LanguageResource* byAnim = db.AddResource(3000);
    byAnim->SetAnimation(Handle<Animation>("talk.anm"));
    struct Case { const char* name; LanguageResource* found; } cases[] = {
        {"1234", byVoice},   // a name match beats the id
        {"talk.anm", byAnim},
        {"3000.wav", byAnim},
        {"0", nullptr},
        {"x1234", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(db.GetResourceByFile(c.name).get(), c.found) << c.name;
    byVoice->SetVoiceData(Handle<SoundData>());
    EXPECT_EQ(db.GetResourceByFile("1234").get(), byId);
    // A new line without an id takes the next free one and belongs to the database.
    LanguageResource* added = db.AddResource(-1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetID(), 3001);
    EXPECT_EQ(db.GetResource(3001).get(), added);
    EXPECT_EQ(added->GetName(), "3001.langres");
}

TEST_F(ClassicDatabase, LengthsOfClassicLines) {
    struct Case { const char* text; uint32_t flags; float length; } cases[] = {
        {"0123456789", 0, 1.0f},
        {"0123456789012345678901234567890123456789", 0, 3.0f},
        {"{silent linelength 2.5}", LanguageResource::eIsSilent, 2.5f},   // the unknown word is passed over
        {"{SILENT 2.5}", LanguageResource::eIsSilent, 1.0f},              // not a silent command: text length
        {"{silent 2.5}", LanguageResource::eIsSilent, 2.5f},
        {"{silent 0}", LanguageResource::eIsSilent, 1.0f},
    };
    for (const Case& c : cases) {
        LanguageResource r;
        r.SetID(5);
        r.SetText(c.text);
        r.mFlags = Flags(c.flags);
        EXPECT_NEAR(r.GetLength(), c.length, 1e-5f) << c.text;
    }
}

TEST_F(ClassicDatabase, GameDatabaseSwitchAndProxies) {
    ConsoleCapture console;
    LanguageDatabase& english = Cached("english.langdb");
    english.AddResource(42)->SetText("Hello");
    english.GetResource(42)->mPrefix = "GUIDE";
    LanguageDatabase& german = Cached("german.langdb");
    german.AddResource(42)->SetText("Hallo");

    LanguageResourceProxy proxy;
    EXPECT_EQ(proxy.mLangID, -1);
    EXPECT_FALSE(proxy.HasValidLangRes());
    proxy.mLangID = 42;
    EXPECT_EQ(proxy.GetText(true), "");
    EXPECT_TRUE(console.Contains("Error in LanguageResourceProxy::RefreshFromDB(), cannot open game language database"));

    LanguageDatabase::SetGameLangDB("english.langdb");
    EXPECT_EQ(LanguageDatabase::GetGameLangDBObject(), &english);
    EXPECT_EQ(LanguageDB::GetGameLanguage(), "english");
    EXPECT_EQ(proxy.GetText(true), "Hello");
    EXPECT_EQ(proxy.GetPrefix(false), "GUIDE");
    Handle<LanguageResource> line("42.langres");
    EXPECT_EQ(line.GetObject(), english.GetResource(42).get());

    LanguageDatabase::SetGameLangDB("german.langdb");
    EXPECT_EQ(LanguageDB::GetGameLanguage(), "german");
    EXPECT_EQ(proxy.GetText(false), "Hello");   // the cache stays until refreshed
    EXPECT_EQ(proxy.GetText(true), "Hallo");

    // The copy rule.
    LanguageResourceProxy copy = proxy;
    EXPECT_EQ(copy.mLangID, 42);
    LanguageResourceProxy::msbRetainIDOnCopy = false;
    LanguageResourceProxy other = proxy;
    LanguageResourceProxy::msbRetainIDOnCopy = true;
    EXPECT_EQ(other.mLangID, -1);
    EXPECT_EQ(other.GetText(false), "Hallo");
    EXPECT_FALSE(other.GetElems().mShared);
    EXPECT_TRUE(other.GetElems().mAllowSharing);

    // A database that does not load leaves no game database.
    LanguageDatabase::SetGameLangDB("missing.langdb");
    EXPECT_EQ(LanguageDatabase::GetGameLangDBObject(), nullptr);
    EXPECT_EQ(proxy.GetText(true), "Hallo");   // refresh refused: cache unchanged
}

TEST_F(ClassicDatabase, FilesReadBack) {
    LanguageDatabase db;
    LanguageResource* r = db.AddResource(7);
    r->SetText("Line seven");
    r->mPrefix = "BOB";
    r->mbNoAnim = true;
    r->mFlags = Flags(LanguageResource::eHideSubtitles);
    r->SetVoiceData(Handle<SoundData>("seven.wav"));
    const std::string bytes = WriteMetaBytes(db, "demo.langdb");
    LanguageDatabase back;
    ASSERT_TRUE(ReadMetaBytes(bytes, "demo.langdb", back));
    EXPECT_EQ(back.mName, "demo.langdb");
    ASSERT_NE(back.GetResource(7).get(), nullptr);
    const LanguageResource& b = *back.GetResource(7);
    EXPECT_EQ(b.GetText(), "Line seven");
    EXPECT_EQ(b.GetPrefix(), "BOB");
    EXPECT_TRUE(b.mbNoAnim);
    EXPECT_EQ(b.mFlags.mFlags, LanguageResource::eHideSubtitles);
    EXPECT_EQ(b.GetVoiceData().GetObjectName(), "seven.wav");
    EXPECT_EQ(b.GetName(), "7.langres");

    LanguageDB node;
    node.miUniqueID = 3;
    node.mProjectID = 2;
    const unsigned long id = LanguageRes::ConstructID(2, 3, 1);
    AddLine(node, id, {{"english", "Hi"}, {"german", "Hallo"}}, 5).mLengthOverride = 2.0f;
    node.mRegistry.Register("demo");
    const std::string landb = WriteMetaBytes(node, "x.landb");
    LanguageDB nodeBack;
    ASSERT_TRUE(ReadMetaBytes(landb, "x.landb", nodeBack));
    EXPECT_EQ(nodeBack.miUniqueID, 3);
    EXPECT_EQ(nodeBack.mProjectID, 2ul);
    EXPECT_EQ(nodeBack.mRegistry.LocalizationToFlagIndex("demo"), 0);
    ASSERT_NE(nodeBack.FindResource(id), nullptr);
    EXPECT_EQ(nodeBack.FindResource(id)->mIDAlias, 5ul);
    EXPECT_EQ(nodeBack.FindResource(id)->mLocalData.GetSize(), 2);
    EXPECT_EQ(nodeBack.FindResource(id)->mLengthOverride, 2.0f);
    SetLanguage("german");
    EXPECT_EQ(nodeBack.FindResource(id)->GetText(nodeBack.GetActiveLocalizations(), false), "Hallo");
}

// The type descriptions name the lines' flag bits (for the tools that show
// them) and register a subtitle's controller with its lines.
TEST_F(ClassicDatabase, TypeDescriptionsNameTheFlagsAndTheSubtitlesController) {
    auto member = [](MetaClassDescription* d, const char* name) -> const MetaMemberDescription* {
        for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
            if (m->mName == name) return m;
        return nullptr;
    };
    auto flags = [](const MetaMemberDescription* m) {
        std::vector<std::pair<std::string, int>> out;
        for (const MetaEnumDescription* e = m ? m->mpFlagDescriptions : nullptr; e; e = e->mpNext)
            out.push_back({e->mpEnumName, e->mEnumIntValue});
        return out;
    };
    using Names = std::vector<std::pair<std::string, int>>;
    const MetaMemberDescription* classic =
        member(MetaClassDescription_Typed<LanguageResource>::GetMetaClassDescription(), "mFlags");
    ASSERT_NE(classic, nullptr);
    EXPECT_TRUE(classic->mFlags & MetaMemberFlag_FlagType);
    EXPECT_EQ(flags(classic), (Names{{"Is Silent", 16}, {"Is Voiced", 8}, {"Hide Subtitles", 4},
                                     {"Lipsync ignore text", 2}, {"Synthesized", 1}}));
    const MetaMemberDescription* node = member(MetaClassDescription_Typed<LanguageRes>::GetMetaClassDescription(), "mFlags");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->mFlags & MetaMemberFlag_FlagType);
    EXPECT_EQ(flags(node), (Names{{"Synthesized", 1}, {"Lipsync ignore text", 2}, {"Hide Subtitles", 4},
                                  {"Is Voiced", 8}, {"Is Silent", 16}, {"No Anim", 32}}));
    std::vector<std::string> subtitle;
    for (const MetaMemberDescription* m = MetaClassDescription_Typed<Subtitle>::GetMetaClassDescription()->mpFirstMember;
         m; m = m->mpNextMember)
        subtitle.push_back(m->mName);
    EXPECT_EQ(subtitle, (std::vector<std::string>{"mpController", "mhLanguageResource", "mhLanguageRes"}));
}

}  // namespace
