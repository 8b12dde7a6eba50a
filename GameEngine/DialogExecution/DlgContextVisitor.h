// Visitors: how code outside a walk learns what the walk touches. The
// criteria finder, the typed finder, the property collector and the node
// callback, each made by its factory's one static instance.
#pragma once

#include <vector>

#include "Containers/Callbacks.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "DialogGraph/DlgNodeCriteria.h"
#include "DialogGraph/DlgObjID.h"
#include "DialogGraph/DlgObjectProps.h"
#include "ObjectModel/PropertySet.h"

class DlgChildInstance;
class DlgContext;
class DlgInstance;
class DlgNodeInstance;
class DlgNodeInstanceCancelChoices;
class DlgNodeInstanceChoices;
class DlgNodeInstanceConditional;
class DlgNodeInstanceChore;
class DlgNodeInstanceExchange;
class DlgNodeInstanceExit;
class DlgNodeInstanceIdle;
class DlgNodeInstanceJump;
class DlgNodeInstanceLogic;
class DlgNodeInstanceNotes;
class DlgNodeInstanceScript;
class DlgNodeInstanceSequence;
class DlgNodeInstanceStart;
class DlgNodeInstanceWait;
class DlgNodeInstanceText;

class DlgContextVisitor : public RefCountObj_DebugPtr {
public:
    ~DlgContextVisitor() override = default;
    virtual void VisitDlgInstance(DlgInstance*) {}
    // One visit per node kind; each lands in the default one here, and no
    // visitor of the engine tells the kinds apart.
    virtual void VisitDlgNodeInstanceCancelChoices(DlgNodeInstanceCancelChoices* instance);
    virtual void VisitDlgNodeInstanceChoices(DlgNodeInstanceChoices* instance);
    virtual void VisitDlgNodeInstanceConditional(DlgNodeInstanceConditional* instance);
    virtual void VisitDlgNodeInstanceChore(DlgNodeInstanceChore* instance);
    virtual void VisitDlgNodeInstanceExchange(DlgNodeInstanceExchange* instance);
    virtual void VisitDlgNodeInstanceExit(DlgNodeInstanceExit* instance);
    virtual void VisitDlgNodeInstanceIdle(DlgNodeInstanceIdle* instance);
    virtual void VisitDlgNodeInstanceJump(DlgNodeInstanceJump* instance);
    virtual void VisitDlgNodeInstanceLogic(DlgNodeInstanceLogic* instance);
    virtual void VisitDlgNodeInstanceNotes(DlgNodeInstanceNotes* instance);
    virtual void VisitDlgNodeInstanceScript(DlgNodeInstanceScript* instance);
    virtual void VisitDlgNodeInstanceSequence(DlgNodeInstanceSequence* instance);
    virtual void VisitDlgNodeInstanceStart(DlgNodeInstanceStart* instance);
    virtual void VisitDlgNodeInstanceWait(DlgNodeInstanceWait* instance);
    virtual void VisitDlgNodeInstanceText(DlgNodeInstanceText* instance);
    virtual void VisitDlgChildInstance(DlgChildInstance*) {}
    virtual void VisitDlgNodeInstanceDefault(DlgNodeInstance*) {}

    int mVisitCount = 0;
};

class DlgContextVisitorFactory {
public:
    virtual ~DlgContextVisitorFactory() = default;
    virtual Ptr<DlgContextVisitor> CreateVisitor() = 0;
};

class DlgVisitorNodeFinderCrit : public DlgContextVisitor {
public:
    explicit DlgVisitorNodeFinderCrit(bool haltOnFind) : mbHaltOnFind(haltOnFind) {}
    void VisitDlgInstance(DlgInstance*) override { ++mVisitCount; }
    void VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) override;

    DlgNodeCriteria mCriteria;
    std::vector<DlgObjIDAndDlg> mFinds;
    bool mbHaltOnFind;
};

