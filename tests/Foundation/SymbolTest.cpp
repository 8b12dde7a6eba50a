#include <gtest/gtest.h>

#include "Foundation/CRC.h"
#include "Foundation/Symbol.h"

TEST(CRC, CheckValuesAndChaining) {
    EXPECT_EQ(CRC32(0, "123456789", 9), 0xCBF43926ul);
    EXPECT_NE(CRC32(0, "123456789", 9), 0x2DFD2D88ul);  // raw reflected, no xor
    EXPECT_NE(CRC32(0, "123456789", 9), 0x340BC6D9ul);  // JAMCRC
    EXPECT_EQ(CRC32(CRC32(0, "12345", 5), "6789", 4), 0xCBF43926ul);
    EXPECT_EQ(CRC32(0, "", 0), 0ul);
    EXPECT_EQ(CRC64(0, "123456789", 9), 0x6C40DF5F0B497347ull);
    EXPECT_NE(CRC64(0, "123456789", 9), 0x995DC9BBDF1939FAull);  // CRC-64/XZ
    EXPECT_NE(CRC64(0, "123456789", 9), 0x62EC59E3F1A4F00Aull);  // CRC-64/WE
    EXPECT_EQ(CRC64(0, "The quick brown fox jumps over the lazy dog", 43), 0x41E05242FFA9883Bull);
}

TEST(Symbol, KnownValuesCaseAndConcat) {
    struct { const char* text; uint64_t crc; } table[] = {
        {"", 0},
        {"a", 0x548F120162451C62ull},
        {"abc", 0x66501A349A0E0855ull},
        {"Scene: Transient", 0xC120B5E7442846DAull},
        {"scene: transient", 0xC120B5E7442846DAull},
        {"prefs.prop", 0x1017CCE27C0CC1AEull},
        {"MODULE_CAMERA.PROP", 0x8CC030E4D4AC8F1Bull},
        {"_*_**_TheEnd_**_*_", 0x988D0903F713877Bull},
    };
    for (auto& row : table) EXPECT_EQ(Symbol(row.text).GetCRC(), row.crc) << row.text;
    EXPECT_EQ(Symbol::EmptySymbol.GetCRC(), 0u);
    EXPECT_EQ(Symbol("Scene: ").Concat("Transient"), Symbol("scene: transient"));
    // Long texts take the eight-byte path; bytes >= 128 are not folded.
    String longText = "Walk Animation - Idle \xC3\x84 Some Longer Key Name 0123456789";
    String lower = longText;
    lower.ToLower();
    EXPECT_EQ(Symbol(longText), Symbol(lower));
    EXPECT_NE(Symbol("\xC3\x84"), Symbol("\xE3\xA4"));
    for (size_t split = 0; split <= longText.size(); ++split) {
        Symbol s(longText.substr(0, split));
        s.Concat(longText.substr(split).c_str());
        ASSERT_EQ(s, Symbol(longText)) << split;
    }
}

TEST(Symbol, DebugDictionary) {
    Symbol::SetKeepDebugStrings(true);
    Symbol s("Some Key");
    EXPECT_EQ(s.GetToolString(), "Some Key");
    Symbol::SetKeepDebugStrings(false);
    EXPECT_EQ(Symbol("never recorded").GetToolString(), "");
}
