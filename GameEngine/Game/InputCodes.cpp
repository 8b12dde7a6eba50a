// Display names of the input codes and the platform key translators.
#include "Game/InputCodes.h"

#include <algorithm>

#include "Containers/DArray.h"
#include "Game/PlatformInputMapper.h"

static const char kUnknown[] = " - UNKNOWN - ";

static void AddRange(std::vector<InputCodeName>& names, int first, int last, const char* prefix, int firstNumber) {
    for (int code = first; code <= last; ++code)
        names.push_back({code, String::Format("%s%d", prefix, firstNumber + (code - first))});
}

static void AddLetters(std::vector<InputCodeName>& names) {
    for (int code = 'A'; code <= 'Z'; ++code) names.push_back({code, String(1, char(code))});
}

static std::vector<InputCodeName> BuildInputCodeNames() {
    static const struct { int mCode; const char* mpName; } kSingles[] = {
        {0, "None"}, {8, "Backspace"}, {9, "Tab"}, {12, "Clear"}, {13, "Return"}, {16, "Shift"},
        {17, "Control"}, {18, "Alt"}, {19, "Pause"}, {20, "Caps Lock"}, {27, "Escape"}, {32, "Space Bar"},
        {33, "Page Up"}, {34, "Page Down"}, {35, "End"}, {36, "Home"}, {37, "Left"}, {38, "Up"},
        {39, "Right"}, {40, "Down"}, {42, "Print Screen"}, {44, "Snapshot"}, {45, "Insert"}, {46, "Delete"},
        {47, "Delp"}, {91, "Left Windows"}, {92, "Right Windows"}, {93, "Application"},
        {106, "NumberPad *"}, {107, "NumberPad +"}, {109, "NumberPad -"}, {110, "NumberPad ."},
        {111, "NumberPad /"}, {144, "Num Lock"}, {145, "Scroll Lock"}, {160, "Left Shift"},
        {161, "Right Shift"}, {162, "Left Control"}, {163, "Right Control"}, {164, "Left Menu"},
        {165, "Right Menu"}, {186, "Colon"}, {187, "Equals"}, {188, "Comma"}, {189, "Minus"},
        {190, "Period"}, {191, "Slash"}, {192, "Tilde"}, {219, "Left Bracket"}, {220, "Backslash"},
        {221, "Right Bracket"}, {222, "Quote"}, {256, "Enter"}, {524, "D-Pad Up"}, {525, "D-Pad Down"},
        {526, "D-Pad Right"}, {527, "D-Pad Left"}, {768, "Mouse Left Button"}, {769, "Mouse Right Button"},
        {770, "Mouse Middle Button"}, {771, "Mouse X Button"}, {772, "Mouse Double Left Button"},
        {784, "Mouse Move"}, {800, "Mouse Rollover"}, {801, "Mouse Wheel Up"}, {802, "Mouse Wheel Down"},
        {1024, "Left stick move"}, {1025, "Right stick move"}, {1026, "Trigger move"},
        {1280, "Gesture 2-Touch Single Tap"}, {1281, "Gesture 2-Touch Double Tap"},
        {1296, "Gesture 1-Touch Swipe Left"}, {1297, "Gesture 1-Touch Swipe Up"},
        {1298, "Gesture 1-Touch Swipe Right"}, {1299, "Gesture 1-Touch Swipe Down"},
        {1300, "Gesture 2-Touches Swipe Left"}, {1301, "Gesture 2-Touches Swipe Up"},
        {1302, "Gesture 2-Touches Swipe Right"}, {1303, "Gesture 2-Touches Swipe Down"},
    };
    std::vector<InputCodeName> names;
    for (const auto& s : kSingles) names.push_back({s.mCode, s.mpName});
    AddRange(names, '0', '9', "", 0);
    AddLetters(names);
    AddRange(names, 96, 105, "NumberPad ", 0);
    AddRange(names, 112, 123, "F", 1);
    AddRange(names, 512, 523, "Button ", 0);
    std::sort(names.begin(), names.end(), [](const InputCodeName& a, const InputCodeName& b) { return a.mCode < b.mCode; });
    return names;
}

