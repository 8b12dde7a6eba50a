// Language files from the independent writer (tests/writers/localization.py):
// a language database, a classic database and the lookup map load with every
// member as written and without a console line; the engine writes each of
// them back byte for byte, and its own file loads the same.
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "IndependentWriter.h"
#include "LocalizationFixture.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LanguageRes.h"
#include "MetaBytes.h"

namespace {

constexpr unsigned long Id(unsigned long project, unsigned long database, unsigned long local) {
    return local | database << 12 | project << 21;
}

std::string Writer(const char* format) { return RunIndependentWriter("localization.py", format); }

class IndependentLanguageFiles : public LocalizationTest {};

struct Variant {
    const char* prefix;
    const char* text;
    uint64_t info;
};

void ExpectVariant(const LanguageResLocal& got, const Variant& want, const std::string& where) {
    EXPECT_EQ(got.mPrefix, want.prefix) << where;
    EXPECT_EQ(got.mText, want.text) << where;
    EXPECT_EQ(WordOf(got.mLocalInfo), want.info) << where;
}

// Every member the writer gave the database of localization.py.
void ExpectWrittenDB(const LanguageDB& db) {
    EXPECT_EQ(db.miUniqueID, 5);
    EXPECT_EQ(db.miNextUniqueID, 7);
    EXPECT_EQ(WordOf(db.mFlags), 0u);
    EXPECT_EQ(WordOf(db.mProjectID), 3u);
    ASSERT_EQ(db.mExpandedIDRanges.GetSize(), 2);
    EXPECT_EQ(WordOf(db.mExpandedIDRanges[0].mProjectID), 4u);
    EXPECT_EQ(db.mExpandedIDRanges[0].mDBID, 9);
    EXPECT_EQ(WordOf(db.mExpandedIDRanges[1].mProjectID), 0u);
    EXPECT_EQ(db.mExpandedIDRanges[1].mDBID, -1);
    EXPECT_EQ(db.mRegistry.mFlagIndexMap, (std::map<String, int>{{"director", 0}, {"subtitled", 1}}));
    EXPECT_EQ(db.mRegistry.mFlagIndexMapReverse, (std::map<int, String>{{0, "director"}, {1, "subtitled"}}));

    ASSERT_EQ(db.mLanguageResources.size(), 2u);
    const unsigned long first = Id(3, 5, 1), second = Id(3, 5, 4095);
    ASSERT_TRUE(db.mLanguageResources.count(first));
    ASSERT_TRUE(db.mLanguageResources.count(second));
    const LanguageRes& a = db.mLanguageResources.at(first);
    EXPECT_EQ(WordOf(a.mID), first);
    EXPECT_EQ(WordOf(a.mIDAlias), 0u);
    EXPECT_EQ(NameOf(a.mhAnimation), "intro_1.anm");
    EXPECT_EQ(NameOf(a.mhVoiceData), "intro_1.wav");
    EXPECT_FLOAT_EQ(a.mLengthOverride, 2.5f);
    EXPECT_EQ(WordOf(a.mFlags), 12u);
    const Variant variants[] = {{"Guide", "Welcome {smile} aboard.", 1},
                                {"Fuehrer", "Willkommen an Bord.", 2},
                                {"Guide", "Bienvenue, \xe9quipage.", 3 | 0b10 << 8}};
    ASSERT_EQ(a.mLocalData.GetSize(), 3);
    for (int i = 0; i < 3; ++i) ExpectVariant(a.mLocalData[i], variants[i], "variant " + std::to_string(i));
    ExpectVariant(a.mResolvedLocalData, {"", "", 0}, "first resolved");

    const LanguageRes& b = db.mLanguageResources.at(second);
    EXPECT_EQ(WordOf(b.mID), second);
    EXPECT_EQ(WordOf(b.mIDAlias), first);
    EXPECT_EQ(NameOf(b.mhAnimation), "");
    EXPECT_EQ(b.mLocalData.GetSize(), 0);
    EXPECT_EQ(WordOf(b.mFlags), 80u);
    ExpectVariant(b.mResolvedLocalData, {"Narrator", "Resolved text.", 1}, "second resolved");

    // The texts as the line queries give them to a player of each language.
    LocalizeInfo english, german, french;
    english.SetLanguage(1);
    german.SetLanguage(2);
    french.SetLanguage(3);
    french.SetLocalization(1, true);
    EXPECT_EQ(a.GetText(english, true), "Welcome {smile} aboard.");
    EXPECT_EQ(a.GetPrefix(german, true), "Fuehrer");
    EXPECT_EQ(a.GetText(french, true), "Bienvenue, \xe9quipage.");
    EXPECT_EQ(b.GetText(german, false), "Resolved text.");
}

TEST_F(IndependentLanguageFiles, LanguageDatabaseLoadsWholeAndIsWrittenBackAsWritten) {
    const std::string file = Writer("landb");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    LanguageDB db;
    ASSERT_TRUE(ReadMetaBytes(file, "env_intro_english.landb", db));
    ExpectWrittenDB(db);
    EXPECT_EQ(LinesNaming(console, "env_intro_english.landb"), std::vector<std::string>());

    const std::string again = WriteMetaBytes(db, "env_intro_english.landb");
    EXPECT_TRUE(SameFile(again, file)) << "the engine writes the database in another form";
    LanguageDB reread;
    ASSERT_TRUE(ReadMetaBytes(again, "env_intro_english.landb", reread));
    ExpectWrittenDB(reread);
}

void ExpectWrittenClassicDB(const LanguageDatabase& db) {
    ASSERT_EQ(db.mLanguageResources.size(), 3u);
    struct Case {
        int id;
        const char* prefix;
        const char* text;
        const char* anim;
        const char* voice;
        bool shared, allowSharing, noAnim;
        uint64_t flags;
    } cases[] = {
        {-3, "", "Negative key.", "", "", false, true, false, 1},
        {12, "BOB:", "Hello {nod} there.", "bob_12.anm", "bob_12.wav", true, false, true, 20},
        {70000, "", "", "", "", false, true, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db.mLanguageResources.count(c.id)) << c.id;
        const LanguageResource& r = db.mLanguageResources.at(c.id);
        EXPECT_EQ(r.mId, c.id);
        EXPECT_EQ(r.mPrefix, c.prefix) << c.id;
        EXPECT_EQ(r.mText, c.text) << c.id;
        EXPECT_EQ(NameOf(r.mhAnimation), c.anim) << c.id;
        EXPECT_EQ(NameOf(r.mhVoiceData), c.voice) << c.id;
        EXPECT_EQ(r.mShared, c.shared) << c.id;
        EXPECT_EQ(r.mAllowSharing, c.allowSharing) << c.id;
        EXPECT_EQ(r.mbNoAnim, c.noAnim) << c.id;
        EXPECT_EQ(WordOf(r.mFlags), c.flags) << c.id;
    }
}

TEST_F(IndependentLanguageFiles, ClassicDatabaseLoadsWholeAndIsWrittenBackAsWritten) {
    const std::string file = Writer("langdb");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    LanguageDatabase db;
    ASSERT_TRUE(ReadMetaBytes(file, "game.langdb", db));
    ExpectWrittenClassicDB(db);
    EXPECT_EQ(db.mName, "game.langdb");
    EXPECT_EQ(db.GetResource(12)->GetText(), "Hello {nod} there.");
    EXPECT_EQ(LinesNaming(console, "game.langdb"), std::vector<std::string>());

    const std::string again = WriteMetaBytes(db, "game.langdb");
    // The line's record lists its lip-sync pointer under the shared pointer type.
    EXPECT_TRUE(SameFile(again, file)) << "the engine writes the classic database in another form";
    LanguageDatabase reread;
    ASSERT_TRUE(ReadMetaBytes(again, "game.langdb", reread));
    ExpectWrittenClassicDB(reread);
}

void ExpectWrittenLookupMap(const LanguageLookupMap& map) {
    ASSERT_EQ(map.mIDSets.GetSize(), 3);
    struct Case {
        unsigned long lo, hi;
        std::vector<unsigned long> extra;
        const char* dlg;
    } cases[] = {
        {Id(1, 2, 1), Id(1, 2, 4095), {Id(1, 7, 1), Id(1, 7, 3)}, "env_intro.dlog"},
        {Id(2, 1, 1), Id(2, 1, 20), {}, "env_end.dlog"},
        {0, 0, {0xFFFFFFFFul}, ""},
    };
    for (int i = 0; i < 3; ++i) {
        const LanguageLookupMap::DlgIDSet& s = map.mIDSets[i];
        EXPECT_EQ(WordOf(s.mIDRange.min), cases[i].lo) << i;
        EXPECT_EQ(WordOf(s.mIDRange.max), cases[i].hi) << i;
        EXPECT_EQ(std::vector<unsigned long>(s.mAdditionalIDs.begin(), s.mAdditionalIDs.end()), cases[i].extra) << i;
        EXPECT_EQ(NameOf(s.mhDlg), cases[i].dlg) << i;
    }
}

TEST_F(IndependentLanguageFiles, LookupMapLoadsWholeAndNamesTheDialogs) {
    const std::string file = Writer("llm");
    ASSERT_FALSE(file.empty());
    ConsoleCapture console;
    LanguageLookupMap map;
    ASSERT_TRUE(ReadMetaBytes(file, "LanguageLookup.llm", map));
    ExpectWrittenLookupMap(map);
    EXPECT_EQ(LinesNaming(console, "LanguageLookup.llm"), std::vector<std::string>());
    // The first step of the global lookup: a line id gives its dialog.
    struct Case { unsigned long id; const char* dlg; } cases[] = {
        {Id(1, 2, 9), "env_intro.dlog"}, {Id(1, 7, 3), "env_intro.dlog"}, {Id(2, 1, 20), "env_end.dlog"},
        {Id(2, 1, 21), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(map.LookupDlgForLanguageID(c.id), c.dlg) << c.id;

    const std::string again = WriteMetaBytes(map, "LanguageLookup.llm");
    EXPECT_TRUE(SameFile(again, file)) << "the engine writes the lookup map in another form";
    LanguageLookupMap reread;
    ASSERT_TRUE(ReadMetaBytes(again, "LanguageLookup.llm", reread));
    ExpectWrittenLookupMap(reread);
}

}  // namespace
