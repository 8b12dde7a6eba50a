// A classic dialog element's reference to a line of the game database: the
// id, and a cached copy of the line refreshed on request.
#pragma once

#include "Localization/LanguageDatabase.h"

class LanguageResourceProxy {
public:
    static constexpr int kUninitID = -1;
    struct ProxyElems {
        String            mPrefix, mText;
        bool              mShared = false, mAllowSharing = false, mNoAnim = false;
        uint32_t          mFlags = 0;
        Handle<Animation> mhAnimation;
        Handle<SoundData> mhVoiceData;
        int               mUnused = 0;
        void Clear() { *this = ProxyElems(); }
    };
    static bool msbRetainIDOnCopy;

    LanguageResourceProxy() = default;
    LanguageResourceProxy(const LanguageResourceProxy& other) { *this = other; }
    LanguageResourceProxy& operator=(const LanguageResourceProxy& other);

    Ptr<LanguageResource> GetLangRes() const;
    bool HasValidLangRes() const { return GetLangRes().get() != nullptr; }
    void RefreshFromDB();
    String GetText(bool refresh);
    String GetPrefix(bool refresh);
    void Initialize(const Handle<LanguageDatabase>& db);
    const ProxyElems& GetElems() const { return mElems; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int mLangID = kUninitID;

private:
    void CopyFrom(const LanguageResource& res);
    ProxyElems mElems;
};
