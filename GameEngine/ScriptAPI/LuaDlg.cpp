// The node-based dialog functions of the script API (collection
// gLuaCollectionLuaDlg): running and controlling dialogs, reading and
// selecting choices, evaluating without running, reading node texts,
// speakers and user properties, and the script callbacks.
#include <cstdlib>
#include <set>

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgInstance.h"
#include "DialogExecution/DlgLineText.h"
#include "DialogExecution/DlgManager.h"
#include "DialogExecution/DlgNodeInstanceChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgUtils.h"
#include "Foundation/ConsoleBase.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

namespace {

Handle<Dlg> DlgArg(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<Dlg>(L, index, ScriptManager::kTypeExtension);
}

// A node or child of the dialog named by the argument: a name, or an id
// text with the "dlg_id: " prefix. At most one of the two is set.
void NodeOrChildFromObjectIdentifier(lua_State* L, int index, Dlg* dlg, DlgNode*& node, DlgChild*& child) {
    node = nullptr;
    child = nullptr;
    if (!dlg) return;
    uint64_t id = 0;
    Symbol name;
    if (lua_type(L, index) == LUA_TNUMBER) {
        // A number names the node by its text: read a string copy, leaving
        // the argument itself a number.
        lua_pushvalue(L, index);
        lua_tostring(L, -1);
        ScriptManager::PopDlgObjIdentifier(L, -1, id, name);
        lua_pop(L, 1);
    } else if (lua_type(L, index) == LUA_TSTRING) {
        ScriptManager::PopDlgObjIdentifier(L, index, id, name);
    }
    if (name.GetCRC() != 0) {
        node = dlg->FindNode(name);
        if (!node) child = dlg->FindChild(name);
        return;
    }
    DlgObjID oid;
    oid.mID = Symbol(id);
    if (id == 0 || oid == DlgObjID::msNULL) return;
    node = dlg->FindNode(oid);
    if (!node) child = dlg->FindChild(oid);
}

// The dialog argument at an index and the node or child named by the object
// identifier after it.
struct DlgObjectArgs {
    Handle<Dlg> dlg;
    DlgNode* node = nullptr;
    DlgChild* child = nullptr;

    bool Resolved() const { return node || child; }
    // Where a run or an evaluation starts: the node with no child, or the
    // child with the node that owns it. False when neither resolved.
    bool StartIDs(DlgObjID& nodeID, DlgObjID& childID) const {
        nodeID = childID = DlgObjID::msNULL;
        if (node) nodeID = node->GetID();
        else if (child) {
            childID = child->GetID();
            nodeID = dlg->FindIDParentObj(childID);
        }
        return Resolved();
    }
};

DlgObjectArgs ObjectArgs(lua_State* L, int dlgIndex) {
    DlgObjectArgs a;
    a.dlg = DlgArg(L, dlgIndex);
    NodeOrChildFromObjectIdentifier(L, dlgIndex + 1, a.dlg.GetObject(), a.node, a.child);
    return a;
}

void PushNodeIDAndDlogTable(lua_State* L, const DlgObjID& id, const Handle<Dlg>& dlg) {
    lua_newtable(L);
    lua_pushstring(L, "Node ID");
    ScriptManager::PushDlgObjID(L, id.GetCRC());
    lua_settable(L, -3);
    lua_pushstring(L, "Dlog");
    if (ScriptManager::PushHandle(L, dlg) == 0) lua_pushnil(L);
    lua_settable(L, -3);
}

DlgNodeCriteria CriteriaFor(int classID) {
    DlgNodeCriteria c;
    c.mTestType.mVal = DlgNodeCriteria::eRequired;
    c.mFlagsThreshold.mVal = DlgNodeCriteria::eAny;
    c.mCriteriaThreshold.mVal = DlgNodeCriteria::eAny;
    c.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    c.AddClassID(classID);
    return c;
}

int TypeArg(lua_State* L, int index) {
    const char* text = lua_isstring(L, index) ? lua_tostring(L, index) : "";
    return DlgUtils::NodeClassIDByName(String(text), false);
}

int IntArg(lua_State* L, int index) { return ScriptManager::LuaToInt(L, index); }

DlgExecutor* Executor() { return DlgManager::GetManager(); }

Ptr<DlgContext> NewContext(const Handle<Dlg>& dlg, DlgContext::Mode mode) { return new DlgContext(dlg, mode); }

// The active choice whose input condition has the id.
Ptr<DlgChoiceInstance> FindChoice(int instanceID, int choiceID) {
    DlgExecutor* e = Executor();
    Ptr<DlgInstance> instance = e ? e->FindDlg(instanceID) : nullptr;
    if (!instance) return nullptr;
    DlgNodeInstanceChoices::ChoiceArray choices;
    DlgNodeInstanceChoices::GetActiveChoices(instance.get(), choices);
    for (const auto& c : choices) {
        int id = -1;
        if (c->HasConditionInstanceInput(id) && id == choiceID) return c;
    }
    return nullptr;
}

int AddCallback(lua_State* L, Callbacks<int>& list) {
    if (const char* name = ScriptManager::LuaToString(L, 1)) list.AddCallback(String(name));
    return 0;
}

int SetNodeCallback(lua_State* L, void (*set)(int, const String&)) {
    const char* fn = ScriptManager::LuaToString(L, 1);
    const char* type = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    if (!fn) return 0;
    const String typeName(type);
    if (typeName.IsEquivalentTo("all")) set(DlgCallbacks::kAllNodeClasses, String(fn));
    else if (const int id = DlgUtils::NodeClassIDByName(typeName, false); id != DlgConstants::eDlgNodeUnknown)
        set(id, String(fn));
    return 0;
}

}  // namespace

