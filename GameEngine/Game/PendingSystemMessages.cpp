// Showing the pending system messages.
#include "Game/PendingSystemMessages.h"

PendingSystemMessages PendingSystemMessages::msPending;

// A message shown may queue another: it waits for the next pass.
void PendingSystemMessages::ProcessPending() {
    PendingSystemMessages& p = msPending;
    if (p.mQueue.IsEmpty()) return;
    const DCArray<int> queue = p.mQueue;
    p.mQueue.Clear();
    for (const int id : queue) {
        const auto it = p.mHandlers.find(id);
        if (it != p.mHandlers.end() && it->second) it->second();
    }
}
