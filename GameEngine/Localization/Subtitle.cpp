// Subtitle life: create and destroy callbacks once per crossing of the
// controller's effective contribution through zero, sequence callbacks for
// the lines that begin and end a chore's run of lines.
#include "Localization/Subtitle.h"

#include <cstdlib>

#include "Foundation/ConsoleBase.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LocalizationServices.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Render/RenderObject_Text.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"

LinkedListBase<Subtitle, 0> Subtitle::msSubtitleList;
int Subtitle::msNextSubID = 1;
Set<String> Subtitle::msActiveSequenceDescriptions;
bool Subtitle::smbEnabled = true;
Callbacks<int> Subtitle::msSubCreateCallback, Subtitle::msSubDestroyCallback, Subtitle::msSubSequenceBeginCallback,
    Subtitle::msSubSequenceEndCallback;

static void Advance(int& id) { id = id >= 0x7FFFFFFF ? 1 : id + 1; }

Subtitle::Subtitle() {
    msSubtitleList.push_back(this);
    mID = GenerateNewSubtitleID();
}

Subtitle::~Subtitle() {
    EndCurrentPlayback();
    msSubtitleList.remove(this);
    mhLanguageResource.Clear();
    mhLanguageRes.Clear();
    mpController = nullptr;
    mpDisplayAgent = nullptr;
}

int Subtitle::GenerateNewSubtitleID() {
    // Bounded: at most one pass over the live subtitles' ids.
    for (int tries = msSubtitleList.size() + 1; tries > 0 && SubtitleByID(msNextSubID); --tries) Advance(msNextSubID);
    const int id = msNextSubID;
    Advance(msNextSubID);
    return id;
}

Subtitle* Subtitle::SubtitleByID(int id) {
    for (Subtitle* s : msSubtitleList)
        if (s->mID == id) return s;
    return nullptr;
}

Subtitle* Subtitle::ActiveSubtitleByDialogInstanceID(int id) {
    for (Subtitle* s : msSubtitleList)
        if (s->mDialogInstanceID == id && s->mpController && s->mpController->mCachedContribution > 0.0f) return s;
    return nullptr;
}

void Subtitle::AdvanceActiveSubtitles() {
    Subtitle* best = nullptr;
    float bestRemaining = 0.0f;
    for (Subtitle* s : msSubtitleList) {
        PlaybackController* c = s->mpController.get();
        if (!c || c->mCachedContribution <= 0.0f) continue;
        const float remaining = c->mLength - c->mTime;
        if (!best || remaining < bestRemaining) {
            best = s;
            bestRemaining = remaining;
        }
    }
    if (best) best->AdvanceToEnd();
}

void Subtitle::ResetActiveSequenceDescriptions() {
    if (!msActiveSequenceDescriptions.empty())
        ConsoleMessage(0) << "Warning, subtitle sequence description is active at time of reset\n";
    msActiveSequenceDescriptions.clear();
}

void Subtitle::Shutdown() {
    for (Subtitle* s : msSubtitleList) s->EndCurrentPlayback();
}

void Subtitle::Enable(const bool& enable) { smbEnabled = enable; }

static int IdOfName(const String& name) { return std::atoi(name.c_str()); }

void Subtitle::DisplayCommon(Ptr<PlaybackController> controller) {
    if (mpController) EndCurrentPlayback();
    mpController = controller;
    mDialogInstanceID = -1;
    if (!mpController) return;
    mpController->mPlaybackCompletedCallbacks.AddCallback(this, &Subtitle::PlaybackComplete);
    if (auto* data = mpController->GetObjData<DialogInstanceID>(Symbol(DialogInstanceID::msObjectDataName), false))
        mDialogInstanceID = data->mID;
}

void Subtitle::Display(Ptr<PlaybackController> controller, const Handle<LanguageResource>& line) {
    DisplayCommon(controller);
    mhLanguageResource = line;
    mhLanguageRes.Clear();
    mLineID = IdOfName(line.GetObjectName());
}

void Subtitle::Display(Ptr<PlaybackController> controller, const Handle<LanguageRes>& line) {
    DisplayCommon(controller);
    mhLanguageRes = line;
    mhLanguageResource.Clear();
    mLineID = IdOfName(line.GetObjectName());
}

void Subtitle::PlaybackComplete(PlaybackController*) { EndCurrentPlayback(); }

void Subtitle::EndCurrentPlayback() {
    BindDisplayAgent(nullptr);
    if (mpController) {
        mpController->mPlaybackCompletedCallbacks.RemoveCallback(this, &Subtitle::PlaybackComplete);
        mpController = nullptr;
    }
    if (mLastContribution > 0.0f) {
        if (HasText()) DoSubDestroyCallback(mID);
        mLastContribution = 0.0f;
    }
    if ((mFlags & eEndSequence) && msActiveSequenceDescriptions.count(mSequenceDescription))
        DoSubEndSequenceCallback(mID);
}

static RenderObject_Text* TextObjectOf(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    return node ? node->GetObjData<RenderObject_Text>(Symbol::EmptySymbol, false) : nullptr;
}

void Subtitle::BindDisplayAgent(Ptr<Agent> agent) {
    if (agent.get() == mpDisplayAgent.get()) return;
    if (mpDisplayAgent) {
        if (RenderObject_Text* text = TextObjectOf(mpDisplayAgent.get())) text->SetPlaybackController(nullptr);
        mpDisplayAgent = nullptr;
    }
    mpDisplayAgent = agent;
    if (!mpDisplayAgent) return;
    if (mpController && !mpController->GetScene()) mpController->SetScene(mpDisplayAgent->GetScene());
    if (RenderObject_Text* text = TextObjectOf(mpDisplayAgent.get())) text->SetPlaybackController(mpController.get());
}

