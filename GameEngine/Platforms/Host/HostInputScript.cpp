// Scripted input: parsing the line format and handing out the events tick by tick.
#include "Platforms/Host/HostInputScript.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Foundation/ConsoleBase.h"

struct VerbInfo { const char* mName; HostEvent::Kind mKind; int mFingers; bool mbPoint; };

static const VerbInfo kVerbs[] = {
    {"down", HostEvent::kFingerDown, 1, true},   {"move", HostEvent::kFingerMove, 1, true},
    {"up", HostEvent::kFingerUp, 1, false},      {"down2", HostEvent::kFingerDown, 2, false},
    {"up2", HostEvent::kFingerUp, 2, false},     {"down3", HostEvent::kFingerDown, 3, false},
    {"up3", HostEvent::kFingerUp, 3, false},     {"memwarn", HostEvent::kMemoryWarning, 0, false},
    {"suspend", HostEvent::kSuspend, 0, false},  {"resume", HostEvent::kResume, 0, false},
    {"quit", HostEvent::kQuit, 0, false},
};

static const VerbInfo* FindVerb(const std::string& name) {
    for (const VerbInfo& v : kVerbs)
        if (name == v.mName) return &v;
    return nullptr;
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
        if (ok && info->mbPoint) ok = bool(words >> t.mEvent.mX >> t.mEvent.mY);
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
