// A reference to a node-based dialog line by id, resolved afresh on every
// query, so its text follows the game language.
#pragma once

#include "Localization/LanguageRes.h"
#include "ObjectModel/Flags.h"

class LanguageResProxy {
public:
    LanguageResProxy() = default;
    explicit LanguageResProxy(unsigned long id) : mID(id) {}
    LanguageResProxy(const LanguageResProxy& other) = default;
    LanguageResProxy& operator=(const LanguageResProxy& other) = default;
    ~LanguageResProxy() { mID = 0; }

    // The line, or null; `info` receives the serving database's active localizations.
    LanguageRes* GetLanguageRes(LocalizeInfo& info, bool followAlias) const;
    String GetText(bool followAlias, bool = false) const;
    String GetPrefix(bool followAlias, bool = false) const;
    const Flags& GetFlags(bool followAlias, bool = false) const;

    static void Initialize();
    static void Shutdown();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    unsigned long mID = 0;
};

inline void PtrModifyRefCount(LanguageResProxy*, int) {}
