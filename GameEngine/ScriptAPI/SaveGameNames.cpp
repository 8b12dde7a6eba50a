// Incremental save names, composed without a fixed buffer.
#include "ScriptAPI/SaveGameNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

String IncrementalSaveBase(const String& name) {
    String base = name.FileName();
    base.RemoveExtention();
    const size_t cut = base.find(" - ");
    if (cut != String::npos) base.erase(cut);
    return base;
}

// Numbers stop growing here: the next one still fits an int.
static constexpr long long kMaxNumber = 999999999;

static long long LeadingNumber(const String& name) {
    const size_t dash = name.rfind(" - ");
    const size_t start = dash == String::npos ? 0 : dash + 3;
    long long n = 0;
    for (size_t i = start; i < name.size() && std::isdigit((unsigned char)name[i]); ++i)
        n = std::min(kMaxNumber, n * 10 + (name[i] - '0'));
    return n;
}

String NextIncrementalSaveName(const String& base, const std::vector<String>& existing) {
    long long highest = 0;
    for (const String& name : existing) highest = std::max(highest, LeadingNumber(name));
    char number[24];
    std::snprintf(number, sizeof number, "%02lld", std::min(highest, kMaxNumber - 1) + 1);
    return base + " - " + number + ".save";
}
