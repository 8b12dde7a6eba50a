// The Dialog System 2.0 switch (preference "Enable Dialog System 2.0"). Until
// node-based dialogs are built it is only remembered.
#pragma once

class DlgUtils {
public:
    static void ResetDialog20Enabled();
    static bool Dialog20Enabled();
    static void Dialog20SetEnabled(const bool& enable);
};