class DlgVisitorNodeFinderCritFactory : public DlgContextVisitorFactory {
public:
    explicit DlgVisitorNodeFinderCritFactory(bool halt) : mbHalt(halt) {}
    Ptr<DlgContextVisitor> CreateVisitor() override { return new DlgVisitorNodeFinderCrit(mbHalt); }
    static DlgVisitorNodeFinderCritFactory msFactory;          // halts at the first find
    static DlgVisitorNodeFinderCritFactory msCollectFactory;   // collects every find

private:
    bool mbHalt;
};

// The first node of class T the walk reaches.
class DlgVisitorNodeFinderBase : public DlgContextVisitor {
public:
    void VisitDlgInstance(DlgInstance*) override { ++mVisitCount; }
    void VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) override;
    virtual bool IsWanted(const DlgNode* node) const = 0;

    DlgNode* mpNode = nullptr;   // not counted: the dialog owns its nodes
    Handle<Dlg> mhDlg;
};

template <class T>
class DlgVisitorNodeFinder : public DlgVisitorNodeFinderBase {
public:
    bool IsWanted(const DlgNode* node) const override { return dynamic_cast<const T*>(node) != nullptr; }
    T* GetNode() const { return static_cast<T*>(mpNode); }
};

template <class T>
class DlgVisitorNodeFinderFactory : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> CreateVisitor() override { return new DlgVisitorNodeFinder<T>(); }
    static inline DlgVisitorNodeFinderFactory msFactory;
};

class DlgVisitorPropCollector : public DlgContextVisitor {
public:
    void VisitDlgInstance(DlgInstance*) override { ++mVisitCount; }
    void VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) override;
    void VisitDlgChildInstance(DlgChildInstance* instance) override;
    void SuckInProps(PropertySet* set);

    PropertySet mCollected;
    PropertySet mFilter;
    DlgObjectProps::PropsTypeT mPropsType = DlgObjectProps::eUserProps;
};

class DlgVisitorPropCollectorFactory : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> CreateVisitor() override { return new DlgVisitorPropCollector(); }
    static DlgVisitorPropCollectorFactory msFactory;
};

struct DlgNodeAndInstanceID {
    DlgNode* mpNode = nullptr;
    int mInstanceID = -1;
};

class DlgVisitorNodeCallback : public DlgContextVisitor {
public:
    void VisitDlgInstance(DlgInstance*) override { ++mVisitCount; }
    void VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) override;

    std::vector<std::function<void(const DlgNodeAndInstanceID&)>> mCallbacks;
};

class DlgVisitorNodeCallbackFactory : public DlgContextVisitorFactory {
public:
    Ptr<DlgContextVisitor> CreateVisitor() override { return new DlgVisitorNodeCallback(); }
    static DlgVisitorNodeCallbackFactory msFactory;
};

// The script hooks of node-based dialogs.
class DlgCallbacks {
public:
    static constexpr int kAllNodeClasses = 18;

    static Callbacks<int> cbDlgBegin;
    static Callbacks<int> cbDlgEnd;
    static Callbacks<int> cbChoicesAvailable;
    static Callbacks<int> cbChoicesChanged;
    static Map<int, String> luaCBDlgNodeBegin;
    static Map<int, String> luaCBDlgNodeEnd;

    static void SetNodeBeginLuaCallback(int classID, const String& function);
    static void SetNodeEndLuaCallback(int classID, const String& function);
    static void CallNodeBeginLuaCallback(int classID, const Handle<Dlg>& dlg, const DlgObjID& node, int instance,
                                         int count);
    static void CallNodeEndLuaCallback(int classID, const Handle<Dlg>& dlg, const DlgObjID& node, int instance,
                                       int count);
    // The call text for one function: the names travel as quoted, escaped
    // string literals.
    static String BuildNodeCallbackText(const String& function, const String& dlgName, const DlgObjID& node,
                                        int instance, int count);
    static void Shutdown();
};
