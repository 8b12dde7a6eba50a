// "LanguageLookup.llm": for each dialog the block of line ids its database
// covers and single ids outside it, so a line's dialog can be found (and
// loaded) before the dialog is.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/Set.h"
#include "Foundation/String.h"
#include "Foundation/TRect.h"
#include "ObjectModel/Handle.h"

class Dlg;
// Dialogs sit above localization: a dialog handle here finds the dialog's type
// in the registry by name (null before the dialog types are registered).
template <>
MetaClassDescription* Handle<Dlg>::GetTypeDescription();

class LanguageLookupMap {
public:
    class DlgIDSet {
    public:
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
        TRange<unsigned long> mIDRange;
        Set<unsigned long>    mAdditionalIDs;
        Handle<Dlg>           mhDlg;
    };

    static const char* const msMapName;
    static Handle<LanguageLookupMap> GetMap();

    // The dialog of the id, a loaded one preferred; empty when none matches.
    String LookupDlgForLanguageID(unsigned long id) const;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DCArray<DlgIDSet> mIDSets;
};
