// The run-time side of an Exchange node: plays its chore (the lines in it
// bring voice and subtitles) and waits until the controller completes.
#pragma once

#include "Animation/PlaybackController.h"
#include "DialogExecution/DlgNodeInstance.h"
#include "DialogGraph/DlgNodeExchange.h"

class DlgNodeInstanceExchange : public DlgNodeInstance {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    static const char* const kGeneratedChoreName;   // "Exchange-generated chore"

    using DlgNodeInstance::DlgNodeInstance;

    int Update() override;
    void Pause() override;
    void Resume() override;
    void StopActivity() override;
    Handle<Chore> BuildChore();
    PlaybackController* GetController() const { return mpController.get(); }

private:
    Ptr<PlaybackController> mpController;
};

// Stops a dialog's controller: stop, end, completed (an exchange marks its
// time set first); nothing for one that has completed.
void DlgStopController(PlaybackController* controller, bool markTimeSet);
// Pause and resume a dialog node's controller with its dialog (none: nothing);
// resuming plays only a controller the pause left paused.
void DlgPauseController(PlaybackController* controller);
void DlgResumeController(PlaybackController* controller);
