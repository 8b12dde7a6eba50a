// Line ids, variant choice and lengths; the global lookup with its
// most-recently-used order, aliases and the lookup map; proxies following
// the game language; the game-language switch.
#include <cmath>

#include "ConsoleCapture.h"
#include "LocalizationFixture.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LanguageResProxy.h"

namespace {

LocalizeInfo Info(int language, std::vector<int> localizations = {}) {
    LocalizeInfo info;
    info.SetLanguage(language);
    for (int i : localizations) info.SetLocalization(i, true);
    return info;
}

TEST(LanguageResID, ConstructAndParse) {
    const unsigned long id = LanguageRes::ConstructID(1, 1, 1);
    EXPECT_EQ(id, (1ul << 21) | (1ul << 12) | 1ul);
    unsigned long p, d, l;
    LanguageRes::ParseID(id, p, d, l);
    EXPECT_EQ(p, 1ul);
    EXPECT_EQ(d, 1ul);
    EXPECT_EQ(l, 1ul);
    LanguageRes::ParseID(0xFFFFFFFFul, p, d, l);
    EXPECT_EQ(p, 2047ul);
    EXPECT_EQ(d, 511ul);
    EXPECT_EQ(l, 4095ul);
    // No masking: an oversized local number spills into the database field.
    EXPECT_EQ(LanguageRes::ConstructID(0, 0, 4096), LanguageRes::ConstructID(0, 1, 0));
}

TEST(LocalizeInfoTest, MatchScores) {
    const LocalizeInfo request = Info(1, {0, 1});   // english + bits 8 and 9
    struct Case { LocalizeInfo variant; int score; } cases[] = {
        {Info(1), 1},
        {Info(1, {1}), 2},
        {Info(1, {0, 1}), 3},
        {Info(1, {2}), 0},
        {Info(3), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.variant.MatchScore(request), c.score) << std::hex << c.variant.mFlags;
    // Indexes outside 0..23 touch nothing, the language byte included.
    LocalizeInfo info = Info(2);
    info.SetLocalization(-1, true);
    info.SetLocalization(24, true);
    EXPECT_EQ(info.mFlags, 2u);
}

TEST(LocalizeInfoTest, LanguageNumbersAreExact) {
    EXPECT_EQ(LocalizeInfo::EnumerateLanguage("english"), 1);
    EXPECT_EQ(LocalizeInfo::EnumerateLanguage("English"), 0);
    EXPECT_EQ(LocalizeInfo::EnumerateLanguage("simple chinese"), 14);
    EXPECT_EQ(LocalizeInfo::EnumerateLanguage("traditional chinese"), 15);
    EXPECT_EQ(LocalizeInfo::EnumerateLanguage("klingon"), 0);
}

TEST(LocalizationRegistryTest, RegisterTakesTheSmallestFreeIndex) {
    LocalizationRegistry r;
    EXPECT_EQ(r.Register("a"), 0);
    EXPECT_EQ(r.Register("b"), 1);
    EXPECT_EQ(r.Register("c"), 2);
    EXPECT_EQ(r.LocalizationToFlagIndex("b"), 1);
    EXPECT_EQ(r.LocalizationToFlagIndex("B"), -1);

    LocalizationRegistry loaded;   // as read from a file with 0 and 2 in use
    loaded.mFlagIndexMap["x"] = 0;
    loaded.mFlagIndexMap["z"] = 2;
    EXPECT_EQ(loaded.Register("y"), 1);
    EXPECT_EQ(loaded.Register("w"), 3);

    LocalizationRegistry full;
    for (int i = 0; i < 24; ++i) ASSERT_EQ(full.Register("n" + std::to_string(i)), i);
    EXPECT_EQ(full.Register("n24"), -1);
    EXPECT_EQ(full.mFlagIndexMap.size(), 24u);
    EXPECT_EQ(full.mFlagIndexMapReverse.size(), 24u);
}

class LanguageResTest : public LocalizationTest {};

TEST_F(LanguageResTest, BestAndExactVariants) {
    LanguageRes res;
    LanguageResLocal plain, flagged, second;
    plain.mText = "plain";
    plain.mLocalInfo = Info(1);
    flagged.mText = "flagged";
    flagged.mLocalInfo = Info(1, {0});
    second.mText = "second plain";
    second.mLocalInfo = Info(1);
    res.mLocalData.Push_Back(plain);
    res.mLocalData.Push_Back(flagged);
    res.mLocalData.Push_Back(second);
    struct Case { LocalizeInfo request; const char* best; const char* exact; } cases[] = {
        {Info(1, {0}), "flagged", "flagged"},
        {Info(1), "plain", "plain"},   // a tie goes to the earlier variant
        {Info(2), "", ""},
        {Info(1, {1}), "plain", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(res.GetText(c.request, false), c.best) << c.request.mFlags;
        EXPECT_EQ(res.GetText(c.request, true), c.exact) << c.request.mFlags;
    }
    EXPECT_EQ(res.GetPrefix(Info(2), false), "");

    res.mResolvedLocalData.mText = "resolved";
    res.mResolvedLocalData.mLocalInfo = Info(3);
    res.mFlags.Set(LanguageRes::eResolved);
    EXPECT_EQ(res.GetText(Info(1), false), "resolved");
    EXPECT_EQ(res.GetText(Info(1), true), "");
    EXPECT_EQ(res.GetText(Info(3), true), "resolved");
}

TEST_F(LanguageResTest, Lengths) {
    struct Case { const char* text; uint32_t flags; float override_; float length; } cases[] = {
        {"", 0, 0.0f, 1.0f},
        {"0123456789", 0, 0.0f, 1.0f},
        {"0123456789012345678901234567890123456789", 0, 0.0f, 3.0f},
        {"{silent 2.5} shh", LanguageRes::eIsSilent, 0.0f, 2.5f},
        {"{ silent  2.5 } shh", LanguageRes::eIsSilent, 0.0f, 2.5f},
        {"{silent}", LanguageRes::eIsSilent, 0.0f, 1.0f},
        {"{silent 0} x", LanguageRes::eIsSilent, 0.0f, 1.0f},
        {"{look left}{silent 4}", LanguageRes::eIsSilent, 0.0f, 4.0f},
        {"{silent}{silent 4}", LanguageRes::eIsSilent, 0.0f, 1.35f},   // the first silent command decides
        {"{silent 2.5}", 0, 0.0f, 1.0f},                              // not silent: commands ignored
        {"{silent 2.5}", LanguageRes::eIsSilent, 3.0f, 3.0f},         // an override stands
        {"0123456789", 0, 3.0f, 3.0f},
    };
    for (const Case& c : cases) {
        LanguageRes res;
        res.mID = 77;
        LanguageResLocal local;
        local.mText = c.text;
        local.mLocalInfo = Info(1);
        res.mLocalData.Push_Back(local);
        res.mFlags = Flags(c.flags);
        res.mLengthOverride = c.override_;
        EXPECT_NEAR(res.GetLength(Info(1)), c.length, 1e-5f) << c.text;
    }
}

TEST_F(LanguageResTest, VoiceAndAnimationNames) {
    LanguageRes res;
    res.mID = 1234;
    EXPECT_EQ(res.GetResourceName(), "1234.lang");
    EXPECT_EQ(res.RetrieveVoiceData(false).GetObjectName(), "1234.wav");
    EXPECT_TRUE(res.RetrieveVoiceData(true).IsEmpty());   // no such sound here
    EXPECT_EQ(res.RetrieveAnimation(false).GetObjectName(), "1234.anm");
    res.mhAnimation = Handle<Animation>("mouth.anm");
    res.mhVoiceData = Handle<SoundData>("hello.wav");
    EXPECT_EQ(res.RetrieveAnimation(false).GetObjectName(), "mouth.anm");
    EXPECT_EQ(res.RetrieveVoiceData(true).GetObjectName(), "hello.wav");
    res.mFlags.Set(LanguageRes::eNoAnim);
    EXPECT_TRUE(res.RetrieveAnimation(false).IsEmpty());
}

class GlobalLookup : public LocalizationTest {};

TEST_F(GlobalLookup, OwnerByNumberThenAnyAndMostRecentlyUsed) {
    LanguageDB& a = AddDB(1);
    LanguageDB& b = AddDB(1);   // the same numbers: not asked in step 2
    LanguageDB& c = AddDB(2);
    const unsigned long inB = LanguageRes::ConstructID(1, 1, 5);
    const unsigned long inC = LanguageRes::ConstructID(1, 2, 6);
    AddLine(b, inB, {{"english", "from b"}});
    AddLine(c, inC, {{"english", "from c"}});
    EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{&a, &b, &c}));

    // Without a place for the database the order stays.
    EXPECT_NE(LanguageDB::FindResourceGlobal(inC, nullptr, false), nullptr);
    EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{&a, &b, &c}));

    LanguageDB* db = nullptr;
    ASSERT_NE(LanguageDB::FindResourceGlobal(inB, &db, false), nullptr);   // found in step 4
    EXPECT_EQ(db, &b);
    EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{&b, &a, &c}));
    ASSERT_NE(LanguageDB::FindResourceGlobal(inC, &db, false), nullptr);
    EXPECT_EQ(db, &c);
    EXPECT_EQ(ListOrder(), (std::vector<LanguageDB*>{&c, &b, &a}));

    // Nothing found: the place is left alone.
    LanguageDB* untouched = &a;
    EXPECT_EQ(LanguageDB::FindResourceGlobal(LanguageRes::ConstructID(1, 9, 9), &untouched, false), nullptr);
    EXPECT_EQ(untouched, &a);
}

