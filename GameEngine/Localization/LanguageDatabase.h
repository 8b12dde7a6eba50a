// The classic language chain: every line of the game as a LanguageResource in
// one ".langdb" database; one database at a time is the game database.
#pragma once

#include "Animation/Animation.h"
#include "Audio/SoundData.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"

class LanguageResource {
public:
    enum : uint32_t { eSynthesized = 0x1, eLipsyncIgnoreText = 0x2, eHideSubtitles = 0x4, eIsVoiced = 0x8, eIsSilent = 0x10 };
    static constexpr int kLipSyncAnimationPriority = 10000;
    static const char* const msStripCommentsKey;

    LanguageResource() = default;
    LanguageResource(const LanguageResource& other);
    LanguageResource& operator=(const LanguageResource& other);
    ~LanguageResource();

    int GetID() const { return mId; }
    String GetText() const { return mText; }
    String GetPrefix() const { return mPrefix; }
    Handle<SoundData> GetVoiceData() const { return mhVoiceData; }
    Handle<Animation> GetAnimation() const { return mhAnimation; }
    bool GetShared() const { return mShared; }
    bool GetAllowSharing() const { return mAllowSharing; }
    const String& GetName() const { return mName; }

    void SetID(int id);
    // Line breaks become LF; surrounding blanks and line breaks go.
    void SetText(const String& text);
    void SetVoiceData(const Handle<SoundData>& voice) { mhVoiceData = voice; SetDirty(true); }
    void SetAnimation(const Handle<Animation>& anim) { mhAnimation = anim; SetDirty(true); }
    void SetShared(bool shared) { mShared = shared; SetDirty(true); }
    void SetDirty(bool dirty);

    Handle<SoundData> RetrieveVoiceData() const;
    Handle<Animation> RetrieveAnimation() const;
    float GetVoiceLength() const;
    float GetTextLength() const;
    float GetLength();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int               mId = 0;
    String            mPrefix;
    String            mText;
    Handle<Animation> mhAnimation;
    Handle<SoundData> mhVoiceData;
    bool              mShared = false;
    bool              mAllowSharing = true;
    bool              mbNoAnim = false;
    Ptr<Animation>    mpLipsyncAnimation;   // owned; pointers are never serialized
    Flags             mFlags;

private:
    String mName;                 // "<id>.langres"
    bool   mbDirty = false;
    bool   mbOverrideLooked = false;
    float  mLengthOverride = 0.0f;
};

class LanguageDatabase {
public:
    static void Initialize() {}
    // Drops the game database (its name leaves the open localizations).
    static void Shutdown();
    static Handle<LanguageDatabase> GetGameLangDB();
    // The game database's object, or null.
    static LanguageDatabase* GetGameLangDBObject();
    static void SetGameLangDB(const String& name);
    static bool InitializeGameLangDB();
    static void ReleaseGameLangDB();

    Ptr<LanguageResource> GetResource(int id) const;
    Ptr<LanguageResource> GetResourceByFile(const String& name) const;
    // A new line of this database under a free id (ids below 1 ask for one).
    LanguageResource* AddResource(int id);
    static void EnforceNewlines(String& text);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Map<int, LanguageResource> mLanguageResources;
    String                     mName;
};

inline void PtrModifyRefCount(LanguageResource*, int) {}
inline void PtrModifyRefCount(LanguageDatabase*, int) {}
