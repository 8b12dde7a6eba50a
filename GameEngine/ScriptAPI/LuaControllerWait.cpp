// A script thread waiting for a playback controller: one waitable per wait,
// held by the thread, holding the controller, hung on its callbacks.
#include "ScriptAPI/LuaControllerWait.h"

#include "Animation/PlaybackController.h"
#include "Containers/Method1.h"
#include "Script/ScriptManager.h"

namespace {

class ControllerWait : public ScriptWaitable {
public:
    explicit ControllerWait(PlaybackController* controller) : mpController(controller) {}
    ~ControllerWait() override { Unhook(); }

    void AddCompletionCallback(ScriptObject* thread) override {
        Unhook();
        mpThread = thread;
        // Plain pointers in the records: the thread's hold alone decides this object's life.
        using Record = Method1<ControllerWait, PlaybackController, ControllerWait*>;
        mpController->mPlaybackEndCallbacks.AddCallbackBase(new Record(this, &ControllerWait::Ended));
        mpController->mPlaybackCompletedCallbacks.AddCallbackBase(new Record(this, &ControllerWait::Ended));
        mbHooked = true;
    }
    void RemoveCompletionCallback(ScriptObject* thread) override {
        if (thread == mpThread) Unhook();
    }
    void ModifyWaitRefCount(int delta) override {
        mRefs += delta;
        if (delta < 0 && mRefs == 0) delete this;
    }

private:
    void Unhook() {
        if (!mbHooked) return;
        mbHooked = false;
        mpController->mPlaybackEndCallbacks.RemoveCallbacks(this);
        mpController->mPlaybackCompletedCallbacks.RemoveCallbacks(this);
        mpThread = nullptr;
    }
    // Waking detaches the thread, which may free this object: nothing of it is used after.
    void Ended(PlaybackController* controller) {
        ScriptObject* thread = mpThread;
        Unhook();
        if (thread) thread->PlaybackCompleted(controller);
    }

    Ptr<PlaybackController> mpController;
    ScriptObject*           mpThread = nullptr;
    int                     mRefs = 0;
    bool                    mbHooked = false;
};

}  // namespace

int LuaWaitForController(lua_State* L, bool wait, PlaybackController* controller) {
    lua_settop(L, 0);
    const Ptr<ScriptObject> thread = ScriptManager::smpExecutingThread;
    if (!controller || !wait || !thread) return 0;
    {
        const Ptr<ScriptWaitable> wait(new ControllerWait(controller));
        ScriptManager::SleepThread(thread, wait);
    }
    if (thread->GetType() != ScriptObject::kScriptObjectSleeping) return 0;
    return ScriptManager::DoYield(L);
}
