// What a script thread can sleep on until it completes: a playback controller
// or a dialog instance. The owner keeps the completion callbacks and calls the
// thread's PlaybackCompleted or DialogCompleted when it completes; the script
// host only adds and removes the thread's callback.
#pragma once

class ScriptObject;

class ScriptWaitable {
public:
    virtual ~ScriptWaitable() = default;

    // The thread's completion callback joins and leaves the completion callbacks.
    virtual void AddCompletionCallback(ScriptObject* thread) = 0;
    virtual void RemoveCompletionCallback(ScriptObject* thread) = 0;
    // A waited-on controller is held (Ptr) while a thread waits for it.
    virtual void ModifyWaitRefCount(int delta) = 0;
};

inline void PtrModifyRefCount(ScriptWaitable* waitable, int delta) { waitable->ModifyWaitRefCount(delta); }
