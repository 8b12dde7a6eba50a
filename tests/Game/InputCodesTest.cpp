// Input codes: display names, the built-in platform table, the key translators
// and the name table the raw event's code member carries.
#include <gtest/gtest.h>

#include <set>

#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "Game/PlatformInputMapper.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

struct InputCodes : ::testing::Test {
    void SetUp() override { PlatformInputMapper::Initialize(); }
    void TearDown() override { PlatformInputMapper::smActiveMapper = nullptr; }
};

TEST_F(InputCodes, DisplayNamesWithThePlatformButtonsThatProduceThem) {
    const struct { int code; const char* name; } cases[] = {
        {0, "None"},
        {8, "Backspace"},
        {32, "Space Bar"},
        {48, "0"},
        {57, "9"},
        {65, "A"},
        {90, "Z"},
        {96, "NumberPad 0"},
        {105, "NumberPad 9"},
        {108, " - UNKNOWN - "},
        {112, "F1"},
        {123, "F12"},
        {222, "Quote"},
        {256, "Enter"},
        {512, "Button 0 (Xbox A, PS3 Cross)"},
        {523, "Button 11 (Xbox Right Stick, PS3 R3)"},
        {524, "D-Pad Up (Xbox Up, Wii Up, PS3 Up)"},
        {768, "Mouse Left Button (Xbox A, Wii A, PS3 Cross)"},
        {771, "Mouse X Button"},
        {772, "Mouse Double Left Button (IPhone Double Tap)"},
        {784, "Mouse Move"},
        {800, "Mouse Rollover"},
        {802, "Mouse Wheel Down"},
        {1026, "Trigger move"},
        {1303, "Gesture 2-Touches Swipe Down"},
        {1304, " - UNKNOWN - "},
        {1305, " - UNKNOWN - "},
        {-1, " - UNKNOWN - "},
    };
    for (const auto& c : cases) EXPECT_EQ(GetInputCodeName(c.code), c.name) << c.code;
    // Without the platform mapper the display name stands alone.
    PlatformInputMapper::smActiveMapper = nullptr;
    EXPECT_EQ(GetInputCodeName(768), "Mouse Left Button");
}

TEST_F(InputCodes, PlatformNamesAndTheBuiltInTable) {
    const struct { int code; const char* name; } names[] = {
        {4352, "Xbox A"}, {4367, "Xbox Down"}, {4368, " - UNKNOWN - "}, {4608, "Wii A"}, {4620, "Wii Z"},
        {4864, "PS3 Square"}, {4879, "PS3 Down"}, {5120, "IPhone Double Tap"}, {768, " - UNKNOWN - "},
    };
    for (const auto& n : names) EXPECT_EQ(GetPlatformInputCodeName(n.code), n.name) << n.code;

    const Ptr<PlatformInputMapper> mapper = PlatformInputMapper::GetActive();
    ASSERT_TRUE(mapper);
    EXPECT_EQ(mapper->GetMappings().GetSize(), 18 + 13 + 18 + 1);
    DArray<int> out;
    out.Push_Back(99);  // emptied first
    mapper->GetMappingForInput(512, out);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0], 4352);
    EXPECT_EQ(out[1], 4867);
    mapper->GetMappingForInput(784, out);
    EXPECT_EQ(out.GetSize(), 0);
    // Every mapped platform code has a name, every target code a display name.
    for (const PlatformInputMapper::EventMapping& m : mapper->GetMappings()) {
        EXPECT_NE(GetPlatformInputCodeName(m.mPlatformInputCode), " - UNKNOWN - ");
        EXPECT_NE(GetInputCodeName(m.mInputCode), " - UNKNOWN - ");
    }
}

TEST_F(InputCodes, DesktopKeyCodesTranslate) {
    const struct { int key, code; } mac[] = {
        {16, 16}, {17, 17}, {18, 18}, {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {' ', 32}, {13, 13},
        {255, 255}, {256, 0}, {300, 0}, {-5, 0}, {0xF700, 38}, {0xF701, 40}, {0xF702, 37}, {0xF703, 39},
        {0xF704, 112}, {0xF70F, 123}, {0xF710, 0}, {0xF727, 45}, {0xF728, 46}, {0xF729, 36}, {0xF72A, 0},
        {0xF72B, 35}, {0xF72C, 33}, {0xF72D, 34}, {0xF72E, 42}, {0xF72F, 145}, {0xF730, 19},
    };
    for (const auto& m : mac) EXPECT_EQ(MacKeyCodeToInputCode(m.key), m.code) << m.key;

    const struct { int vkey, code; } win[] = {
        {1, 768}, {2, 769}, {3, 0}, {4, 770}, {8, 8}, {10, 0}, {13, 13}, {20, 20}, {21, 0}, {27, 27}, {40, 40},
        {41, 0}, {42, 42}, {43, 0}, {57, 57}, {65, 65}, {90, 90}, {91, 0}, {93, 0}, {105, 105}, {106, 0},
        {111, 0}, {123, 123}, {144, 144}, {146, 0}, {165, 165}, {192, 192}, {219, 219}, {222, 222}, {223, 0},
    };
    for (const auto& w : win) EXPECT_EQ(WinVKeyToInputCode(w.vkey), w.code) << w.vkey;
}

// The raw event's "mKey" member names its values: every display name maps to
// its code and back, and the keys a keyboard produces come out under their names.
TEST_F(InputCodes, KeyNamesAndCodesRoundTripThroughTheNameTable) {
    const MetaClassDescription* desc = MetaClassDescription_Typed<InputMapper::RawEvent>::GetMetaClassDescription();
    const MetaMemberDescription* key = desc->GetMemberDescription("mKey");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->mFlags & MetaMemberFlag_EnumIntType);
    PlatformInputMapper::smActiveMapper = nullptr;
    std::set<int> codes;
    std::set<std::string> names;
    for (const MetaEnumDescription* e = key->mpEnumDescriptions; e; e = e->mpNext) {
        EXPECT_EQ(GetInputCodeName(e->mEnumIntValue), e->mpEnumName);
        EXPECT_TRUE(codes.insert(e->mEnumIntValue).second) << "code twice: " << e->mEnumIntValue;
        EXPECT_TRUE(names.insert(e->mpEnumName).second) << "name twice: " << e->mpEnumName;
    }
    EXPECT_EQ(codes.size(), GetInputCodeNames().size());
    EXPECT_EQ(codes.size(), 10u + 26 + 10 + 12 + 12 + 79);

    const struct { int key; const char* name; } keys[] = {
        {'q', "Q"}, {'7', "7"}, {0xF703, "Right"}, {0xF70B, "F8"}, {0xF72C, "Page Up"}, {0xF730, "Pause"},
        {27, "Escape"}, {9, "Tab"}, {16, "Shift"},
    };
    for (const auto& k : keys) {
        const int code = MacKeyCodeToInputCode(k.key);
        EXPECT_EQ(GetInputCodeName(code), k.name) << k.key;
        EXPECT_TRUE(names.count(k.name)) << k.name;
    }
}

TEST_F(InputCodes, PlatformMapperIsFreedWithItsLastPointer) {
    PlatformInputMapper::Initialize();
    Ptr<PlatformInputMapper> held = PlatformInputMapper::GetActive();
    PlatformInputMapper::Initialize();   // replaces the active mapper
    EXPECT_NE(held.get(), PlatformInputMapper::GetActive().get());
    held->AddEvent(1, 2);
    held = nullptr;   // the old mapper goes here (ASan would report a leak or a double free)
    EXPECT_EQ(PlatformInputMapper::GetActive()->GetMappings().GetSize(), 50);
}
