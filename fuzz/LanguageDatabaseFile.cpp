// Reads arbitrary bytes as a ".langdb" file: any input must load or be
// refused cleanly; a database that loads answers lookups by file and lengths.
#include "LanguageFuzz.h"
#include "Localization/LanguageDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return LanguageFuzzOne<LanguageDatabase>(
        data, size, "fuzz.langdb",
        [](LanguageDatabase& db) {
            LanguageResource* r = db.AddResource(5);
            r->SetText("{silent 1.5} [aside] hello");
            r->mFlags = Flags(LanguageResource::eIsSilent);
        },
        [](LanguageDatabase& db) {
            for (auto& [id, res] : db.mLanguageResources) {
                res.GetLength();
                db.GetResourceByFile(res.GetName());
            }
            db.AddResource(-1);
        });
}
