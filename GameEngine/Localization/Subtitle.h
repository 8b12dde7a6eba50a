// Ties a spoken line to its playback controller and calls the game's subtitle
// callbacks as the controller's contribution crosses zero; skipping a line,
// binding the agent whose text object shows it.
#pragma once

#include "Animation/PlaybackController.h"
#include "Containers/Callbacks.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Ptr.h"
#include "Containers/Set.h"
#include "Foundation/Periodic.h"
#include "ObjectModel/Handle.h"

class Agent;
class LanguageRes;
class LanguageResource;

class Subtitle : public Periodic, public ListNode<Subtitle, 0> {
public:
    enum : int { eBeginSequence = 0x1, eEndSequence = 0x2 };

    Subtitle();
    ~Subtitle() override;

    void Display(Ptr<PlaybackController> controller, const Handle<LanguageResource>& line);
    void Display(Ptr<PlaybackController> controller, const Handle<LanguageRes>& line);
    void PlaybackComplete(PlaybackController* controller);
    void EndCurrentPlayback();
    void BindDisplayAgent(Ptr<Agent> agent);
    void AdvanceToEnd() { mbAdvanceToEnd = true; }
    bool HasText() const;
    bool GetSubtitlesHidden() const;
    void PeriodicCall() override;

    int GetID() const { return mID; }
    PlaybackController* GetController() const { return mpController.get(); }
    Agent* GetDisplayAgent() const { return mpDisplayAgent.get(); }
    int GetDialogInstanceID() const { return mDialogInstanceID; }
    const Handle<LanguageResource>& GetLanguageResource() const { return mhLanguageResource; }
    const Handle<LanguageRes>& GetLanguageRes() const { return mhLanguageRes; }
    // The line's text and prefix as a script sees them (empty without a line).
    String GetLineText() const;
    String GetLinePrefix() const;

    static Subtitle* SubtitleByID(int id);
    static Subtitle* ActiveSubtitleByDialogInstanceID(int id);
    static void AdvanceActiveSubtitles();
    static int GenerateNewSubtitleID();
    static void ResetActiveSequenceDescriptions();
    static void Shutdown();
    // The "Enable Subtitles" switch: off, no subtitle calls the game's callbacks.
    static void Enable(const bool& enable);
    static bool IsEnabled() { return smbEnabled; }

    static Callbacks<int>& GetSubCreateCallback() { return msSubCreateCallback; }
    static Callbacks<int>& GetSubDestroyCallback() { return msSubDestroyCallback; }
    static Callbacks<int>& GetSubBeginSequenceCallback() { return msSubSequenceBeginCallback; }
    static Callbacks<int>& GetSubEndSequenceCallback() { return msSubSequenceEndCallback; }
    static void DoSubCreateCallback(int id);
    static void DoSubDestroyCallback(int id);
    void DoSubBeginSequenceCallback(int id);
    void DoSubEndSequenceCallback(int id);

    static LinkedListBase<Subtitle, 0>& GetList() { return msSubtitleList; }
    static int msNextSubID;
    static Set<String> msActiveSequenceDescriptions;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String mSequenceDescription;
    int    mFlags = 0;

private:
    void DisplayCommon(Ptr<PlaybackController> controller);

    Ptr<Agent>               mpDisplayAgent;
    Ptr<PlaybackController>  mpController;
    HandleLock<LanguageResource> mhLanguageResource;
    HandleLock<LanguageRes>  mhLanguageRes;
    int                      mID = 0;
    int                      mLineID = 0;   // the id in the line handle's name
    int                      mDialogInstanceID = -1;
    bool                     mbAdvanceToEnd = false;
    float                    mLastContribution = 0.0f;

    static LinkedListBase<Subtitle, 0> msSubtitleList;
    static bool smbEnabled;
    static Callbacks<int> msSubCreateCallback, msSubDestroyCallback, msSubSequenceBeginCallback,
        msSubSequenceEndCallback;
};

inline void PtrModifyRefCount(Subtitle*, int) {}