TEST_F(GlobalLookup, ExcludedDatabasesAndIdRanges) {
    LanguageDB& excluded = AddDB(1);
    LanguageDB& ranged = AddDB(7);
    const unsigned long id = LanguageRes::ConstructID(1, 1, 3);
    AddLine(excluded, id, {{"english", "hidden"}});
    excluded.mFlags.Set(LanguageDB::eExcluded);
    EXPECT_EQ(LanguageDB::FindResourceGlobal(id, nullptr, false), nullptr);
    DCArray<Ptr<LanguageDB>> found;
    LanguageDB::FindLoadedDBsContainingID(id, found, true);
    EXPECT_EQ(found.GetSize(), 0);
    LanguageDB::FindLoadedDBsContainingID(id, found, false);
    EXPECT_EQ(found.GetSize(), 1);

    AddLine(ranged, id, {{"english", "ranged"}});
    ProjectDatabaseIDPair pair;
    pair.mProjectID = 1;
    pair.mDBID = 1;
    ranged.mExpandedIDRanges.Push_Back(pair);
    EXPECT_TRUE(ranged.IsIDWithinLanguageIDRanges(LanguageRes::ConstructID(1, 1, 1)));
    EXPECT_TRUE(ranged.IsIDWithinLanguageIDRanges(LanguageRes::ConstructID(1, 1, 4095)));
    EXPECT_FALSE(ranged.IsIDWithinLanguageIDRanges(LanguageRes::ConstructID(1, 2, 1)));
    EXPECT_TRUE(AddDB(9).IsIDWithinLanguageIDRanges(0));
    LanguageDB* db = nullptr;
    ASSERT_NE(LanguageDB::FindResourceGlobal(id, &db, false), nullptr);
    EXPECT_EQ(db, &ranged);
}