static int luaDlgRun(lua_State* L) {
    const DlgObjectArgs a = ObjectArgs(L, 1);
    DlgObjID nodeID, childID;
    int id = UID::Generator::UninitUID();
    if (DlgExecutor* e = Executor(); e && a.StartIDs(nodeID, childID)) {
        Ptr<DlgContext> context = NewContext(a.dlg, DlgContext::eModeRun);
        id = a.node ? e->RunDlg(context, nodeID, false) : e->RunDlg(context, nodeID, childID, false);
    }
    lua_pushnumber(L, id);
    return 1;
}

static int luaDlgIsRunning(lua_State* L) {
    DlgExecutor* e = Executor();
    lua_pushboolean(L, e && e->FindDlg(IntArg(L, 1)));
    return 1;
}

static int luaDlgStop(lua_State* L) {
    if (DlgManager* m = DlgManager::GetManager()) m->StopDlg(IntArg(L, 1), true);
    return 0;
}

static int luaDlgStopAfterNodeCompletes(lua_State* L) {
    if (DlgExecutor* e = Executor()) e->StopDlgAfterNodeCompletes(IntArg(L, 1));
    return 0;
}

static int luaDlgPause(lua_State* L) {
    if (DlgExecutor* e = Executor()) e->PauseDlg(IntArg(L, 1));
    return 0;
}

static int luaDlgResume(lua_State* L) {
    if (DlgExecutor* e = Executor()) e->ResumeDlg(IntArg(L, 1));
    return 0;
}

static int luaDlgIs20SystemEnabled(lua_State* L) {
    lua_pushboolean(L, DlgUtils::Dialog20Enabled());
    return 1;
}

static int luaDlgEnable20System(lua_State*) {
    DlgUtils::Dialog20SetEnabled(true);
    return 0;
}

static int luaDlgSetScriptNodeBlockingDefault(lua_State* L) {
    DlgUtils::SetScriptNodeBlockingDefault(lua_toboolean(L, 1) != 0);
    return 0;
}

static int luaDlgSetBehaviorAllowEndlessLangAliasChain(lua_State* L) {
    if (DlgManager* m = DlgManager::GetManager()) m->mBehaviorFlags |= DlgManager::eBehaviorAllowEndlessLangAliasChain;
    return lua_gettop(L);
}

static int luaDlgSetExchangeChoreAgentRemap(lua_State* L) {
    const int n = lua_gettop(L);
    Map<String, String> remap;
    if (n % 2 == 0)
        for (int i = 1; i < n; i += 2) {
            const char* from = lua_isstring(L, i) ? lua_tostring(L, i) : "";
            const char* to = lua_isstring(L, i + 1) ? lua_tostring(L, i + 1) : "";
            remap[String(from)] = String(to);
        }
    DlgNodeExchange::SetAgentRemap(remap);
    return 0;
}

