// Node and child instances: the node-instance state machine, the
// visibility part both carry (rule, die-off, downstream, script), the node
// begin and end callbacks, and the organizer through which Jump,
// Conditional and Sequence run a chain of their own.
#pragma once

#include "DialogExecution/DlgContext.h"
#include "DialogExecution/DlgExecutor.h"
#include "DialogGraph/DlgNode.h"

class DlgInstance;

class DlgVisibilityConditionsOwnerInstance {
public:
    static const char* const kPropKeyVisDiedOff;   // "vis died off"
    static constexpr int kVisDiedOffKeyIndex = 256;

    explicit DlgVisibilityConditionsOwnerInstance(DlgVisibilityConditions* conditions) : mpConditions(conditions) {}
    virtual ~DlgVisibilityConditionsOwnerInstance() = default;

    void Init(DlgStatePropKeyOwner& owner, const DlgObjID& id);
    virtual bool IsVisible(DlgStatePropKeyOwner& owner, DlgContext* context);
    virtual bool TestDownstreamVisible() { return true; }
    void OnExecute(DlgStatePropKeyOwner& owner, DlgContext* context);
    void WriteVisibilityState(DlgStatePropKeyOwner& owner, DlgContext* context);
    void ReadVisibilityState(DlgStatePropKeyOwner& owner, DlgContext* context);
    bool VisibilityStateExists(DlgStatePropKeyOwner& owner, DlgContext* context);
    bool HasDiedOff() const { return mbDiedOff; }

    // The text a visibility script runs as.
    static String WrapVisibilityScript(const String& script);

protected:
    bool mbDiedOff = false;
    WeakPtr<DlgVisibilityConditions> mpConditions;
};

class DlgNodeInstance : public DlgContext, public WeakPointerID, public DlgVisibilityConditionsOwnerInstance {
public:
    enum State { eNew = 1, eRunning = 2, eDone = 3, eReleased = 4 };

    DlgNodeInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node);
    ~DlgNodeInstance() override = default;

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    virtual void Init();
    virtual int Update() = 0;
    virtual void CleanRuntimeProps() {}
    virtual Ptr<DlgChildInstance> CreateChildInstance(const DlgObjID&) { return nullptr; }
    virtual void OnForceStop() { StopActivity(); }
    virtual void Pause() {}
    virtual void Resume() {}
    virtual Ptr<DlgInstance> GetOwnedDlgInstance();
    virtual bool GetNextChildID(DlgObjID&) { return false; }
    virtual void StopActivity() {}
    virtual void ReadState() {}
    virtual void WriteState() {}
    virtual bool StateExists() { return false; }
    virtual void InitPropKeys() {}
    bool TestDownstreamVisible() override;

    void PreExecute();
    void PostExecute();
    void ProcessStopRequest();
    void RequestStop() { mbStopRequested = true; }
    // The node's visibility with this instance as context; true when the
    // node is gone.
    bool IsNodeVisible();

    DlgNode* GetDlgNode() const { return mpNode.get(); }
    template <class T>
    T* GetDlgNodeAs() const { return dynamic_cast<T*>(mpNode.get()); }
    int GetState() const { return mState; }
    void SetState(int state) { mState = state; }

protected:
    // Counts the node's execution once, in the modes that count (1 and 3).
    void CountExecution();

    WeakPtr<DlgNode> mpNode;
    int mState = eNew;
    bool mbStopRequested = false;
};

class DlgChildInstance : public DlgContext, public DlgVisibilityConditionsOwnerInstance {
public:
    DlgChildInstance(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* parent, const DlgObjID& child);
    ~DlgChildInstance() override = default;

    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    virtual void Init();
    bool TestDownstreamVisible() override;
    DlgChild* GetChild() const;
    DlgNode* GetParentNode() const { return mpParent.get(); }
    const DlgObjID& GetChildID() const { return mChildID; }
    // The child's visibility with this instance as context; false when gone.
    bool IsChildVisible();

protected:
    WeakPtr<DlgNode> mpParent;
    DlgObjID mChildID;
};

class DlgNodeInstanceOrganizer {
public:
    virtual ~DlgNodeInstanceOrganizer();
    virtual DlgObjID ResolveToNode(DlgContext::Mode mode, DlgObjID& childID, bool visit, bool execute,
                                   Handle<Dlg>* dlg) = 0;
    int OrganizerUpdate(DlgNodeInstance* instance);

    DlgExecutor mExecutor;
};

// The instance of a node's kind or of a child's kind, initialised; null for
// a node or child that is gone.
Ptr<DlgNodeInstance> DlgCreateNodeInstance(DlgNode* node, DlgContext* context, const Handle<Dlg>& dlg);
Ptr<DlgChildInstance> DlgCreateChildInstance(DlgChild* child, DlgContext* context, const Handle<Dlg>& dlg,
                                             DlgNode* node, const DlgObjID& id);
