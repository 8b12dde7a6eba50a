// One line of a node-based dialog: its localized variants, voice and lip-sync
// names, flags and an optional fixed length. Lines live inside language
// databases and are reached by id or by the handle named "<id>.lang".
#pragma once

#include <cstdint>

#include "Animation/Animation.h"
#include "Audio/SoundData.h"
#include "Containers/DCArray.h"
#include "Foundation/TRect.h"
#include "Localization/LocalizeInfo.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/MetaOperationDescription.h"

class LanguageResLocal {
public:
    void Clear();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String       mPrefix;
    String       mText;
    LocalizeInfo mLocalInfo;
};

class LanguageRes {
public:
    enum : uint32_t {
        eSynthesized = 0x1,
        eLipsyncIgnoreText = 0x2,
        eHideSubtitles = 0x4,
        eIsVoiced = 0x8,
        eIsSilent = 0x10,
        eNoAnim = 0x20,
        eResolved = 0x40,   // the variant queries use mResolvedLocalData alone
    };
    static const TRange<unsigned long> msProjIDRange, msLangIDRange, msResIDRange;
    static constexpr int kLipSyncAnimationPriority = 10000;

    LanguageRes() = default;
    // A copy is not bound to the cache record: destroying it must not unbind the original.
    LanguageRes(const LanguageRes& other);
    LanguageRes& operator=(const LanguageRes& other);
    ~LanguageRes();

    // No masking: a field out of its range spills into its neighbour.
    static unsigned long ConstructID(unsigned long project, unsigned long database, unsigned long local);
    static void ParseID(unsigned long id, unsigned long& project, unsigned long& database, unsigned long& local);

    const LanguageResLocal* GetExactLocalizedMatch(const LocalizeInfo& info) const;
    const LanguageResLocal* GetBestLocalizedMatch(const LocalizeInfo& info) const;
    const String& GetText(const LocalizeInfo& info, bool exact) const;
    const String& GetPrefix(const LocalizeInfo& info, bool exact) const;
    String GetResourceName() const;

    Handle<SoundData> RetrieveVoiceData(bool mustLoad) const;
    float GetVoiceLength() const;
    Handle<Animation> RetrieveAnimation(bool) const;
    float GetTextLength(const LocalizeInfo& info) const;
    // Takes the length of a silent line from its first "silent" acting command.
    void TestForLengthOverride(const LocalizeInfo& info);
    float GetLength(const LocalizeInfo& info);

    void Clear();
    // Ends the binding to the object-cache record that serves this line.
    void ClearHOI();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    unsigned long                mID = 0;
    unsigned long                mIDAlias = 0;
    Flags                        mFlags;
    Handle<Animation>            mhAnimation;
    Handle<SoundData>            mhVoiceData;
    DCArray<LanguageResLocal>    mLocalData;
    LanguageResLocal             mResolvedLocalData;
    float                        mLengthOverride = 0.0f;
    HandleBase                   mhHOI;   // the cache record serving this line; not serialized
};

// The length a "silent" acting command inside "{" "}" gives (0 when none):
// the first valid silent command decides.
float LanguageSilentCommandLength(const String& text);

void Localization_RegisterTypes();
