// Localized folders under the game folder's "Localized/", switched by the
// preference "Open Localizations"; the system language choosing its database;
// sub-projects in the reset word; the user space's archive.
#include "ScopedValue.h"
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>

#include "EngineFixture.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "DialogGraph/DlgUtils.h"
#include "FileSystem/QVArchive.h"
#include "Game/GameEngineObjects.h"
#include "Localization/LanguageDB.h"

namespace fs = std::filesystem;

namespace {

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

PropertySet* Live() { return GameEngine::GetPreferences().GetObject(); }

Set<String> Open() {
    Set<String> names;
    Live()->GetKeyValue(Symbol("Open Localizations"), names, PropertySet::eSearchParents);
    return names;
}

bool Exists(const char* name) { return FileSysBase::pgFileSys->ExistResource(name); }

struct Localizations : ::testing::Test {
    EngineFixture mFixture{"localized"};
    std::vector<std::string> mLines;
    int mListener = 0;

    void SetUp() override {
        const fs::path localized = mFixture.mResource / "Pack" / "Localized";
        Touch(localized / "french" / "f.txt");
        Touch(localized / "German" / "g.txt");
        Touch(localized / "commentary" / "c.txt");
        Touch(localized / "commentary" / "extra" / "d.txt");
        Touch(mFixture.mResource / "Pack" / "french.langdb");
        Touch(mFixture.mResource / "Pack" / "german.langdb");
    }
    void Start() {
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
        ConsoleBase::Get().SetEchoToStdErr(false);
        mListener = ConsoleBase::Get().AddListener([this](const ConsoleBase::Line& l) { mLines.push_back(l.mText); });
    }
    void TearDown() override {
        if (GameEngine::IsStarted()) ConsoleBase::Get().RemoveListener(mListener);
        DlgUtils::ResetDialog20Enabled();
    }
    // Applies a change of the live preferences, as the frame does.
    static void Deliver() { PropertySet::UpdatePropertyChanges(); }
    bool Logged(const std::string& line) const {
        return std::find(mLines.begin(), mLines.end(), line) != mLines.end();
    }
};

}  // namespace

TEST_F(Localizations, OpenLocalizationsEnableExactlyTheNamedFolders) {
    Start();
    for (const char* file : {"f.txt", "g.txt", "c.txt", "d.txt"}) EXPECT_FALSE(Exists(file)) << file;

    GameEngine::EnabledLocalizedData("Commentary", true);
    GameEngine::EnabledLocalizedData("missing", true);
    EXPECT_EQ(Open(), (Set<String>{"commentary", "missing"}));
    Deliver();
    EXPECT_TRUE(Exists("c.txt"));
    EXPECT_TRUE(Exists("d.txt"));   // with its sub-folders
    EXPECT_FALSE(Exists("f.txt"));
    EXPECT_TRUE(Logged("Enabled localization: \"commentary\""));
    EXPECT_TRUE(Logged("Failed to enable localization: \"missing\""));

    GameEngine::EnabledLocalizedData("german", true);   // the folder is "German": names ignore case
    GameEngine::EnabledLocalizedData("COMMENTARY", false);
    Deliver();
    EXPECT_TRUE(Exists("g.txt"));
    EXPECT_FALSE(Exists("c.txt"));
    EXPECT_FALSE(Exists("d.txt"));
    EXPECT_EQ(Open(), (Set<String>{"german", "missing"}));
}

