// The node-based dialog switch ("dialog_system_info.prop"), the script-node
// blocking default and the node-kind names scripts use.
#pragma once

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
};
