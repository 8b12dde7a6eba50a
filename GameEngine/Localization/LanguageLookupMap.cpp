// Which dialog holds a line id: the map prefers a dialog that is loaded.
#include "Localization/LanguageLookupMap.h"

#include "Localization/LocalizationServices.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

const char* const LanguageLookupMap::msMapName = "LanguageLookup.llm";

template <>
struct MetaTypeName<TRange<unsigned long>> {
    static String Get() { return "TRange<unsigned long>"; }
};
template <>
struct MetaClassDescriber<TRange<unsigned long>> {
    static void Describe(MetaClassDescription* pDesc) {
        pDesc->mFlags |= MetaFlag_NoBlock | MetaFlag_ValueType;
        META_MEMBER(pDesc, TRange<unsigned long>, min);
        META_MEMBER(pDesc, TRange<unsigned long>, max);
    }
};

template <>
MetaClassDescription* Handle<Dlg>::GetTypeDescription() {
    return MetaClassDescription::FindMetaClassDescription(Symbol("Dlg"));
}

Handle<LanguageLookupMap> LanguageLookupMap::GetMap() { return Handle<LanguageLookupMap>(String(msMapName)); }

String LanguageLookupMap::LookupDlgForLanguageID(unsigned long id) const {
    String result;
    for (int i = 0; i < mIDSets.GetSize(); ++i) {
        if (!mIDSets[i].mIDRange.Within(id)) continue;
        result = mIDSets[i].mhDlg.GetObjectName();
        if (GetLocalizationServices().mDlgLoaded(result)) return result;
    }
    for (int i = 0; i < mIDSets.GetSize(); ++i) {
        if (!mIDSets[i].mAdditionalIDs.count(id)) continue;
        result = mIDSets[i].mhDlg.GetObjectName();
        if (GetLocalizationServices().mDlgLoaded(result)) return result;
    }
    return result;
}

void LanguageLookupMap::DlgIDSet::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgIDSet, mIDRange);
    META_MEMBER(pDesc, DlgIDSet, mAdditionalIDs);
    META_MEMBER(pDesc, DlgIDSet, mhDlg);
}

void LanguageLookupMap::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "llm";
    META_MEMBER(pDesc, LanguageLookupMap, mIDSets);
}
