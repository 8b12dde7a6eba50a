// The node-based dialog switch ("dialog_system_info.prop"), the script-node
// blocking default, the node-kind names scripts use and the text helpers
// lines and text nodes share with the classic dialogs.
#pragma once

#include "Containers/DCArray.h"
#include "Foundation/Range.h"
#include "Foundation/String.h"

class DlgUtils {
public:
    static const char* const kDlgSystemInfoPropName;    // "dialog_system_info.prop"
    static const char* const kDlgSystemInfoVersionKey;  // "Dialog System Version"

    // The version goes back to unknown; the next query reads the file again.
    static void ResetDialog20Enabled();
    // Whether the node-based system (version 2) is selected; the file is
    // read at most once between resets.
    static bool Dialog20Enabled();
    // Turns the system on; it cannot be turned off once on.
    static void Dialog20SetEnabled(const bool& enable);

    static bool GetScriptNodeBlockingDefault();
    static void SetScriptNodeBlockingDefault(bool blocking);

    // The class id of a lower-case kind name; 17 for none.
    static int NodeClassIDByName(const String& name, bool exact);

    // Director's comments ("[" ... "]") and acting commands ("{" ... "}")
    // removed, delimiters included, then the surrounding white space.
    static void RemoveAllComments(String& text);
    // The texts between each begin marker and the end marker after it
    // (markers matched without regard to case, not nested), replacing out;
    // with ranges, also each pair's span, markers included (one per text).
    static void RetrieveMarkedText(const String& text, DCArray<String>& out, const char* begin, const char* end,
                                   DCArray<Range>* ranges = nullptr);
};