// The classic line of the game database, and the node-based line found by id.
static LanguageResource* ClassicLine(const Handle<LanguageResource>& h, int id) {
    if (h.IsEmpty()) return nullptr;
    LanguageDatabase* db = LanguageDatabase::GetGameLangDBObject();
    return db ? db->GetResource(id).get() : nullptr;
}

static LanguageRes* NodeLine(const Handle<LanguageRes>& h, int id, LanguageDB** db) {
    if (h.IsEmpty()) return nullptr;
    return LanguageDB::FindResourceGlobal((unsigned long)(unsigned)id, db, true);
}

String Subtitle::GetLineText() const {
    if (LanguageResource* line = ClassicLine(mhLanguageResource, mLineID)) return line->GetText();
    LanguageDB* db = nullptr;
    if (LanguageRes* line = NodeLine(mhLanguageRes, mLineID, &db); line && db)
        return line->GetText(db->GetActiveLocalizations(), false);
    return String();
}

String Subtitle::GetLinePrefix() const {
    if (LanguageResource* line = ClassicLine(mhLanguageResource, mLineID)) return line->GetPrefix();
    LanguageDB* db = nullptr;
    if (LanguageRes* line = NodeLine(mhLanguageRes, mLineID, &db); line && db)
        return line->GetPrefix(db->GetActiveLocalizations(), false);
    return String();
}

bool Subtitle::GetSubtitlesHidden() const {
    // Switched off in the preferences: hidden like a line that hides itself.
    if (!smbEnabled) return true;
    uint32_t flags = 0;
    bool classic = false;
    if (LanguageResource* line = ClassicLine(mhLanguageResource, mLineID)) {
        flags = line->mFlags.mFlags;
        classic = true;
    } else if (LanguageRes* line = mhLanguageRes.IsEmpty() ? nullptr
                                   : LanguageDB::FindResourceGlobal((unsigned long)(unsigned)mLineID, nullptr, false)) {
        // The line the handle names, as its load finds it: its own bits, not an alias target's.
        flags = line->mFlags.mFlags;
    } else {
        return false;
    }
    bool hidden = (flags & 0x4) != 0;
    if (flags & 0x10) {
        PlaybackController* top = mpController ? mpController->GetTopParent() : nullptr;
        if (!top || !(top->mFlags & 0x1000000)) hidden = true;
    }
    if (hidden) return true;
    if (!classic) return false;
    bool show = true;
    if (GetLocalizationServices().mClassicShowSubtitles(mDialogInstanceID, show)) return !show;
    return false;
}

bool Subtitle::HasText() const {
    if (LanguageResource* line = ClassicLine(mhLanguageResource, mLineID))
        return !LanguageStripComments(line->GetText()).empty();
    if (!mhLanguageRes.IsEmpty()) {
        LanguageDB* db = nullptr;
        LanguageRes* line = NodeLine(mhLanguageRes, mLineID, &db);
        return line && db && !LanguageStripComments(line->GetText(db->GetActiveLocalizations(), false)).empty();
    }
    return false;
}

void Subtitle::DoSubCreateCallback(int id) {
    if (Subtitle* s = SubtitleByID(id); s && s->GetSubtitlesHidden()) return;
    msSubCreateCallback(id);
}

void Subtitle::DoSubDestroyCallback(int id) {
    if (Subtitle* s = SubtitleByID(id); s && s->GetSubtitlesHidden()) return;
    msSubDestroyCallback(id);
}

void Subtitle::DoSubBeginSequenceCallback(int id) {
    Subtitle* s = SubtitleByID(id);
    const bool hidden = s ? s->GetSubtitlesHidden() : false;
    const bool call = !msSubSequenceBeginCallback.IsEmpty() && !hidden && msActiveSequenceDescriptions.empty();
    if (!hidden) msActiveSequenceDescriptions.insert(mSequenceDescription);
    if (call) msSubSequenceBeginCallback(id);
}

void Subtitle::DoSubEndSequenceCallback(int id) {
    if (Subtitle* s = SubtitleByID(id); s && s->GetSubtitlesHidden()) return;
    if (!msActiveSequenceDescriptions.count(mSequenceDescription)) return;
    msActiveSequenceDescriptions.erase(mSequenceDescription);
    if (msActiveSequenceDescriptions.empty()) msSubSequenceEndCallback(id);
}

void Subtitle::PeriodicCall() {
    if (mpController) {
        const float c = mpController->mCachedContribution;
        if (mLastContribution <= 0.0f && c > 0.0f) {
            mLastContribution = c;
            if (mFlags & eBeginSequence) DoSubBeginSequenceCallback(mID);
            if (HasText()) DoSubCreateCallback(mID);
        } else if (mLastContribution > 0.0f && c <= 0.0f) {
            mLastContribution = c;
            if (HasText()) DoSubDestroyCallback(mID);
            if (mFlags & eEndSequence) DoSubEndSequenceCallback(mID);
        }
        mLastContribution = c;
    }
    if (mbAdvanceToEnd && mpController) {
        PlaybackController* top = mpController->GetTopParent();
        top->SetTime(top->mTime + (mpController->mLength - mpController->mTime));
        top->mFlags |= PlaybackController::eTimeSet;
        mpController->mFlags |= PlaybackController::eLineSkipped;
        mbAdvanceToEnd = false;
    }
}

void Subtitle::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Subtitle, mpController);
    META_MEMBER(pDesc, Subtitle, mhLanguageResource);
    META_MEMBER(pDesc, Subtitle, mhLanguageRes);
}
