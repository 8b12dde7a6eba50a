// What localization needs of the dialog layers above it, filled in by
// ConnectServices (and by tests). Unset, there are no dialogs: the lookup map
// finds no database, no dialog instance is current and aliases take one step.
#pragma once

#include "Foundation/Service.h"
#include <vector>

#include "Foundation/String.h"

class MetaClassDescription;
template <class T>
struct MetaTypeName;

class HandleObjectInfo;
class LanguageDB;

struct LocalizationServices {
    // Node-based dialogs, by resource name.
    Service<bool(const String& dlg)> mDlgLoaded;                  // loaded now, nothing is loaded
    Service<LanguageDB*(const String& dlg)> mDlgLoadLangDB;       // loads the dialog; its database
    Service<HandleObjectInfo*(LanguageDB* db)> mFindDlgByLanguageDB;   // the owning dialog's record
    // The dialog manager: its behaviour flags (0x1 endless alias chains) and
    // the dialog id current while a chore instance is built (false: none).
    Service<int()> mDlgBehaviorFlags;
    Service<bool(int& id)> mDlgCurrentDialogID;
    // The classic dialog manager: the instance a chore is built for (false:
    // none) and an instance's show-subtitles setting (false: no instance).
    Service<bool(int& id)> mClassicBuildingInstanceID;
    Service<bool(int instance, bool& show)> mClassicShowSubtitles;
    // Acting: the line length the first valid "silent" acting command of a
    // line's text gives (0: none).
    Service<float(const String& text)> mSilentLineLength;
};
inline LocalizationServices& GetLocalizationServices() {
    static LocalizationServices sServices;
    return sServices;
}

// Object data named "dialog_instance" on a line's controller: the dialog
// instance that spoke it.
struct DialogInstanceID {
    int mID = -1;
    static const char* const msObjectDataName;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
// Registered under the dialog instance's name for it.
template <>
struct MetaTypeName<DialogInstanceID> {
    static String Get();
};

// Text with its director's comments ("[" ... "]") removed, and those comments
// in text order.
String LanguageStripComments(const String& text);
void LanguageRetrieveMarkedText(const String& text, const char* begin, const char* end,
                                std::vector<String>& out);
