// Number to text for the engine's single-precision Lua: the fewest significant
// digits that read back to the same float, laid out as "%.14g" lays them out.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "luaconf.h"

int luaqv_number2str(char* s, LUA_NUMBER n) {
    // Every integer up to 2^24 is exact and is its own shortest form.
    if (n == std::truncf(n) && std::fabs(n) <= 16777216.0f && !(n == 0 && std::signbit(n)))
        return std::snprintf(s, LUAI_MAXNUMBER2STR, "%d", (int)n);
    if (std::isnan(n)) return std::snprintf(s, LUAI_MAXNUMBER2STR, "%.14g", (double)n);
    char digits[LUAI_MAXNUMBER2STR];
    for (int precision = 1; precision < 9; ++precision) {
        std::snprintf(digits, sizeof digits, "%.*g", precision, (double)n);
        if (std::strtof(digits, nullptr) == n) break;
    }
    // Nine digits always read back; the loop leaves them when nothing shorter does.
    if (std::strtof(digits, nullptr) != n) std::snprintf(digits, sizeof digits, "%.9g", (double)n);
    return std::snprintf(s, LUAI_MAXNUMBER2STR, "%.14g", std::strtod(digits, nullptr));
}