TEST_F(GlobalLookup, AliasDepthAndCycles) {
    LanguageDB& db = AddDB(1);
    const unsigned long a = LanguageRes::ConstructID(1, 1, 1), b = a + 1, c = a + 2, x = a + 3, y = a + 4;
    AddLine(db, a, {{"english", "A"}}, b);
    AddLine(db, b, {{"english", "B"}}, c);
    AddLine(db, c, {{"english", "C"}});
    AddLine(db, x, {{"english", "X"}}, y);   // x -> y -> x
    AddLine(db, y, {{"english", "Y"}}, x);
    AddLine(db, y + 1, {{"english", "self"}}, y + 1);
    int behavior = 0;
    GetLocalizationServices().mDlgBehaviorFlags = [&] { return behavior; };
    struct Case { int behavior; unsigned long id; unsigned long found; } cases[] = {
        {0, a, b}, {1, a, c}, {0, c, c}, {0, x, y}, {1, x, y}, {1, y, x}, {1, y + 1, y + 1},
    };
    for (const Case& k : cases) {
        behavior = k.behavior;
        LanguageRes* res = LanguageDB::FindResourceGlobal(k.id, nullptr, true);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->mID, k.found) << "behavior " << k.behavior << " id " << (k.id - a);
    }
    EXPECT_EQ(LanguageDB::FindResourceGlobal(a, nullptr, false)->mID, a);
}

