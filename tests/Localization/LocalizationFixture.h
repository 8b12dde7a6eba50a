// Shared helpers of the localization tests: a preferences set standing in for
// the engine's, in-memory databases, and a stand-in for the dialog layers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Acting/ActingCommand.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "Localization/LocalizationServices.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Localization_RegisterTypes();
        mpCache = new ObjCacheMgr();
        mSavedPrefs = GameEngine::GetPreferences();
        GameEngine::GetPreferences() = Handle<PropertySet>(&mPrefs, "test_prefs.prop", false);
        SetLanguage("english");
        GetLocalizationServices() = LocalizationServices();
        // Silent lines take their lengths from the acting commands, as in the engine.
        GetLocalizationServices().mSilentLineLength = [](const String& text) {
            return ActingCommand::SilentLineLength(text, String());
        };
    }
    void TearDown() override {
        GetLocalizationServices() = LocalizationServices();
        mDatabases.clear();
        GameEngine::GetPreferences() = mSavedPrefs;
        delete mpCache;
        EXPECT_TRUE(LanguageDB::GetList().empty());
    }

    void SetLanguage(const char* language) { mPrefs.SetKeyValue(Symbol("Game Language"), String(language)); }

    // A database in the global list, numbered as given.
    LanguageDB& AddDB(int number, unsigned long project = 1) {
        mDatabases.push_back(std::make_unique<LanguageDB>());
        LanguageDB& db = *mDatabases.back();
        db.miUniqueID = number;
        db.mProjectID = project;
        return db;
    }
    // A line with one variant per language given ("english", "german", ...).
    static LanguageRes& AddLine(LanguageDB& db, unsigned long id, std::vector<std::pair<const char*, const char*>> texts,
                                unsigned long alias = 0) {
        LanguageRes& res = db.mLanguageResources[id];
        res.mID = id;
        res.mIDAlias = alias;
        for (const auto& [language, text] : texts) {
            LanguageResLocal local;
            local.mText = text;
            local.mPrefix = String(language) + "-speaker";
            local.mLocalInfo.SetLanguage(LocalizeInfo::EnumerateLanguage(language));
            res.mLocalData.Push_Back(local);
        }
        return res;
    }
    static std::vector<LanguageDB*> ListOrder() {
        std::vector<LanguageDB*> order;
        for (LanguageDB* db : LanguageDB::GetList()) order.push_back(db);
        return order;
    }

    ObjCacheMgr* mpCache = nullptr;
    PropertySet mPrefs;
    Handle<PropertySet> mSavedPrefs;
    std::vector<std::unique_ptr<LanguageDB>> mDatabases;
};

// Dialogs by name, each with its own database; "loaded" decides whether the
// lookup map sees it as loaded. Loading one on demand is recorded.
struct DialogStandIn {
    struct Dialog {
        std::unique_ptr<LanguageDB> db;
        bool loaded = false;
    };
    std::map<std::string, Dialog> dialogs;
    std::vector<std::string> loads;

    LanguageDB& Add(const std::string& name, bool loaded) {
        Dialog& d = dialogs[name];
        d.db = std::make_unique<LanguageDB>();
        d.db->MarkAsUnused();   // reached only through its dialog
        d.loaded = loaded;
        return *d.db;
    }
    void Install() {
        GetLocalizationServices().mDlgLoaded = [this](const String& name) {
            auto it = dialogs.find(name);
            return it != dialogs.end() && it->second.loaded;
        };
        GetLocalizationServices().mDlgLoadLangDB = [this](const String& name) -> LanguageDB* {
            auto it = dialogs.find(name);
            if (it == dialogs.end()) return nullptr;
            if (!it->second.loaded) loads.push_back(name);
            it->second.loaded = true;
            return it->second.db.get();
        };
    }
};
