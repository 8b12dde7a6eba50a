// Variant matching by language and localizations, and the per-database
// registry of localization names.
#include "Localization/LocalizeInfo.h"

#include <bit>
#include <set>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/Flags.h"
#include "Game/GameEngine.h"
#include "Localization/LanguageDB.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

const TRange<int> LocalizeInfo::msLocalizationIndexRange(0, 23);

void LocalizeInfo::SetLocalization(int index, bool on) {
    if (!msLocalizationIndexRange.Within(index)) return;
    const uint32_t bit = 1u << (kLocalizationBitBase + index);
    mFlags = on ? (mFlags | bit) : (mFlags & ~bit);
}

int LocalizeInfo::MatchScore(const LocalizeInfo& request) const {
    if ((mFlags & 0xFF) != (request.mFlags & 0xFF)) return 0;
    const uint32_t need = mFlags & ~0xFFu;
    if (need & ~request.mFlags) return 0;
    return 1 + std::popcount(need);
}

LocalizeInfo::LanguageT LocalizeInfo::EnumerateLanguage(const String& name) {
    for (int i = 1; i <= LanguageDB::kNumLanguages; ++i)
        if (LanguageDB::LanguageName(i) == name) return i;
    return 0;
}

void LocalizeInfo::ReflectActive(LocalizationRegistry& registry) {
    mFlags = 0;
    SetLanguage(EnumerateLanguage(LanguageDB::GetGameLanguage()));
    Map<String, bool> languages, others;
    GameEngine::GetAvailableLocalizations(languages, others);
    for (const auto& [name, enabled] : others) {
        if (!enabled) continue;
        int index = registry.LocalizationToFlagIndex(name);
        if (index < 0) index = registry.Register(name);
        if (index >= 0) SetLocalization(index, true);
        else
            ConsoleMessage(0) << "Warning, unable to find registration for localization \"" << name
                              << "\" in the given localization registry\n";
    }
}

void LocalizeInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    // The word is a Flags in streams; the class keeps it as a plain word for its bit arithmetic.
    static_assert(sizeof(Flags) == sizeof(uint32_t));
    MetaAddMember<Flags>(pDesc, "mFlags", MetaMemberOffset<LocalizeInfo, uint32_t>(&LocalizeInfo::mFlags));
}

int LocalizationRegistry::LocalizationToFlagIndex(const String& name) const {
    const int* index = mFlagIndexMap.ValueAtKey(name);
    return index ? *index : -1;
}

int LocalizationRegistry::Register(const String& name) {
    std::set<int> used;
    for (const auto& [n, index] : mFlagIndexMap) used.insert(index);
    for (int index = LocalizeInfo::msLocalizationIndexRange.min; index <= LocalizeInfo::msLocalizationIndexRange.max;
         ++index) {
        if (used.count(index)) continue;
        mFlagIndexMap[name] = index;
        mFlagIndexMapReverse[index] = name;
        return index;
    }
    return -1;
}

void LocalizationRegistry::Clear() {
    mFlagIndexMap.clear();
    mFlagIndexMapReverse.clear();
}

void LocalizationRegistry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, LocalizationRegistry, mFlagIndexMap);
    META_MEMBER(pDesc, LocalizationRegistry, mFlagIndexMapReverse);
}