TEST_F(GlobalLookup, LookupMapPrefersLoadedDialogs) {
    DialogStandIn dialogs;
    dialogs.Install();
    auto* map = new LanguageLookupMap();
    mpCache->AddCachedObject(LanguageLookupMap::msMapName, map);
    auto set = [&](const char* dlg, unsigned long lo, unsigned long hi, std::vector<unsigned long> extra) {
        LanguageLookupMap::DlgIDSet s;
        s.mIDRange = TRange<unsigned long>(lo, hi);
        for (unsigned long id : extra) s.mAdditionalIDs.insert(id);
        s.mhDlg = dlg;
        map->mIDSets.Push_Back(s);
    };
    set("first.dlog", 10, 20, {});
    set("second.dlog", 15, 30, {});
    set("extra.dlog", 100, 110, {18});
    dialogs.Add("first.dlog", false);
    dialogs.Add("second.dlog", false);
    dialogs.Add("extra.dlog", false);
    struct Case { unsigned long id; std::vector<std::string> loaded; const char* dlg; } cases[] = {
        {10, {}, "first.dlog"},   // both ends of a range match
        {12, {}, "first.dlog"},
        {30, {}, "second.dlog"},
        {16, {}, "second.dlog"},   // neither loaded: the later set
        {16, {"first.dlog"}, "first.dlog"},
        {18, {}, "extra.dlog"},    // an additional id beats the ranges
        {18, {"second.dlog"}, "second.dlog"},
        {31, {}, ""},
    };
    for (const Case& c : cases) {
        for (auto& [name, d] : dialogs.dialogs) d.loaded = false;
        for (const std::string& name : c.loaded) dialogs.dialogs[name].loaded = true;
        EXPECT_EQ(map->LookupDlgForLanguageID(c.id), c.dlg) << c.id;
    }

    // The global lookup loads the map's dialog and returns its line as it is,
    // alias and excluded flag notwithstanding, without reordering the list.
    for (auto& [name, d] : dialogs.dialogs) d.loaded = false;
    LanguageDB& second = *dialogs.dialogs["second.dlog"].db;
    second.mFlags.Set(LanguageDB::eExcluded);
    AddLine(second, 25, {{"english", "in the dialog"}}, 26);
    AddLine(second, 26, {{"english", "the alias"}});
    LanguageDB* db = nullptr;
    LanguageRes* res = LanguageDB::FindResourceGlobal(25, &db, true);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->mID, 25ul);
    EXPECT_EQ(db, &second);
    EXPECT_EQ(dialogs.loads, std::vector<std::string>{"second.dlog"});

    // An empty map is no map: the list is searched.
    map->mIDSets.Clear();
    LanguageDB& listed = AddDB(0, 0);
    AddLine(listed, 25, {{"english", "listed"}});
    EXPECT_EQ(LanguageDB::FindResourceGlobal(25, &db, false), listed.FindResource(25));
}

