// Scripted input: parsing the line format and handing out the events tick by tick.
#include "Platforms/Host/HostInputScript.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Foundation/ConsoleBase.h"

enum Argument { kNone, kPoint, kKey };
struct VerbInfo { const char* mName; HostEvent::Kind mKind; int mFingers; Argument mArgument; };

static const VerbInfo kVerbs[] = {
    {"down", HostEvent::kFingerDown, 1, kPoint},   {"move", HostEvent::kFingerMove, 1, kPoint},
    {"up", HostEvent::kFingerUp, 1, kNone},        {"down2", HostEvent::kFingerDown, 2, kNone},
    {"up2", HostEvent::kFingerUp, 2, kNone},       {"down3", HostEvent::kFingerDown, 3, kNone},
    {"up3", HostEvent::kFingerUp, 3, kNone},       {"memwarn", HostEvent::kMemoryWarning, 0, kNone},
    {"suspend", HostEvent::kSuspend, 0, kNone},    {"resume", HostEvent::kResume, 0, kNone},
    {"quit", HostEvent::kQuit, 0, kNone},          {"keydown", HostEvent::kKeyDown, 0, kKey},
    {"keyup", HostEvent::kKeyUp, 0, kKey},         {"hover", HostEvent::kPointerMove, 0, kPoint},
};

static const VerbInfo* FindVerb(const std::string& name) {
    for (const VerbInfo& v : kVerbs)
        if (name == v.mName) return &v;
    return nullptr;
}

// One character stands for itself; longer words are numbers (decimal or 0x...).
static bool ReadKey(std::istringstream& words, int& key) {
    std::string word;
    if (!(words >> word)) return false;
    if (word.size() == 1) {
        key = (unsigned char)word[0];
        return true;
    }
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (*end || v <= 0 || v > 0xFFFF) return false;
    key = int(v);
    return true;
}

bool HostInputScript::Load(const String& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ConsoleMessage(0, "Host") << "HostInputScript::Load: cannot read \"" << path << "\"\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void HostInputScript::Parse(const String& text) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        int tick = 0;
        std::string verb, rest;
        char extra = 0;
        const bool tickOk = std::sscanf(first.c_str(), "%d%c", &tick, &extra) == 1 && tick >= 1;
        const VerbInfo* info = (words >> verb) ? FindVerb(verb) : nullptr;
        Timed t{tick, HostEvent{}};
        bool ok = tickOk && info;
        if (ok && info->mArgument == kPoint) ok = bool(words >> t.mEvent.mX >> t.mEvent.mY);
        if (ok && info->mArgument == kKey) ok = ReadKey(words, t.mEvent.mKey);
        if (ok && (words >> rest)) ok = false;
        if (!ok) {
            ConsoleMessage(0, "Host") << "HostInputScript::Parse: line " << number << ": cannot read \"" << line << "\"\n";
            continue;
        }
        t.mEvent.mKind = info->mKind;
        t.mEvent.mFingers = info->mFingers;
        mEvents.push_back(t);
    }
    std::stable_sort(mEvents.begin() + long(mNext), mEvents.end(),
                     [](const Timed& a, const Timed& b) { return a.mTick < b.mTick; });
}

void HostInputScript::TakeEvents(int tick, std::vector<HostEvent>& out) {
    while (mNext < mEvents.size() && mEvents[mNext].mTick <= tick) out.push_back(mEvents[mNext++].mEvent);
}
