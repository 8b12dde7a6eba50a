// Scripted input: events read from a text file, each due at a display-link tick.
// Line format (blank lines and lines starting with "#" are skipped):
//   TICK down X Y | TICK move X Y | TICK up     one finger (window pixels)
//   TICK down2 | TICK up2 | TICK down3 | TICK up3   two- and three-finger presses
//   TICK keydown KEY | TICK keyup KEY     KEY: one character, or a desktop key code
//                                         as a number (0xF700 and up: arrows, F keys...)
//   TICK memwarn | TICK suspend | TICK resume | TICK quit
// TICK counts display-link ticks from 1; events of one tick keep their file order.
#pragma once

#include <vector>

#include "Foundation/String.h"
#include "Platforms/Host/HostEvent.h"

class HostInputScript {
public:
    // False when the file cannot be read; a bad line is reported and skipped.
    bool Load(const String& path);
    // Parses text as a file's content would be.
    void Parse(const String& text);
    // Appends the events due at this tick.
    void TakeEvents(int tick, std::vector<HostEvent>& out);
    bool IsEmpty() const { return mNext == mEvents.size(); }

private:
    struct Timed { int mTick; HostEvent mEvent; };
    std::vector<Timed> mEvents;   // sorted by tick, stable
    size_t             mNext = 0;
};
