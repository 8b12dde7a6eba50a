// Sequence element choice: cycles, uses, the shuffle with its boundary
// guard, and the saved state with its sanity checks.
#include "DialogExecution/DlgNodeInstanceSequence.h"

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgInstance.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Random.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

using Element = DlgNodeSequence::Element;

void DlgNodeInstanceSequence::ElemInstanceData::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ElemInstanceData, mElemID);
    META_MEMBER(pDesc, ElemInstanceData, miCurNumUsesRemaining);
}

// The most uses an element's setting gives (eSix).
static constexpr int kMostUses = 6;

static int UsesOf(const Element* e) {
    if (!e) return 0;
    if (e->mRepeat == Element::eIndefinitely) return -1;
    if (e->mRepeat >= Element::eOne && e->mRepeat <= Element::eSix) return e->mRepeat - Element::eOne + 1;
    // Outside the table: one use, like eOne.
    return 1;
}

DlgNodeInstanceSequence::ElemInstance::ElemInstance(DlgContext* context, DlgNode* node, const DlgObjID& id)
    : DlgChildInstance(context, Handle<Dlg>(), node, id) {
    mData.mElemID = id;
    mData.miCurNumUsesRemaining = UsesOf(GetElemPtr());
}

DlgNodeInstanceSequence::ElemInstance::ElemInstance(DlgContext* context, DlgNode* node, const ElemInstanceData& data)
    : DlgChildInstance(context, Handle<Dlg>(), node, data.mElemID), mData(data) {}

Element* DlgNodeInstanceSequence::ElemInstance::GetElemPtr() const {
    auto* seq = dynamic_cast<DlgNodeSequence*>(mpParent.get());
    return seq ? seq->mElements.FindChild<Element>(mData.mElemID) : nullptr;
}

bool DlgNodeInstanceSequence::ElemInstance::CanBeUsed() {
    Element* e = GetElemPtr();
    if (!e || !IsVisible(*e, this)) return false;
    return mData.miCurNumUsesRemaining > 0 || mData.miCurNumUsesRemaining == -1;
}

bool DlgNodeInstanceSequence::ElemInstance::Use(bool& stillUsable) {
    stillUsable = false;
    if (!GetElemPtr()) return false;
    int& uses = mData.miCurNumUsesRemaining;
    if (uses == -1) {
        stillUsable = true;
        return true;
    }
    if (uses <= 0) return false;
    --uses;
    stillUsable = uses > 0;
    return true;
}

DlgNodeInstanceSequence::DlgNodeInstanceSequence(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node)
    : DlgNodeInstance(context, dlg, node) {}

DlgNodeInstanceSequence::~DlgNodeInstanceSequence() = default;

void DlgNodeInstanceSequence::InitLocalState() {
    mCurElemIndex = 0;
    mCompleteCycles = 0;
    mbFinished = false;
    mElemUsesInCycle = 0;
    mFinalShuffle = DlgObjID::msNULL;
}

void DlgNodeInstanceSequence::Init() {
    DlgNodeInstance::Init();
    mState = eNew;
    InitLocalState();
    InitPropKeys();
    InitElems();
}

void DlgNodeInstanceSequence::InitElems() {
    if (StateExists()) ReadState();
    else Reset();
    DlgObjID unused;
    ResolveToNode(eModeEvaluate, unused, false, false, nullptr);
    WriteState();
}

void DlgNodeInstanceSequence::InitPropKeys() {
    DlgNode* node = GetDlgNode();
    if (!node) return;
    static const struct { int index; const char* text; } kKeys[] = {
        {eKeyCompleteCycles, "complete cycles"}, {eKeyCurElemIndex, "cur elem index"}, {eKeyFinished, "finished"},
        {eKeyFinalShuffle, "final shuffle"},     {eKeyElemData, "elem data"},          {eKeyElemUsesInCycle, "elem uses in cycle"}};
    for (const auto& k : kKeys) {
        Symbol key = node->GetID().mID;
        key.Concat(k.text);
        node->AddPropKey(k.index, key);
    }
}

const Symbol* DlgNodeInstanceSequence::Key(int index) const {
    DlgNode* node = GetDlgNode();
    return node ? node->GetPropKey(index) : nullptr;
}

bool DlgNodeInstanceSequence::StateExists() {
    const Symbol* key = Key(eKeyCompleteCycles);
    return key && mpStateSet && mpStateSet->ExistKey(*key, true);
}

void DlgNodeInstanceSequence::Reset() {
    mElems.clear();
    CreateElementInstances();
    mElemUsesInCycle = 0;
    WriteState();
}

