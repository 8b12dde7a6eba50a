// Per-frame timing marks.
#include "Foundation/PerfCounter.h"

#include "Foundation/TimeStamp.h"

static std::vector<PerfCounter::Mark>& Marks() {
    static std::vector<PerfCounter::Mark>* sMarks = new std::vector<PerfCounter::Mark>();
    return *sMarks;
}

static const TimeStamp& ProgramStart() {
    static const TimeStamp sStart;
    return sStart;
}

void PerfCounter::NewFrame() { Marks().clear(); }

const std::vector<PerfCounter::Mark>& PerfCounter::GetMarks() { return Marks(); }

void PostTimer(const char* name) { Marks().push_back({name, ProgramStart().Elapsed()}); }
