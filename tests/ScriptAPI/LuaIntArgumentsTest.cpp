// Numbers a script hands in where an int is wanted: any number, however
// large, small or not a number, becomes an int of the range the function sees.
#include "Scene/SceneFixture.h"

#include <gmock/gmock.h>

namespace {

class LuaIntArguments : public SceneFixture {
protected:
    // The call's result next to the wanted one, both as Lua prints them exactly.
    std::string Compare(const std::string& call, const char* want) {
        return Run("local r = " + call + " return r == " + want + " and 'ok' or string.format('%.17g', r)");
    }
};

TEST_F(LuaIntArguments, NumbersBeyondTheIntRangeAreHeldToIt) {
    struct Case { const char* call; const char* want; };
    const Case cases[] = {
        {"RandomInt(1e10, 2e10)", "2147483647"},
        {"RandomInt(1/0, 1/0)", "2147483647"},
        {"RandomInt(-1e300, -1e300)", "-2147483648"},
        {"RandomInt(0/0, 0/0)", "0"},
        {"RandomInt(2.9, 2.1)", "2"},
        {"RandomInt(-2.9, -2.1)", "-2"},
        // bounds the wrong way round give the upper one
        {"RandomInt(1e10, -1e10)", "-2147483648"},
        {"RandomInt(4, 0/0)", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compare(c.call, c.want), "ok") << c.call;
}

// The whole int range as bounds: draws spread over it, none outside.
TEST_F(LuaIntArguments, RandomIntTakesTheWholeIntRange) {
    EXPECT_THAT(Run("local neg, pos = 0, 0 "
                  "for i = 1, 400 do local r = RandomInt(-2^31, 1) "
                  "  if r < -2^31 or r > 1 or r % 1 ~= 0 then return 'out ' .. r end "
                  "  if r < -2^30 then neg = neg + 1 elseif r > -2^30 then pos = pos + 1 end end "
                  "return neg .. ' ' .. pos .. ((neg > 100 and pos > 100) and ' spread' or ' piled')"),
              ::testing::HasSubstr("spread"))
        << "counts below and above the middle";
}

// Into an int property: the stored value is held to the range, NaN is 0.
TEST_F(LuaIntArguments, IntPropertiesTakeAnyNumber) {
    ClassSet("ints.prop", {});
    ASSERT_EQ(Run("return PropertyCreate('ints.prop', 'Count', 'int', 1)"), "nil");
    struct Case { const char* value; const char* want; };
    const Case cases[] = {{"1e10", "2147483647"}, {"-1e10", "-2147483648"}, {"0/0", "0"}, {"-7.9", "-7"}};
    for (const Case& c : cases) {
        Run(std::string("PropertySet('ints.prop', 'Count', ") + c.value + ")");
        EXPECT_EQ(Compare("PropertyGet('ints.prop', 'Count')", c.want), "ok") << c.value;
    }
}

}  // namespace