void DlgNodeInstanceSequence::CreateElementInstances() {
    auto* seq = GetDlgNodeAs<DlgNodeSequence>();
    if (!seq) return;
    std::vector<Ptr<ElemInstance>> first, middle, last;
    for (DlgChild* c : seq->mElements.GetChildren()) {
        auto* e = static_cast<Element*>(c);
        Ptr<ElemInstance> ei = new ElemInstance(this, seq, e->GetID());
        ei->Init();
        (e->mPlayPosition == Element::eFirst ? first : e->mPlayPosition == Element::eLast ? last : middle).push_back(ei);
    }
    mElems = first;
    if (seq->mPlaybackMode == DlgNodeSequence::eSequential) {
        mElems.insert(mElems.end(), middle.begin(), middle.end());
    } else if (seq->mPlaybackMode == DlgNodeSequence::eShuffle) {
        const size_t n = middle.size();
        // A new cycle never begins with the element the last one ended on.
        bool guard = n >= 2 && mFinalShuffle != DlgObjID::msNULL;
        while (!middle.empty()) {
            const int i = Random::RandomInt(0, (int)middle.size() - 1);
            if (guard && middle[(size_t)i]->mData.mElemID == mFinalShuffle) continue;
            mElems.push_back(middle[(size_t)i]);
            middle.erase(middle.begin() + i);
            guard = false;
        }
        if (n > 0) mFinalShuffle = mElems.back()->mData.mElemID;
    }
    mElems.insert(mElems.end(), last.begin(), last.end());
    if (seq->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal && !mElems.empty())
        mElems.back()->mData.miCurNumUsesRemaining = -1;
    mCurElemIndex = 0;
}

DlgNodeInstanceSequence::ElemInstance* DlgNodeInstanceSequence::GetCurrentElemInstance() const {
    if (mbFinished || mCurElemIndex < 0 || mCurElemIndex >= (int)mElems.size()) return nullptr;
    return mElems[(size_t)mCurElemIndex].get();
}

bool DlgNodeInstanceSequence::IsCurrentElemUsable() {
    ElemInstance* e = GetCurrentElemInstance();
    return e && e->CanBeUsed();
}

bool DlgNodeInstanceSequence::UseCurrentElem(bool execute) {
    ElemInstance* e = GetCurrentElemInstance();
    bool stillUsable = false;
    if (!e || !e->Use(stillUsable)) return false;
    ++mElemUsesInCycle;
    if (!stillUsable && execute)
        if (Element* el = e->GetElemPtr()) e->OnExecute(*el, e);
    return true;
}

bool DlgNodeInstanceSequence::AdvanceCurrentElem() {
    auto* seq = GetDlgNodeAs<DlgNodeSequence>();
    if (!seq || seq->mElements.GetNumChildren() == 0) return false;
    if (!GetCurrentElemInstance()) {
        ConsoleMessage(0) << "Warning, DlgNodeInstanceSequence::AdvanceCurrentElem called when the current element "
                             "instance is invalid.  Resetting...\n";
        Reset();
        ElemInstance* e = GetCurrentElemInstance();
        if (!e) return false;
        if (e->CanBeUsed()) return true;
    }
    int resets = 0;
    ++mCurElemIndex;
    for (;;) {
        while (mCurElemIndex < (int)mElems.size()) {
            if (mElems[(size_t)mCurElemIndex]->CanBeUsed()) return true;
            ++mCurElemIndex;
        }
        if (mElemUsesInCycle > 0) ++mCompleteCycles;
        if (seq->mLifetimeMode == DlgNodeSequence::eSingleSequence) {
            mbFinished = true;
            mCurElemIndex = 0;
            return false;
        }
        Reset();
        if (++resets > 1) return false;
    }
}

DlgObjID DlgNodeInstanceSequence::ResolveToNode(DlgContext::Mode mode, DlgObjID& childID, bool visit, bool use,
                                                Handle<Dlg>* dlg) {
    childID = DlgObjID::msNULL;
    if (mbFinished) return DlgObjID::msNULL;
    if (dlg) *dlg = mhDlg;
    bool usable = IsCurrentElemUsable();
    if (!usable) {
        usable = AdvanceCurrentElem();
        WriteState();
    }
    DlgObjID result = DlgObjID::msNULL;
    ElemInstance* e = usable ? GetCurrentElemInstance() : nullptr;
    Element* el = e ? e->GetElemPtr() : nullptr;
    if (el) {
        if (visit) e->VisitSelf();
        result = el->mLink.GetID();
        childID = el->GetID();
    }
    if (mode == eModeRun || mode == eModeTextRender) {
        if (el) {
            UseCurrentElem(use);
            if (!IsCurrentElemUsable()) AdvanceCurrentElem();
        }
        WriteState();
    }
    return result;
}

bool DlgNodeInstanceSequence::IsVisible(DlgStatePropKeyOwner& owner, DlgContext* context) {
    return DlgVisibilityConditionsOwnerInstance::IsVisible(owner, context) && !mbFinished;
}

