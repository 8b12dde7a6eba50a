// Splitting text into words with quotes and delimiters.
#include <gtest/gtest.h>

#include <vector>

#include "Containers/DCArray.h"
#include "Foundation/StringUtils.h"

namespace {

std::vector<String> Words(const String& text, const String* delims = nullptr) {
    DCArray<String> out;
    StringUtils::Tokenize(text, out, delims);
    return std::vector<String>(out.begin(), out.end());
}

}  // namespace

TEST(Tokenize, QuotesAndDefaultDelimiters) {
    struct Case { const char* text; std::vector<String> words; };
    const Case cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {"run game.lua", {"run", "game.lua"}},
        {"  a\tb\r\nc  ", {"a", "b", "c"}},
        {"say \"hello world\" now", {"say", "hello world", "now"}},
        {"'single quoted' x", {"single quoted", "x"}},
        {"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
        {"ab\"c d\"e", {"abc de"}},
        {"\"\" x", {"", "x"}},
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Words(c.text), c.words) << c.text;
}

TEST(Tokenize, GivenDelimitersReplaceTheDefaults) {
    const String commas(",;");
    EXPECT_EQ(Words("a b,c;;d", &commas), (std::vector<String>{"a b", "c", "d"}));
}

TEST(Tokenize, AppendsToWhatIsThere) {
    DCArray<String> out;
    out.Push_Back("first");
    StringUtils::Tokenize("second third", out);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[2], "third");
}