TEST_F(GlobalLookup, ProxiesFollowTheGameLanguage) {
    LanguageDB& db = AddDB(1);
    const unsigned long id = LanguageRes::ConstructID(1, 1, 1);
    AddLine(db, id, {{"english", "Hello"}, {"german", "Hallo"}}, id + 1).mFlags.Set(LanguageRes::eIsVoiced);
    AddLine(db, id + 1, {{"english", "Alias"}, {"german", "Alias-de"}});
    const LanguageResProxy proxy(id), none, missing(id + 9);
    EXPECT_EQ(proxy.GetText(false), "Hello");
    EXPECT_EQ(proxy.GetPrefix(false), "english-speaker");
    EXPECT_EQ(proxy.GetText(true), "Alias");
    EXPECT_EQ(proxy.GetFlags(false).mFlags, LanguageRes::eIsVoiced);
    SetLanguage("german");
    EXPECT_EQ(proxy.GetText(false), "Hallo");
    EXPECT_EQ(none.GetText(true), "");
    EXPECT_EQ(none.GetFlags(true).mFlags, 0u);
    EXPECT_EQ(missing.GetText(true), "");
    String text;
    MetaClassDescription* desc = MetaClassDescription_Typed<LanguageResProxy>::GetMetaClassDescription();
    ASSERT_TRUE(PerformMeta_ToString(&proxy, desc, text));
    EXPECT_EQ(text, "Alias-de");
}

TEST_F(GlobalLookup, LinesServeHandlesByIdAndDatabasesLeaveTheList) {
    ConsoleCapture console;
    LanguageDB& db = AddDB(1);
    const unsigned long id = LanguageRes::ConstructID(1, 1, 42);
    AddLine(db, id, {{"english", "by handle"}});
    Handle<LanguageRes> h(String::Format("%lu.lang", id));
    ASSERT_NE(h.GetObject(), nullptr);
    EXPECT_EQ(h.GetObject(), db.FindResource(id));   // the database's own line, no copy
    Handle<LanguageRes> none("99.lang");
    EXPECT_EQ(none.GetObject(), nullptr);
    EXPECT_TRUE(console.Contains("Warning, attempting to load non-existent language resource with id: 99"));

    // The line going away unbinds the handle; it finds no object after.
    db.mLanguageResources.clear();
    EXPECT_EQ(h.GetObject(), nullptr);
    db.MarkAsUnused();
    EXPECT_FALSE(db.IsInGlobalList());
    LanguageDB copy(AddDB(3));
    EXPECT_FALSE(copy.IsInGlobalList());
}

TEST(LanguageNames, FileNamesAndLanguageNames) {
    EXPECT_EQ(LanguageDB::CreateFilenameForLanguage("Env_Intro.dlog", "French"), "env_intro_french.landb");
    EXPECT_EQ(LanguageDB::CreateFilenameForLanguage("", "german"), "_german.landb");
    EXPECT_TRUE(LanguageDB::IsLanguageName("ENGLISH"));
    EXPECT_FALSE(LanguageDB::IsLanguageName("../english"));
}

TEST_F(LanguageResTest, SetGameLanguageStoresOneOfTheFifteen) {
    ConsoleCapture console;
    struct Case { const char* name; const char* stored; } cases[] = {
        {"", "english"}, {"ENGLISH", "english"}, {"German", "german"}, {"../../etc", "english"},
    };
    for (const Case& c : cases) {
        SetLanguage("french");
        LanguageDB::SetGameLanguage(c.name);
        EXPECT_EQ(LanguageDB::GetGameLanguage(), c.stored) << c.name;
    }
    EXPECT_TRUE(console.Contains("LanguageDB::SetGameLanguage: \"../../etc\" is not a language"));
}

}  // namespace