static int luaDlgClearExchangeChoreAgentRemap(lua_State*) {
    DlgNodeExchange::ClearAgentRemap();
    return 0;
}

static int luaDlgGetChoices(lua_State* L) {
    lua_newtable(L);
    DlgExecutor* e = Executor();
    Ptr<DlgInstance> instance = e ? e->FindDlg(IntArg(L, 1)) : nullptr;
    if (!instance) return 1;
    DlgNodeInstanceChoices::ChoiceArray choices;
    DlgNodeInstanceChoices::GetActiveChoices(instance.get(), choices);
    int n = 0;
    for (const auto& c : choices) {
        int inputID = -1;
        if (!c->HasConditionInstanceInput(inputID)) continue;
        lua_pushnumber(L, ++n);
        lua_newtable(L);
        lua_pushstring(L, "Choice ID");
        lua_pushnumber(L, inputID);
        lua_settable(L, -3);
        lua_pushstring(L, "Choice Object ID");
        ScriptManager::PushDlgObjID(L, c->mChoiceID.GetCRC());
        lua_settable(L, -3);
        lua_pushstring(L, "First Line");
        lua_pushstring(L, c->GetFirstLineText().c_str());
        lua_settable(L, -3);
        lua_pushstring(L, "Dlog");
        if (ScriptManager::PushHandle(L, c->GetDlgHandle()) == 0) lua_pushnil(L);
        lua_settable(L, -3);
        for (const char* key : {DlgConstants::strPropertyKeyDisplay, DlgConstants::strPropertyKeyIcon}) {
            PropertySet& p = c->mPresentation;
            if (!p.ExistKey(Symbol(key), false)) continue;
            lua_pushstring(L, key);
            ScriptManager::PushPropertyValue(L, &p, Symbol(key));
            lua_settable(L, -3);
        }
        lua_settable(L, -3);
    }
    return 1;
}

static int luaDlgSelectChoice(lua_State* L) {
    const int instance = IntArg(L, 1), choice = IntArg(L, 2);
    if (FindChoice(instance, choice)) {
        DlgConditionInstanceInput::SetSatisfied(choice, true);
    } else {
        ConsoleMessage(0) << "Warning, DlgSelectChoice( instance id: " << instance << ", choice id: " << choice
                          << " ) called, and instance and/or choice not found\n";
    }
    return 0;
}

static int luaDlgChoiceLeadsToUnplayedNode(lua_State* L) {
    const int type = TypeArg(L, 1);
    Ptr<DlgChoiceInstance> c = FindChoice(IntArg(L, 2), IntArg(L, 3));
    const int depth = ScriptManager::LuaToInt(L, 4);
    if (!c) {
        ConsoleMessage(0) << "Warning, DlgChoiceLeadsToNewNode called, and instance and/or choice not found\n";
        lua_pushboolean(L, false);
        return 1;
    }
    bool result = false;
    const Handle<Dlg> dlg = c->GetDlgHandle();
    if (type != DlgConstants::eDlgNodeUnknown && dlg.GetObject() && c->mChoicesNodeID != DlgObjID::msNULL &&
        c->mChoiceID != DlgObjID::msNULL && depth >= 0 && Executor())
        result = Executor()->LeadsToUnplayedNode(NewContext(dlg, DlgContext::eModeEvaluate), Handle<Dlg>(),
                                                 CriteriaFor(type), c->mChoicesNodeID, c->mChoiceID, depth, true);
    lua_pushboolean(L, result);
    return 1;
}

static int luaDlgObjectLeadsToUnplayedNode(lua_State* L) {
    const int type = TypeArg(L, 1);
    const DlgObjectArgs a = ObjectArgs(L, 2);
    const int depth = ScriptManager::LuaToInt(L, 4);
    DlgObjID nodeID, childID;
    a.StartIDs(nodeID, childID);
    bool result = false;
    if (type != DlgConstants::eDlgNodeUnknown && a.dlg.GetObject() && nodeID != DlgObjID::msNULL && depth >= 0 &&
        Executor())
        result = Executor()->LeadsToUnplayedNode(NewContext(a.dlg, DlgContext::eModeEvaluate), Handle<Dlg>(),
                                                 CriteriaFor(type), nodeID, childID, depth, false);
    lua_pushboolean(L, result);
    return 1;
}