TEST_F(Localizations, LanguagesFollowTheGameLanguageOtherFoldersTheirSwitch) {
    Start();
    Live()->SetKeyValue(Symbol("Game Language"), String("French"));
    GameEngine::EnabledLocalizedData("commentary", true);
    Deliver();
    const String folder = FileSysBase::pgFileSys->GetHomeDirName(FileSysBase::eHome_GameData) + "Localized/commentary/";
    const struct { const char* name; bool enabled; } cases[] = {
        {"french", true}, {"FRENCH", true}, {"some/path/french", true}, {"german", false},
        {"commentary", true}, {"Commentary", true}, {"extra", false}, {"nothing", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(GameEngine::IsLocalizationEnabled(c.name), c.enabled) << c.name;
    EXPECT_TRUE(GameEngine::IsLocalizationEnabled(folder));   // the folder's own name

    Map<String, bool> languages, others;
    GameEngine::GetAvailableLocalizations(languages, others);
    EXPECT_EQ(languages, (Map<String, bool>{{"french", true}, {"german", false}}));
    EXPECT_EQ(others, (Map<String, bool>{{"commentary", true}}));

    GameEngine::EnabledLocalizedData("commentary", false);
    Deliver();
    EXPECT_FALSE(GameEngine::IsLocalizationEnabled("commentary"));
}

TEST_F(Localizations, ResettingKeepsOnlyTheCurrentLanguage) {
    Start();
    Live()->SetKeyValue(Symbol("Game Language Database"), String("French.langdb"));
    Live()->SetKeyValue(Symbol("Open Localizations"), Set<String>{"german", "commentary"});
    GameEngine::ResetAllLanguageLocalizations();
    EXPECT_EQ(Open(), (Set<String>{"commentary", "french"}));
    EXPECT_TRUE(Logged("commentary"));
    EXPECT_TRUE(Logged("french"));

    // With Dialog System 2.0 the game language decides, among the fifteen language names.
    DlgUtils::Dialog20SetEnabled(true);
    Live()->SetKeyValue(Symbol("Game Language"), String("german"));
    Live()->SetKeyValue(Symbol("Open Localizations"), Set<String>{"french", "german", "polish", "commentary"});
    GameEngine::ResetAllLanguageLocalizations();
    EXPECT_EQ(Open(), (Set<String>{"commentary", "german"}));
}

TEST_F(Localizations, SystemLanguageChoosesItsDatabaseAndOpensItsFolder) {
    {
        ScopedEnv locale("LC_ALL", "fr_FR.UTF-8");
        Start();
    }
    String db;
    EXPECT_TRUE(Live()->GetKeyValue(Symbol("Game Language Database"), db, PropertySet::eSearchLocal));
    EXPECT_EQ(db, "french.langdb");
    EXPECT_EQ(Open(), (Set<String>{"french"}));
    EXPECT_TRUE(Exists("f.txt"));   // the receiver ran at the end of the set-up
    EXPECT_FALSE(Exists("g.txt"));
}

// The project folder's sub-directories in listing order, as the engine counts them.
static std::vector<std::string> ListedFolders(const fs::path& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.' && fs::is_directory(folder / e->d_name)) names.push_back(e->d_name);
    closedir(dir);
    return names;
}

TEST(SubProjects, TheIndexOfTheNamedFolderGoesIntoTheResetWord) {
    EngineFixture f("subproject");
    for (int i = 0; i < 20; ++i) fs::create_directories(f.mResource / ("subgame" + std::to_string(i)));
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    const std::vector<std::string> listed = ListedFolders(f.mResource);
    const unsigned base = GameEngine::GetResetCode() & ~0xFu;
    for (size_t i = 0; i < listed.size(); ++i) {
        GameEngine::SetResetSubProject(0);
        String upper = listed[i];
        upper.ToUpper();
        for (const String& name : std::vector<String>{listed[i], upper + "/", upper + "\\"}) {
            GameEngine::SetSubProject(name);
            // Above 15 the index does not fit: the word stays as it was.
            EXPECT_EQ(GameEngine::GetResetCode(), base | (i < 15 ? unsigned(i + 1) : 0u)) << name;
        }
    }
    GameEngine::SetResetSubProject(3);
    GameEngine::SetSubProject("no such folder");
    EXPECT_EQ(GameEngine::GetResetCode(), base | 3u);
    GameEngine::SetResetSubProject(0);
}

TEST(UserSpace, TheArchiveIsTheUserFoldersFirstSubDirectory) {
    {
        EngineFixture f("userspace-none");
        fs::create_directories(f.mUser / "a");   // a folder comes first: no archive
        ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(GameEngine::GetUserSpaceArchive(), nullptr);
        EXPECT_FALSE(GameEngine::GetUserSpaceAsArchive());
    }
    EngineFixture f("userspace");
    Touch(f.mRoot / "content" / "save.txt");
    const std::string pack = std::string(QV_BINARY_DIR) + "/qvarch_pack '" + (f.mRoot / "content").string() + "' '" +
                             (f.mUser / "a.qvarch").string() + "'";
    fs::create_directories(f.mUser / "zz");
    ASSERT_EQ(std::system(pack.c_str()), 0);
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    QVArchive* archive = GameEngine::GetUserSpaceArchive();
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(FileSysBase::pgFileSys->FindResourceDirectory("save.txt").get(), archive);
}

// A language database's active state: the game language's number and the
// enabled folders that are not languages, registered in its own registry.
TEST_F(Localizations, LanguageDatabasesReflectTheActiveLocalizations) {
    Start();
    Live()->SetKeyValue(Symbol("Game Language"), String("german"));
    GameEngine::EnabledLocalizedData("commentary", true);
    Deliver();
    LanguageDB db;
    db.MarkAsUnused();
    const LocalizeInfo& info = db.GetActiveLocalizations();
    EXPECT_EQ(info.GetLanguage(), 2);
    EXPECT_EQ(info.mFlags, 2u | (1u << 8));
    EXPECT_EQ(db.mRegistry.LocalizationToFlagIndex("commentary"), 0);
    EXPECT_EQ(LanguageDB::GetActiveLanguage(), "german");

    LanguageDB::SetGameLanguage("French");
    const String folder = FileSysBase::pgFileSys->GetHomeDirName(FileSysBase::eHome_GameData) + "Localized/french/";
    EXPECT_EQ(LanguageDB::GetGameLanguage(), "french");
    EXPECT_TRUE(Logged("Enabled Localized directory " + folder));
    EXPECT_EQ(LanguageDB::GetActiveLanguage(), "french");
}
