// The run-time side of a Sequence node: one element per pass, in order or
// shuffled, with uses, cycles and the saved state that carries them from
// one run (and one saved game) to the next.
#pragma once

#include "DialogExecution/DlgNodeInstance.h"
#include "DialogGraph/DlgNodeSequence.h"

class DlgNodeInstanceSequence : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    struct ElemInstanceData {
        DlgObjID mElemID;
        int miCurNumUsesRemaining = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    class ElemInstance : public DlgChildInstance {
    public:
        ElemInstance(DlgContext* context, DlgNode* node, const DlgObjID& id);
        ElemInstance(DlgContext* context, DlgNode* node, const ElemInstanceData& data);
        DlgNodeSequence::Element* GetElemPtr() const;
        bool CanBeUsed();
        bool Use(bool& stillUsable);

        ElemInstanceData mData;
    };

    enum KeyIndex { eKeyCompleteCycles = 1, eKeyCurElemIndex = 2, eKeyFinished = 4, eKeyFinalShuffle = 5,
                    eKeyElemData = 6, eKeyElemUsesInCycle = 7 };

    DlgNodeInstanceSequence(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstanceSequence() override;

    void Init() override;
    int Update() override;
    Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID& id) override;
    void OnForceStop() override;
    Ptr<DlgInstance> GetOwnedDlgInstance() override;
    bool GetNextChildID(DlgObjID& id) override;
    void ReadState() override;
    void WriteState() override;
    bool StateExists() override;
    void InitPropKeys() override;
    bool IsVisible(DlgStatePropKeyOwner& owner, DlgContext* context) override;
    DlgObjID ResolveToNode(DlgContext::Mode mode, DlgObjID& childID, bool visit, bool use, Handle<Dlg>* dlg) override;

    int GetCurElemIndex() const { return mCurElemIndex; }
    int GetCompleteCycles() const { return mCompleteCycles; }
    bool IsFinished() const { return mbFinished; }
    const std::vector<Ptr<ElemInstance>>& GetElemInstances() const { return mElems; }

private:
    void InitLocalState();
    void InitElems();
    void Reset();
    void CreateElementInstances();
    ElemInstance* GetCurrentElemInstance() const;
    bool IsCurrentElemUsable();
    bool UseCurrentElem(bool execute);
    bool AdvanceCurrentElem();
    bool SanityCheck() const;
    bool UsesLeftMismatched() const;
    const Symbol* Key(int index) const;

    int mCurElemIndex = 0;
    int mCompleteCycles = 0;
    bool mbFinished = false;
    int mElemUsesInCycle = 0;
    DlgObjID mFinalShuffle;
    std::vector<Ptr<ElemInstance>> mElems;
};

using DlgSequenceElemDataArray = DCArray<DlgNodeInstanceSequence::ElemInstanceData>;
META_TYPE_NAME(DlgNodeInstanceSequence::ElemInstanceData, "DlgNodeInstanceSequence::ElemInstanceData")