static int luaDlgEvaluateToNode(lua_State* L) {
    const DlgObjectArgs a = ObjectArgs(L, 1);
    const int type = TypeArg(L, 3);
    const bool text = lua_toboolean(L, 4) != 0;
    NodeAndDlg found;
    DlgObjID nodeID, childID;
    if (DlgExecutor* e = Executor(); e && a.StartIDs(nodeID, childID)) {
        Ptr<DlgContext> ctx = NewContext(a.dlg, text ? DlgContext::eModeTextRender : DlgContext::eModeEvaluate);
        found = e->EvaluateDlg(ctx, Handle<Dlg>(), CriteriaFor(type), nodeID, childID, text);
    }
    if (!found.mpNode) {
        lua_pushnil(L);
        return 1;
    }
    PushNodeIDAndDlogTable(L, found.mpNode->GetID(), found.mhDlg);
    return 1;
}

static int luaDlgCollectNodesOfType(lua_State* L) {
    const DlgObjectArgs a = ObjectArgs(L, 1);
    const int type = TypeArg(L, 3);
    const bool text = lua_toboolean(L, 4) != 0;
    std::vector<DlgObjIDAndDlg> found;
    DlgObjID nodeID, childID;
    if (DlgExecutor* e = Executor(); e && a.StartIDs(nodeID, childID) && type != DlgConstants::eDlgNodeUnknown) {
        Ptr<DlgContext> ctx = NewContext(a.dlg, text ? DlgContext::eModeTextRender : DlgContext::eModeEvaluate);
        e->EvaluateAndCollectNodeIDs(found, ctx, Handle<Dlg>(), CriteriaFor(type), nodeID, childID, text);
    }
    lua_newtable(L);
    for (size_t i = 0; i < found.size(); ++i) {
        lua_pushnumber(L, (double)(i + 1));
        PushNodeIDAndDlogTable(L, found[i].mID, found[i].mhDlg);
        lua_settable(L, -3);
    }
    if (!found.empty()) return 1;
    lua_pushnil(L);
    return 2;
}

static int luaDlgNodeGetNextNode(lua_State* L) {
    const DlgObjectArgs a = ObjectArgs(L, 1);
    DlgNode* next = a.node && a.node->GetID() != DlgObjID::msNULL ? a.dlg->FindNode(a.node->mNext.GetID()) : nullptr;
    if (!next) {
        lua_pushnil(L);
        return 1;
    }
    PushNodeIDAndDlogTable(L, next->GetID(), a.dlg);
    return 1;
}

static int luaDlgGetChainHeadNodes(lua_State* L) {
    const Handle<Dlg> dlg = DlgArg(L, 1);
    Dlg* d = dlg.GetObject();
    if (!d) return 0;
    const bool byName = lua_gettop(L) >= 2 && !lua_isnil(L, 2);
    const Symbol name = byName ? ScriptManager::PopSymbol(L, 2) : Symbol();
    lua_newtable(L);
    int n = 0;
    for (int i = 0; i < d->GetNumFolders(); ++i) {
        DlgFolder* f = d->GetFolder(i);
        if (!f || (byName && f->mName != name)) continue;
        for (DlgChild* c : f->GetChildren()) {
            if (c->mLink.GetID() == DlgObjID::msNULL) continue;
            lua_pushnumber(L, ++n);
            ScriptManager::PushDlgObjID(L, c->mLink.GetID().GetCRC());
            lua_settable(L, -3);
        }
    }
    return 1;
}

