// Timed text: the lines of a chore-less exchange shown one after the other,
// or, in the create-chores mode, an empty chore whose end completes the item.
#include "ClassicDialog/TimedText.h"

#include "Animation/AnimationManager.h"
#include "Audio/Sound.h"
#include "Audio/SoundData.h"
#include "ClassicDialog/ClassicDialogServices.h"
#include "ClassicDialog/DialogItem.h"
#include "ClassicDialog/DialogLine.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUtils.h"
#include "Animation/ChoreInst.h"
#include "Containers/Method1.h"
#include "Game/GameEngine.h"
#include "Localization/LocalizationServices.h"
#include "Localization/Subtitle.h"
#include "Scene/Agent.h"

int TimedText::msFlags = 0;
const char* const TimedText::kGeneratedChoreName = "TimedText-generated chore";
int TimedText::smStepDepth = 0;

float TimedText::DisplayTime(const String& text) {
    String stripped = text;
    DialogUtils::RemoveAllComments(stripped);
    return std::max(GameEngine::GetTextMinSeconds(), (float)stripped.size() * GameEngine::GetTextSecondsPerLetter());
}

Handle<Chore> TimedText::BuildChore(DialogExchange* exchange) {
    if (!exchange) return Handle<Chore>();
    Chore* chore = new Chore();
    Handle<Chore> h(chore, String(), true);
    chore->SetHandle(h);
    return h;
}

TimedText::TimedText(int instanceID, DialogExchange* exchange) : mInstanceID(instanceID) {
    if (msFlags & eCreateChores) {
        mhChore = BuildChore(exchange);
        if (Chore* chore = mhChore ? mhChore.GetObject() : nullptr) {
            mChoreController = new PlaybackController();
            mChoreController->mFlags |= kTimedTextChoreFlag;
            mChoreController->SetTime(0.0f);
            mChoreController->SetContribution(1.0f);
            mChoreController->mPlaybackCompletedCallbacks.AddCallback(this, &TimedText::TimedTextComplete);
            // The controller owns the chore from here on; the global agent remap applies.
            mChoreController->AddObjData(chore, Symbol(kGeneratedChoreName));
            chore->CreateInstance(DialogManager::kDialogChorePriority, nullptr, mChoreController.get());
            mChoreController->Play();
        }
        return;
    }
    mLineController = new PlaybackController();
    mLineController->SetTime(0.0f);
    mLineController->SetContribution(1.0f);
    mLineController->mPlaybackCompletedCallbacks.AddCallback(this, &TimedText::TimedTextComplete);
    mpSubtitle = std::make_unique<Subtitle>();
    auto* data = new DialogInstanceID();
    data->mID = instanceID;
    mLineController->AddObjData(data, Symbol(DialogInstanceID::msObjectDataName));
    int skipped = 0;
    ClassicDialogServices& s = GetClassicDialogServices();
    for (int i = 0; exchange && i < exchange->GetNumLines(); ++i) {
        DialogLine* line = exchange->GetLineAt(i);
        if (line && s.IsActionLineActor(line->mLangResProxy.GetPrefix(false))) {
            ++skipped;
            continue;
        }
        Ptr<LanguageResource> res = line ? line->mLangResProxy.GetLangRes() : Ptr<LanguageResource>();
        mQueue.push_back(res);
        if (res) {
            String text = res->GetText();
            DialogUtils::RemoveAllComments(text);
            if (!text.empty()) {
                mLastWithText = i - skipped;
                if (mFirstWithText < 0) mFirstWithText = i - skipped;
            }
        }
    }
    mInitialQueueLength = (int)mQueue.size();
    mbReady = true;
}

TimedText::~TimedText() {
    if (mLineController) {
        mLineController->mPlaybackCompletedCallbacks.RemoveCallback(this, &TimedText::TimedTextComplete);
        mLineController->Stop();
    }
    if (mChoreController) {
        mChoreController->mPlaybackCompletedCallbacks.RemoveCallback(this, &TimedText::TimedTextComplete);
        // The chore lives on with the controller, its record goes with us.
        if (Chore* chore = mChoreController->GetObjData<Chore>(Symbol(kGeneratedChoreName), false))
            chore->SetHandle(HandleBase());
    }
    mpSubtitle.reset();
    mQueue.clear();
}

void TimedText::CompleteItem() {
    if (DialogInstance* inst = DialogManager::msDialogManager.GetDialogInstance(mInstanceID))
        inst->SetExecutingItemComplete();
    mbFinished = true;
}

void TimedText::PeriodicCall() {
    if (!mbReady || mbFinished) return;
    ++smStepDepth;
    Step();
    --smStepDepth;
}

void TimedText::Step() {
    if (msFlags & eCreateChores || !mLineController) {
        CompleteItem();
        return;
    }
    mpSubtitle = std::make_unique<Subtitle>();
    mLineController->Stop();
    mLineController->SetTime(0.0f);
    // Empty entries go first, so the numbering below matches the one the
    // queue was built with and both ends of the sequence are marked.
    while (!mQueue.empty() && !mQueue.front()) mQueue.erase(mQueue.begin());
    const int k = mInitialQueueLength - (int)mQueue.size();
    if (k == mFirstWithText) mpSubtitle->mFlags |= Subtitle::eBeginSequence;
    if (k == mLastWithText) mpSubtitle->mFlags |= Subtitle::eEndSequence;
    mbReady = false;
    if (mQueue.empty()) {
        CompleteItem();
        return;
    }
    Ptr<LanguageResource> line = mQueue.front();
    mQueue.erase(mQueue.begin());
    float time = DisplayTime(line->GetText());
    Handle<SoundData> voice = line->RetrieveVoiceData();
    if (SoundData* data = voice ? voice.GetObject() : nullptr) {
        time = data->GetLength();
        Sound* sound = new Sound();
        sound->SetData(voice);
        sound->SetController(mLineController);
        mLineController->mFlags |= PlaybackController::eVoice;
        mLineController->AddObjData(sound, Symbol(String::Format("timed_text_voice_%d", line->GetID())));
    }
    mLineController->SetLength(time);
    mpSubtitle->Display(mLineController, Handle<LanguageResource>(String::Format("%d.langres", line->GetID())));
    mLineController->Play();
    PreviewLipSync(line, String(), mLineController);
}

void TimedText::EarlyTerminate() {
    if (mpSubtitle) mpSubtitle->AdvanceToEnd();
    if (mChoreController) mChoreController->DoPlaybackCompleted();
    mQueue.clear();
}

bool TimedText::PreviewLipSync(const Ptr<LanguageResource>& line, const String&, const Ptr<PlaybackController>& controller) {
    if (!line) return false;
    // An actor the game's map does not name has no agent to move.
    String agentName = GetClassicDialogServices().ActorToAgent(line->GetPrefix());
    const Map<String, String>& remap = DialogManager::msDialogManager.GetChoreAgentRemap();
    if (auto it = remap.find(agentName); it != remap.end()) agentName = it->second;
    Agent* agent = Agent::FindAgent(Symbol(agentName));
    AnimationManager* anims = agent ? AnimationManager::GetManager(agent, false) : nullptr;
    Handle<Animation> anim = line->RetrieveAnimation();
    if (!anims || !anim) return false;
    Ptr<PlaybackController> c = controller;
    anims->ApplyAnimation(c, Ptr<Animation>(anim.GetObject()), -1);
    return true;
}
