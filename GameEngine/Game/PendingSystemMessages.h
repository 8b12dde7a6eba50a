// System messages waiting to be shown: ids queued in arrival order, each shown
// once per frame pass by the function registered for it. Nothing on this
// platform registers or queues one.
#pragma once

#include <map>

#include "Containers/DCArray.h"
#include "Foundation/UID.h"

class PendingSystemMessages : public UID::Generator {
public:
    using ShowFunction = void (*)();

    void SetHandler(int id, ShowFunction show) { mHandlers[id] = show; }
    void Queue(int id) { mQueue.Push_Back(id); }
    int GetNumPending() const { return mQueue.GetSize(); }
    bool HasHandler(int id) const { return mHandlers.count(id) != 0; }

    // Shows every queued message in order, then empties the queue. The handlers
    // stay: a message queued again is shown again.
    static void ProcessPending();

    static PendingSystemMessages msPending;

private:
    std::map<int, ShowFunction> mHandlers;
    DCArray<int>                mQueue;
};

// The collection of system messages; this platform has none to set up.
class SystemMessageCollectionBase {
public:
    static void InitSystem() {}
};
