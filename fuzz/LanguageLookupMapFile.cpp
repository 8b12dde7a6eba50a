// Reads arbitrary bytes as "LanguageLookup.llm": any input must load or be
// refused cleanly; a map that loads answers lookups.
#include "LanguageFuzz.h"
#include "Localization/LanguageLookupMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return LanguageFuzzOne<LanguageLookupMap>(
        data, size, "LanguageLookup.llm",
        [](LanguageLookupMap& map) {
            LanguageLookupMap::DlgIDSet set;
            set.mIDRange = TRange<unsigned long>(1, 9);
            set.mAdditionalIDs.insert(20);
            set.mhDlg = "intro.dlog";
            map.mIDSets.Push_Back(set);
        },
        [](LanguageLookupMap& map) {
            for (unsigned long id : {0ul, 1ul, 9ul, 20ul, 0xFFFFFFFFul}) map.LookupDlgForLanguageID(id);
        });
}
