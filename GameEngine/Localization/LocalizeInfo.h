// A line variant's language and localizations packed in one word, and the
// registry that gives a database's localization names their bit numbers.
#pragma once

#include <cstdint>

#include "Containers/Map.h"
#include "Foundation/String.h"
#include "Foundation/TRect.h"

class MetaClassDescription;
class LocalizationRegistry;

class LocalizeInfo {
public:
    using LanguageT = int;
    // Bits 7..0 the language number, bit 8 + i localization i.
    static constexpr int kLocalizationBitBase = 8;
    static const TRange<int> msLocalizationIndexRange;

    int GetLanguage() const { return int(mFlags & 0xFF); }
    void SetLanguage(LanguageT language) { mFlags = (mFlags & ~0xFFu) | (uint32_t(language) & 0xFFu); }
    // Indexes outside 0..23 are ignored.
    void SetLocalization(int index, bool on);
    // 0 when the language differs or this needs a localization the request
    // lacks, else 1 + the number of localizations this needs.
    int MatchScore(const LocalizeInfo& request) const;
    // The language number (1 to 15) of an exact language name, else 0.
    static LanguageT EnumerateLanguage(const String& name);
    // Rebuilt from the game language and the enabled localized folders;
    // names the registry lacks are registered in it.
    void ReflectActive(LocalizationRegistry& registry);
    void Clear() { mFlags = 0; }
    bool operator==(const LocalizeInfo& o) const { return mFlags == o.mFlags; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    uint32_t mFlags = 0;
};

class LocalizationRegistry {
public:
    // The index of the exact name, or -1.
    int LocalizationToFlagIndex(const String& name) const;
    // The smallest free index, or -1 when all 24 are taken. Does not look
    // for the name first.
    int Register(const String& name);
    void Clear();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Map<String, int> mFlagIndexMap;
    Map<int, String> mFlagIndexMapReverse;
};
