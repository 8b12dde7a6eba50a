// Plays the spoken lines of an exchange that has no chore, one after the
// other as subtitles with their voice and lip sync, each for
// max(min seconds, text bytes x seconds per letter) or its voice's length,
// then tells the dialog instance the exchange is done. In the create-chores
// mode it plays an empty chore instead and shows nothing.
#pragma once

#include <memory>
#include <vector>

#include "Animation/Chore.h"
#include "Animation/PlaybackController.h"
#include "Foundation/Periodic.h"
#include "Localization/LanguageDatabase.h"

class DialogExchange;
class Subtitle;

class TimedText : public Periodic {
public:
    enum : int { eCreateChores = 0x1 };
    static int msFlags;
    static int* GetFlags() { return &msFlags; }
    static constexpr uint32_t kTimedTextChoreFlag = 0x1000000;
    // The object data under which the chore controller carries its chore.
    static const char* const kGeneratedChoreName;   // "TimedText-generated chore"

    TimedText(int instanceID, DialogExchange* exchange);
    ~TimedText() override;

    void PeriodicCall() override;
    void TimedTextComplete(PlaybackController*) { mbReady = true; }
    void EarlyTerminate();
    PlaybackController* GetPlaybackController() const { return mChoreController.get(); }
    static Handle<Chore> BuildChore(DialogExchange* exchange);
    bool PreviewLipSync(const Ptr<LanguageResource>& line, const String&, const Ptr<PlaybackController>& controller);

    // The display time of a line's text (comments removed) without voice.
    static float DisplayTime(const String& text);

    // While a timed text takes a step, the interface only marks timed texts finished.
    static bool IsStepping() { return smStepDepth > 0; }
    void MarkFinished() { mbFinished = true; }
    int GetInstanceID() const { return mInstanceID; }
    bool IsFinished() const { return mbFinished; }
    Subtitle* GetSubtitle() const { return mpSubtitle.get(); }
    PlaybackController* GetLineController() const { return mLineController.get(); }

private:
    void Step();
    void CompleteItem();

    static int smStepDepth;

    Ptr<PlaybackController>            mLineController;
    std::unique_ptr<Subtitle>          mpSubtitle;
    std::vector<Ptr<LanguageResource>> mQueue;   // front first; entries may be empty
    int                                mInitialQueueLength = 0;
    bool                               mbReady = false;
    int                                mInstanceID = -1;
    int                                mFirstWithText = -1, mLastWithText = -1;
    bool                               mbFinished = false;
    Ptr<PlaybackController>            mChoreController;
    Handle<Chore>                      mhChore;
};

inline void PtrModifyRefCount(TimedText*, int) {}
