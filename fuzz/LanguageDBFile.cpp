// Reads arbitrary bytes as a ".landb" file: any input must load or be refused
// cleanly; a database that loads answers lookups by id with aliases.
#include "LanguageFuzz.h"
#include "Localization/LanguageDB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return LanguageFuzzOne<LanguageDB>(
        data, size, "fuzz.landb",
        [](LanguageDB& db) {
            db.MarkAsUnused();
            db.miUniqueID = 1;
            db.mProjectID = 1;
            db.mRegistry.Register("demo");
            LanguageRes& res = db.mLanguageResources[LanguageRes::ConstructID(1, 1, 1)];
            res.mID = LanguageRes::ConstructID(1, 1, 1);
            res.mIDAlias = res.mID;
            LanguageResLocal local;
            local.mText = "{silent 2} hello";
            local.mLocalInfo.SetLanguage(1);
            res.mLocalData.Push_Back(local);
            ProjectDatabaseIDPair pair;
            db.mExpandedIDRanges.Push_Back(pair);
        },
        [](LanguageDB& db) {
            LocalizeInfo english;
            english.SetLanguage(1);
            for (auto& [id, res] : db.mLanguageResources) {
                res.GetBestLocalizedMatch(english);
                res.GetExactLocalizedMatch(english);
                res.TestForLengthOverride(english);
                LanguageDB::FindResourceGlobal(id, nullptr, true);
                db.IsIDWithinLanguageIDRanges(id);
            }
            db.MarkAsUnused();
        });
}