static std::vector<InputCodeName> BuildPlatformInputCodeNames() {
    static const char* const kXbox[] = {"Xbox A", "Xbox B", "Xbox X", "Xbox Y", "Xbox L", "Xbox R",
                                        "Xbox Left Trigger", "Xbox Right Trigger", "Xbox Start", "Xbox Back",
                                        "Xbox Left Stick", "Xbox Right Stick", "Xbox Left", "Xbox Right",
                                        "Xbox Up", "Xbox Down"};
    static const char* const kWii[] = {"Wii A", "Wii B", "Wii 1", "Wii 2", "Wii +", "Wii -", "Wii Home",
                                       "Wii Left", "Wii Right", "Wii Up", "Wii Down", "Wii C", "Wii Z"};
    static const char* const kPS3[] = {"PS3 Square", "PS3 Triangle", "PS3 Circle", "PS3 Cross", "PS3 L1",
                                       "PS3 L2", "PS3 L3", "PS3 R1", "PS3 R2", "PS3 R3", "PS3 Start",
                                       "PS3 Select", "PS3 Left", "PS3 Right", "PS3 Up", "PS3 Down"};
    std::vector<InputCodeName> names;
    int code = 4352;
    for (const char* n : kXbox) names.push_back({code++, n});
    code = 4608;
    for (const char* n : kWii) names.push_back({code++, n});
    code = 4864;
    for (const char* n : kPS3) names.push_back({code++, n});
    names.push_back({eInputCode_IPhoneDoubleTap, "IPhone Double Tap"});
    return names;
}

const std::vector<InputCodeName>& GetInputCodeNames() {
    static const std::vector<InputCodeName> sNames = BuildInputCodeNames();
    return sNames;
}

const std::vector<InputCodeName>& GetPlatformInputCodeNames() {
    static const std::vector<InputCodeName> sNames = BuildPlatformInputCodeNames();
    return sNames;
}

static const String* FindName(const std::vector<InputCodeName>& names, int code) {
    const auto it = std::lower_bound(names.begin(), names.end(), code,
                                     [](const InputCodeName& n, int c) { return n.mCode < c; });
    return it != names.end() && it->mCode == code ? &it->mName : nullptr;
}

String GetPlatformInputCodeName(int code) {
    const String* name = FindName(GetPlatformInputCodeNames(), code);
    return name ? *name : String(kUnknown);
}

String GetInputCodeName(int code) {
    const String* name = FindName(GetInputCodeNames(), code);
    if (!name) return kUnknown;
    String text = *name;
    const Ptr<PlatformInputMapper> mapper = PlatformInputMapper::GetActive();
    if (!mapper) return text;
    DArray<int> platformCodes;
    mapper->GetMappingForInput(code, platformCodes);
    for (int i = 0; i < platformCodes.GetSize(); ++i)
        text += (i == 0 ? " (" : ", ") + GetPlatformInputCodeName(platformCodes[i]);
    if (platformCodes.GetSize() > 0) text += ")";
    return text;
}

int MacKeyCodeToInputCode(int key) {
    static const struct { int mKey; int mCode; } kFunctionKeys[] = {
        {0xF700, 38}, {0xF701, 40}, {0xF702, 37}, {0xF703, 39}, {0xF727, 45}, {0xF728, 46}, {0xF729, 36},
        {0xF72B, 35}, {0xF72C, 33}, {0xF72D, 34}, {0xF72E, 42}, {0xF72F, 145}, {0xF730, 19},
    };
    if (key == eInputCode_Shift || key == eInputCode_Control || key == eInputCode_Alt) return key;
    for (const auto& f : kFunctionKeys)
        if (key == f.mKey) return f.mCode;
    if (key >= 0xF704 && key <= 0xF70F) return 112 + (key - 0xF704);
    if (key >= 'a' && key <= 'z') key -= 32;
    return key >= 0 && key < 256 ? key : 0;
}

int WinVKeyToInputCode(int vkey) {
    static const struct { int mFirst, mLast; } kSelf[] = {
        {8, 9}, {12, 13}, {16, 20}, {27, 27}, {32, 40}, {42, 42}, {44, 57}, {65, 90}, {96, 105},
        {112, 123}, {144, 145}, {160, 165}, {186, 192}, {219, 222},
    };
    switch (vkey) {
    case 1: return eInputCode_MouseLeftButton;
    case 2: return eInputCode_MouseRightButton;
    case 4: return eInputCode_MouseMiddleButton;
    default: break;
    }
    for (const auto& r : kSelf)
        if (vkey >= r.mFirst && vkey <= r.mLast) return vkey;
    return 0;
}