bool DlgNodeInstanceSequence::GetNextChildID(DlgObjID& id) {
    return ResolveToNode(eModeEvaluate, id, false, false, nullptr) != DlgObjID::msNULL;
}

Ptr<DlgChildInstance> DlgNodeInstanceSequence::CreateChildInstance(const DlgObjID& id) {
    auto* seq = GetDlgNodeAs<DlgNodeSequence>();
    // Only an element of this node has an instance here.
    if (!seq || !seq->mElements.FindChild(id)) return nullptr;
    Ptr<ElemInstance> e = new ElemInstance(this, seq, id);
    e->Init();
    return Ptr<DlgChildInstance>(e.get());
}

void DlgNodeInstanceSequence::OnForceStop() {
    mExecutor.StopAllDlgs(true);
    StopActivity();
}

Ptr<DlgInstance> DlgNodeInstanceSequence::GetOwnedDlgInstance() { return mExecutor.GetSingleActiveInstance(); }

int DlgNodeInstanceSequence::Update() {
    if (!GetDlgNode() || IsNodeVisible()) VisitSelfOnce();
    ProcessStopRequest();
    if (mState == eReleased) return mState;
    return OrganizerUpdate(this);
}

void DlgNodeInstanceSequence::WriteState() {
    if (!GetDlgNode() || !mpStateSet) return;
    auto put = [&](int index, const auto& value) {
        if (const Symbol* k = Key(index)) mpStateSet->SetKeyValue(*k, value);
    };
    put(eKeyCompleteCycles, mCompleteCycles);
    put(eKeyCurElemIndex, mCurElemIndex);
    put(eKeyFinished, mbFinished);
    put(eKeyFinalShuffle, mFinalShuffle);
    put(eKeyElemUsesInCycle, mElemUsesInCycle);
    DlgSequenceElemDataArray data;
    for (const auto& e : mElems) data.Push_Back(e->mData);
    put(eKeyElemData, data);
}

void DlgNodeInstanceSequence::ReadState() {
    DlgNode* node = GetDlgNode();
    if (!node || !mpStateSet) return;
    auto get = [&](int index, auto& value) {
        if (const Symbol* k = Key(index)) mpStateSet->GetKeyValue(*k, value, PropertySet::eSearchParents);
    };
    get(eKeyCompleteCycles, mCompleteCycles);
    get(eKeyCurElemIndex, mCurElemIndex);
    get(eKeyFinished, mbFinished);
    get(eKeyFinalShuffle, mFinalShuffle);
    get(eKeyElemUsesInCycle, mElemUsesInCycle);
    mElems.clear();
    const Symbol* k = Key(eKeyElemData);
    const auto* data = k ? mpStateSet->GetKeyValuePtr<DlgSequenceElemDataArray>(*k, PropertySet::eSearchParents) : nullptr;
    if (!data) return;
    // Data for another number of elements fails the sanity check anyway:
    // build no instances for it (saved data may be of any size).
    auto* seq = GetDlgNodeAs<DlgNodeSequence>();
    if (seq && (int)data->size() != seq->mElements.GetNumChildren()) {
        Reset();
        return;
    }
    for (const ElemInstanceData& d : *data) {
        Ptr<ElemInstance> e = new ElemInstance(this, node, d);
        e->Init();
        mElems.push_back(e);
    }
    if (UsesLeftMismatched() || !SanityCheck()) Reset();
}

bool DlgNodeInstanceSequence::SanityCheck() const {
    auto* seq = GetDlgNodeAs<DlgNodeSequence>();
    if (!seq) return true;
    if ((int)mElems.size() != seq->mElements.GetNumChildren()) return false;
    for (const auto& e : mElems)
        if (!seq->mElements.FindChild(e->mData.mElemID)) return false;
    return true;
}

bool DlgNodeInstanceSequence::UsesLeftMismatched() const {
    auto* seq = GetDlgNodeAs<DlgNodeSequence>();
    for (size_t i = 0; i < mElems.size(); ++i) {
        Element* el = mElems[i]->GetElemPtr();
        if (!el) return true;
        const bool finalRepeat = seq && i + 1 == mElems.size() &&
                                 seq->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal;
        if (mElems[i]->mData.miCurNumUsesRemaining == -1 && el->mRepeat != Element::eIndefinitely && !finalRepeat)
            return true;
        // Uses no element can have (a setting allows at most six) come from
        // damaged or forged data; fewer or more than the element's own setting
        // is progress kept across a change of the dialog.
        const int uses = mElems[i]->mData.miCurNumUsesRemaining;
        if (uses < -1 || uses > kMostUses) return true;
    }
    return false;
}
