// A playback controller as something a script thread can sleep on: the
// thread's completion callback rides on the controller's completion list.
#include "ScriptAPI/LuaControllerWait.h"

#include "Animation/PlaybackController.h"
#include "Script/ScriptManager.h"
#include "Script/ScriptWaitable.h"

namespace {

// One per wait; it holds the controller and lives while a thread holds it.
class ControllerWaitable final : public ScriptWaitable {
public:
    explicit ControllerWaitable(PlaybackController* controller) : mpController(controller) {}

    void AddCompletionCallback(ScriptObject* thread) override {
        mpController->mPlaybackCompletedCallbacks.AddCallback(thread, &ScriptObject::PlaybackCompleted);
    }
    void RemoveCompletionCallback(ScriptObject* thread) override {
        mpController->mPlaybackCompletedCallbacks.RemoveCallback(thread, &ScriptObject::PlaybackCompleted);
    }
    void ModifyWaitRefCount(int delta) override {
        mRefCount += delta;
        if (mRefCount <= 0) delete this;
    }

private:
    Ptr<PlaybackController> mpController;
    int                     mRefCount = 0;
};

}  // namespace

int LuaWaitForController(lua_State* L, PlaybackController* controller) {
    lua_settop(L, 0);
    const Ptr<ScriptObject> thread = ScriptManager::smpExecutingThread;
    if (!controller || !thread || !ScriptManager::CanYield()) return 0;
    ScriptManager::SleepThread(thread, Ptr<ScriptWaitable>(new ControllerWaitable(controller)));
    return ScriptManager::DoYield(L);
}
