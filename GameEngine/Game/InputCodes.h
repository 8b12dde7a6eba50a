// The input-code number space: keys, controller buttons, mouse buttons, pointer
// movement, rollover, wheel, sticks and touch gestures, with their display
// names, the console-pad codes, and the translation of platform key codes.
#pragma once

#include <vector>

#include "Foundation/String.h"

enum InputCode : int {
    eInputCode_None = 0,
    eInputCode_Shift = 16,
    eInputCode_Control = 17,
    eInputCode_Alt = 18,
    eInputCode_Enter = 256,
    eInputCode_Button0 = 512,
    eInputCode_MouseLeftButton = 768,
    eInputCode_MouseRightButton = 769,
    eInputCode_MouseMiddleButton = 770,
    eInputCode_MouseXButton = 771,
    eInputCode_MouseDoubleLeftButton = 772,
    eInputCode_MouseMove = 784,
    eInputCode_MouseRollover = 800,
    eInputCode_MouseWheelUp = 801,
    eInputCode_MouseWheelDown = 802,
    eInputCode_TwoTouches = 1304,     // queued by the window; no display name
    eInputCode_ThreeTouches = 1305,
    eInputCode_IPhoneDoubleTap = 5120,  // a platform code
};

struct InputCodeName {
    int    mCode;
    String mName;
};

// Every input code that has a display name, ascending by code.
const std::vector<InputCodeName>& GetInputCodeNames();
// Every console-pad and phone platform code with its name, ascending by code.
const std::vector<InputCodeName>& GetPlatformInputCodeNames();

// The display name, followed by " (" the names of the platform codes the active
// platform mapper relates to it ")" when there are any; " - UNKNOWN - " for a
// code without a name.
String GetInputCodeName(int code);
// The name of a platform code; " - UNKNOWN - " for others.
String GetPlatformInputCodeName(int code);

// A character code of the desktop key convention (function keys from 0xF700)
// to an input code; 0 when it has none.
int MacKeyCodeToInputCode(int key);
// A desktop virtual-key code to an input code; 0 when it has none.
int WinVKeyToInputCode(int vkey);
