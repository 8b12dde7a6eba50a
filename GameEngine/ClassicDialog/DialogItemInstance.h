// Plays one classic dialog item once: visibility, its current exchange as a
// chore or as timed text, scripts and rule actions in a fixed order, the
// exchanges heard, and the next exchange by the item's playback mode. Short
// temporary instances answer visibility and choice-text questions.
#pragma once

#include "ClassicDialog/DialogInstance.h"

class DialogItemInstance : public DialogBaseInstance<DialogItem> {
public:
    static constexpr int kBGPriorityAug = 10;
    static constexpr int kBGPrioritySolo = -998;
    static const char* const mShufflePlayedKeyPrefix;   // "sp_"

    DialogItemInstance(DialogItem* item, const String& propsName, int instanceID, int priority);
    ~DialogItemInstance() override;

    void Run();
    void PeriodicUpdate();
    void Exit();
    bool IsFinished(String& jump) const;
    void AdvanceCurrentLine() { mbAdvanceLineRequested = true; }
    void SetGameExecutionComplete(bool complete);
    void ExchangeControllerEnded(PlaybackController*) { SetGameExecutionComplete(true); }
    bool IsVisible();
    int GetCurrentExchangeIndex();
    void SetCurrentExchangeIndex(int index);
    void SetVisible(bool visible);
    bool EnsureCurrentExchangeVisible();
    bool AdvanceToNextExchange();
    int GetNumVisibleExchanges() const;
    String GenerateShufflePlayedKey(int index) const;
    void SetExchangeShufflePlayed(int index, bool played);
    bool ExchangeHasBeenShufflePlayed(int index);
    void FindFreeExchangeIndices(int first, int last, std::vector<int>& out);
    void ResetShufflePlayedState(int avoid);
    void ResetExchangeState();
    void CheckForFirstTime();
    Handle<Q5Texture> GetItemTexture();
    String GetFirstLineText();
    String GetItemInGameDisplayText();

    PlaybackController* GetExchangeController() const { return mExchangeController.get(); }
    int GetExchangeExitTrigger() const { return mExchangeExitTrigger; }
    bool IsGameExecutionComplete() const { return mbGameExecutionComplete; }

private:
    bool GetBool(const char* key, bool fallback);
    DialogExchange* CurrentExchange();
    bool ExchangeVisible(int index) const;
    bool RandomUnplayed(int first, int last, int& chosen);
    void ReleaseExchangeController(bool endIt);

    bool                    mbGameExecutionComplete = false;
    bool                    mbFinished = false;
    bool                    mbAdvanceLineRequested = false;
    bool                    mbRan = false;
    bool                    mbExchangeStarted = false;
    String                  mJumpBranch;
    Ptr<PlaybackController> mExchangeController;
    int                     mExchangeExitTrigger = 0;
};
inline void PtrModifyRefCount(DialogItemInstance*, int) {}