static int luaDlgIsObjVisible(lua_State* L) {
    const DlgObjectArgs a = ObjectArgs(L, 1);
    bool visible = false;
    Ptr<DlgContext> ctx = NewContext(a.dlg, DlgContext::eModeRun);
    if (DlgNode* node = a.node) {
        if (Ptr<DlgNodeInstance> i = DlgCreateNodeInstance(node, ctx.get(), Handle<Dlg>()))
            visible = i->IsVisible(*node, ctx.get());
    } else if (DlgChild* child = a.child) {
        if (DlgNode* parent = a.dlg->FindNode(a.dlg->FindIDParentObj(child->GetID())))
            if (Ptr<DlgChildInstance> i = DlgCreateChildInstance(child, ctx.get(), Handle<Dlg>(), parent, child->GetID()))
                visible = i->IsVisible(*child, ctx.get());
    }
    lua_pushboolean(L, visible);
    return 1;
}

static int luaDlgGetTextNodeText(lua_State* L) {
    auto* text = dynamic_cast<DlgNodeText*>(ObjectArgs(L, 1).node);
    lua_pushstring(L, text ? DlgLineText(text->mLangResProxy).c_str() : "");
    return 1;
}

static int luaDlgGetExchangeNodeSpeakers(lua_State* L) {
    auto* exchange = dynamic_cast<DlgNodeExchange*>(ObjectArgs(L, 1).node);
    if (!exchange) return 0;
    DCArray<int> ids;
    if (exchange->GetEntryIDs(DlgNodeExchange::eLine, ids) == 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_newtable(L);
    int n = 0;
    for (int id : ids) {
        DlgLine* line = exchange->GetLine(id);
        if (!line) continue;
        const unsigned flags = DlgLineFlags(line->mLangResProxy);
        if (!(flags & 0x8) || (flags & 0x10)) continue;
        lua_pushnumber(L, ++n);
        lua_pushstring(L, DlgLinePrefix(line->mLangResProxy).c_str());
        lua_settable(L, -3);
    }
    if (n > 0) return 1;
    lua_pushnil(L);
    return 2;
}

static int luaDlgGetExchangeNodeSpeakerNames(lua_State* L) {
    auto* exchange = dynamic_cast<DlgNodeExchange*>(ObjectArgs(L, 1).node);
    lua_newtable(L);
    if (!exchange) return 1;
    DCArray<int> ids;
    exchange->GetEntryIDs(DlgNodeExchange::eLine, ids);
    std::set<std::string> names;
    for (int id : ids)
        if (DlgLine* line = exchange->GetLine(id)) names.insert(DlgLinePrefix(line->mLangResProxy));
    int n = 0;
    for (const std::string& s : names) {
        lua_pushnumber(L, ++n);
        lua_pushstring(L, s.c_str());
        lua_settable(L, -3);
    }
    return 1;
}

static int luaDlgGetObjUserPropsValue(lua_State* L) {
    const DlgObjectArgs a = ObjectArgs(L, 1);
    const Symbol key = ScriptManager::PopSymbol(L, 3);
    DlgObjectProps* props = a.node ? &a.node->mDlgObjectProps : a.child ? &a.child->mDlgObjectProps : nullptr;
    PropertySet* set = props && props->HasProps(DlgObjectProps::eUserProps) ? props->GetProps(DlgObjectProps::eUserProps)
                                                                            : nullptr;
    if (key.GetCRC() == 0 || !set || !set->ExistKey(key, true)) {
        lua_pushnil(L);
        return 1;
    }
    ScriptManager::PushPropertyValue(L, set, key);
    return 1;
}

static int luaDlgAddCallbackChoicesAvailable(lua_State* L) { return AddCallback(L, DlgCallbacks::cbChoicesAvailable); }
static int luaDlgAddCallbackChoicesChanged(lua_State* L) { return AddCallback(L, DlgCallbacks::cbChoicesChanged); }
static int luaDlgAddCallbackDialogBegin(lua_State* L) { return AddCallback(L, DlgCallbacks::cbDlgBegin); }
static int luaDlgAddCallbackDialogEnd(lua_State* L) { return AddCallback(L, DlgCallbacks::cbDlgEnd); }
static int luaDlgSetCallbackNodeBegin(lua_State* L) { return SetNodeCallback(L, &DlgCallbacks::SetNodeBeginLuaCallback); }
static int luaDlgSetCallbackNodeEnd(lua_State* L) { return SetNodeCallback(L, &DlgCallbacks::SetNodeEndLuaCallback); }

// Authoring stubs: the arguments are read and nothing changes.
static int luaDlgAddNode(lua_State* L) {
    DlgArg(L, 1);
    lua_pushnil(L);
    return 1;
}

static int luaDlgTextNodeSetText(lua_State* L) {
    DlgArg(L, 1);
    lua_pushnil(L);
    return 1;
}

static LuaFunctionRegObject sDlgFunctions[] = {
    {gLuaCollectionLuaDlg, luaDlgRun, "DlgRun"},
    {gLuaCollectionLuaDlg, luaDlgIsRunning, "DlgIsRunning"},
    {gLuaCollectionLuaDlg, luaDlgStop, "DlgStop"},
    {gLuaCollectionLuaDlg, luaDlgStopAfterNodeCompletes, "DlgStopAfterNodeCompletes"},
    {gLuaCollectionLuaDlg, luaDlgPause, "DlgPause"},
    {gLuaCollectionLuaDlg, luaDlgResume, "DlgResume"},
    {gLuaCollectionLuaDlg, luaDlgIs20SystemEnabled, "DlgIs20SystemEnabled"},
    {gLuaCollectionLuaDlg, luaDlgEnable20System, "DlgEnable20System"},
    {gLuaCollectionLuaDlg, luaDlgSetScriptNodeBlockingDefault, "DlgSetScriptNodeBlockingDefault"},
    {gLuaCollectionLuaDlg, luaDlgSetBehaviorAllowEndlessLangAliasChain, "DlgSetBehaviorAllowEndlessLangAliasChain"},
    {gLuaCollectionLuaDlg, luaDlgSetExchangeChoreAgentRemap, "DlgSetExchangeChoreAgentRemap"},
    {gLuaCollectionLuaDlg, luaDlgClearExchangeChoreAgentRemap, "DlgClearExchangeChoreAgentRemap"},
    {gLuaCollectionLuaDlg, luaDlgGetChoices, "DlgGetChoices"},
    {gLuaCollectionLuaDlg, luaDlgSelectChoice, "DlgSelectChoice"},
    {gLuaCollectionLuaDlg, luaDlgChoiceLeadsToUnplayedNode, "DlgChoiceLeadsToUnplayedNode"},
    {gLuaCollectionLuaDlg, luaDlgObjectLeadsToUnplayedNode, "DlgObjectLeadsToUnplayedNode"},
    {gLuaCollectionLuaDlg, luaDlgEvaluateToNode, "DlgEvaluateToNode"},
    {gLuaCollectionLuaDlg, luaDlgCollectNodesOfType, "DlgCollectNodesOfType"},
    {gLuaCollectionLuaDlg, luaDlgNodeGetNextNode, "DlgNodeGetNextNode"},
    {gLuaCollectionLuaDlg, luaDlgGetChainHeadNodes, "DlgGetChainHeadNodes"},
    {gLuaCollectionLuaDlg, luaDlgIsObjVisible, "DlgIsObjVisible"},
    {gLuaCollectionLuaDlg, luaDlgGetTextNodeText, "DlgGetTextNodeText"},
    {gLuaCollectionLuaDlg, luaDlgGetExchangeNodeSpeakers, "DlgGetExchangeNodeSpeakers"},
    {gLuaCollectionLuaDlg, luaDlgGetExchangeNodeSpeakerNames, "DlgGetExchangeNodeSpeakerNames"},
    {gLuaCollectionLuaDlg, luaDlgGetObjUserPropsValue, "DlgGetObjUserPropsValue"},
    {gLuaCollectionLuaDlg, luaDlgAddCallbackChoicesAvailable, "DlgAddCallbackChoicesAvailable"},
    {gLuaCollectionLuaDlg, luaDlgAddCallbackChoicesChanged, "DlgAddCallbackChoicesChanged"},
    {gLuaCollectionLuaDlg, luaDlgAddCallbackDialogBegin, "DlgAddCallbackDialogBegin"},
    {gLuaCollectionLuaDlg, luaDlgAddCallbackDialogEnd, "DlgAddCallbackDialogEnd"},
    {gLuaCollectionLuaDlg, luaDlgSetCallbackNodeBegin, "DlgSetCallbackNodeBegin"},
    {gLuaCollectionLuaDlg, luaDlgSetCallbackNodeEnd, "DlgSetCallbackNodeEnd"},
    {gLuaCollectionLuaDlg, luaDlgAddNode, "DlgAddNode"},
    {gLuaCollectionLuaDlg, luaDlgTextNodeSetText, "DlgTextNodeSetText"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| DlgRun | dialog (1), object identifier (2) | instance id | no | Runs a node-based dialog and gives its instance id.
//| DlgIsRunning | instance id | boolean | no | Tells whether a node-based dialog instance is running.
//| DlgStop | instance id | none | no | Stops a node-based dialog instance.
//| DlgStopAfterNodeCompletes | instance id | none | no | Stops a node-based dialog once its current node ends.
//| DlgPause | instance id | none | no | Pauses a node-based dialog instance.
//| DlgResume | instance id | none | no | Resumes a paused node-based dialog instance.
//| DlgIs20SystemEnabled | none | boolean | no | Tells whether node-based dialogs are enabled.
//| DlgEnable20System | none | none | no | Enables node-based dialogs.
//| DlgSetScriptNodeBlockingDefault | bool | none | no | Sets whether script nodes block by default.
//| DlgSetBehaviorAllowEndlessLangAliasChain | none | none | no | Allows endless chains of language aliases.
//| DlgSetExchangeChoreAgentRemap | pairs of strings: from-agent, to-agent, ... | none | no | Sets which agents play the roles of exchange chores.
//| DlgClearExchangeChoreAgentRemap | none | none | no | Forgets the exchange chore role map.
//| DlgGetChoices | instance id | table | no | The choices a node-based dialog offers now.
//| DlgSelectChoice | instance id, choice id | none | no | Picks one of the offered choices.
//| DlgChoiceLeadsToUnplayedNode | node type name (1), instance id (2), choice id (3), depth (4) | boolean | no | Tells whether a choice leads to a node not yet played.
//| DlgObjectLeadsToUnplayedNode | node type name (1), dialog (2), object identifier (3), depth (4) | boolean | no | Tells whether a node or child leads to a node not yet played.
//| DlgEvaluateToNode | dialog (1), object identifier (2), node type name (3), bool (4) | node table or nil | no | The node a dialog would reach from a node.
//| DlgCollectNodesOfType | dialog (1), object identifier (2), node type name (3), bool (4) | table (and nil) | no | The nodes of a kind reachable from a node.
//| DlgNodeGetNextNode | dialog, object identifier | node table or nil | no | The node a node's next link names.
//| DlgGetChainHeadNodes | dialog (1), optional folder name (2) | table | no | The first node of each chain of a dialog.
//| DlgIsObjVisible | dialog, object identifier | boolean | no | Tells whether a node or child would show now.
//| DlgGetTextNodeText | dialog, object identifier | string | no | The text of a text node.
//| DlgGetExchangeNodeSpeakers | dialog, object identifier | table, nil, or nothing | no | The line ids of an exchange node.
//| DlgGetExchangeNodeSpeakerNames | dialog, object identifier | table | no | The speakers of an exchange node.
//| DlgGetObjUserPropsValue | dialog (1), object identifier (2), key (3) | value or nil | no | A user property of a node or child.
//| DlgAddCallbackChoicesAvailable | function | none | no | Adds a script function called when choices are offered.
//| DlgAddCallbackChoicesChanged | function | none | no | Adds a script function called when the offered choices change.
//| DlgAddCallbackDialogBegin | function | none | no | Adds a script function called when a node-based dialog begins.
//| DlgAddCallbackDialogEnd | function | none | no | Adds a script function called when a node-based dialog ends.
//| DlgSetCallbackNodeBegin | function, node kind name or "all" | none | no | Sets the script function called when a node begins.
//| DlgSetCallbackNodeEnd | function, node kind name or "all" | none | no | Sets the script function called when a node ends.
//| DlgAddNode | dialog, three texts | nil | no | Node adding (does nothing).
//| DlgTextNodeSetText | dialog, object id, text | nil | no | Text node editing (does nothing).
