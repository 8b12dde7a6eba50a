// The visitors of evaluations and the script hooks of node-based dialogs.
#include "DialogExecution/DlgContextVisitor.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

#include "DialogExecution/DlgActionNodeInstances.h"
#include "DialogExecution/DlgNodeInstanceChoices.h"
#include "DialogExecution/DlgNodeInstanceConditional.h"
#include "DialogExecution/DlgNodeInstanceExchange.h"
#include "DialogExecution/DlgNodeInstanceJump.h"
#include "DialogExecution/DlgNodeInstanceSequence.h"
#include "Foundation/ConsoleBase.h"
#include "Script/ScriptManager.h"

void PtrModifyRefCount(DlgContextVisitor* obj, int delta) { obj->ModifyRefCount(delta); }

DlgVisitorNodeFinderCritFactory DlgVisitorNodeFinderCritFactory::msFactory(true);
DlgVisitorNodeFinderCritFactory DlgVisitorNodeFinderCritFactory::msCollectFactory(false);
DlgVisitorPropCollectorFactory DlgVisitorPropCollectorFactory::msFactory;
DlgVisitorNodeCallbackFactory DlgVisitorNodeCallbackFactory::msFactory;

// Each node kind accepts a visitor through its own visit operation.
#define DLG_KIND_VISIT(Kind)                                                                    \
    void DlgContextVisitor::VisitDlgNodeInstance##Kind(DlgNodeInstance##Kind* instance) {        \
        VisitDlgNodeInstanceDefault(instance);                                                  \
    }                                                                                           \
    void DlgNodeInstance##Kind::Accept(const Ptr<DlgContextVisitor>& visitor) {                 \
        if (visitor) visitor->VisitDlgNodeInstance##Kind(this);                                 \
    }
DLG_KIND_VISIT(CancelChoices)
DLG_KIND_VISIT(Choices)
DLG_KIND_VISIT(Conditional)
DLG_KIND_VISIT(Chore)
DLG_KIND_VISIT(Exchange)
DLG_KIND_VISIT(Exit)
DLG_KIND_VISIT(Idle)
DLG_KIND_VISIT(Jump)
DLG_KIND_VISIT(Logic)
DLG_KIND_VISIT(Notes)
DLG_KIND_VISIT(Script)
DLG_KIND_VISIT(Sequence)
DLG_KIND_VISIT(Start)
DLG_KIND_VISIT(Wait)
DLG_KIND_VISIT(Text)
#undef DLG_KIND_VISIT

static void PostHalt(DlgNodeInstance* instance) {
    instance->RequestStop();
    if (DlgEventQueue* q = instance->GetEventQueue()) q->PostEvent(DlgEvent::eHalt, DlgEvent::msDefHaltPri);
}

void DlgVisitorNodeFinderCrit::VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) {
    ++mVisitCount;
    DlgNode* node = instance->GetDlgNode();
    if (!node || !mCriteria.Test(node)) return;
    mFinds.push_back({node->GetID(), instance->GetDlgHandle()});
    if (mbHaltOnFind) PostHalt(instance);
}

void DlgVisitorNodeFinderBase::VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) {
    ++mVisitCount;
    DlgNode* node = instance->GetDlgNode();
    if (!node || !IsWanted(node)) return;
    mpNode = node;
    mhDlg = instance->GetDlgHandle();
    PostHalt(instance);
}

void DlgVisitorPropCollector::VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) {
    ++mVisitCount;
    DlgNode* node = instance->GetDlgNode();
    if (node && node->mDlgObjectProps.HasProps(mPropsType)) SuckInProps(node->mDlgObjectProps.GetProps(mPropsType));
}

void DlgVisitorPropCollector::VisitDlgChildInstance(DlgChildInstance* instance) {
    ++mVisitCount;
    DlgChild* child = instance->GetChild();
    if (child && child->mDlgObjectProps.HasProps(mPropsType))
        SuckInProps(child->mDlgObjectProps.GetProps(mPropsType));
}

void DlgVisitorPropCollector::SuckInProps(PropertySet* set) {
    if (!set) return;
    // Only keys of the filter's own make it a filter; its parents alone
    // (the presentation defaults' parents) let every key through.
    const Handle<PropertySet> filter = mFilter.GetNumKeys() == 0 ? Handle<PropertySet>() : mFilter.GetHandle();
    mCollected.ImportKeysValuesAndParents(*set, false, true, filter);
}

void DlgVisitorNodeCallback::VisitDlgNodeInstanceDefault(DlgNodeInstance* instance) {
    ++mVisitCount;
    DlgNode* node = instance->GetDlgNode();
    if (!node) return;
    const DlgNodeAndInstanceID record{node, instance->GetID()};
    for (const auto& cb : mCallbacks) cb(record);
}

Callbacks<int> DlgCallbacks::cbDlgBegin;
Callbacks<int> DlgCallbacks::cbDlgEnd;
Callbacks<int> DlgCallbacks::cbChoicesAvailable;
Callbacks<int> DlgCallbacks::cbChoicesChanged;
Map<int, String> DlgCallbacks::luaCBDlgNodeBegin;
Map<int, String> DlgCallbacks::luaCBDlgNodeEnd;

void DlgCallbacks::SetNodeBeginLuaCallback(int classID, const String& function) { luaCBDlgNodeBegin[classID] = function; }
void DlgCallbacks::SetNodeEndLuaCallback(int classID, const String& function) { luaCBDlgNodeEnd[classID] = function; }

// A script function's name: identifiers joined by "." or ":".
static bool IsFunctionName(const String& name) {
    bool wantStart = true;
    for (char c : name) {
        const unsigned char u = (unsigned char)c;
        if (wantStart) {
            if (!(std::isalpha(u) || c == '_')) return false;
            wantStart = false;
        } else if (c == '.' || c == ':') {
            wantStart = true;
        } else if (!(std::isalnum(u) || c == '_')) {
            return false;
        }
    }
    return !name.empty() && !wantStart;
}

// A double-quoted Lua literal that reads back as the text, whatever it holds.
static String QuoteLua(const String& text) {
    String out = "\"";
    for (char c : text) {
        const unsigned char u = (unsigned char)c;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\%03u", (unsigned)u);
                out += esc;
            } else {
                out += c;
            }
        }
    }
    out += "\"";
    return out;
}

String DlgCallbacks::BuildNodeCallbackText(const String& function, const String& dlgName, const DlgObjID& node,
                                           int instance, int count) {
    if (!IsFunctionName(function)) return String();
    char id[32];
    std::snprintf(id, sizeof id, "%" PRIu64, node.GetCRC());
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, ", %d, %d);", instance, count);
    return function + "(" + QuoteLua(dlgName) + ", " + QuoteLua(ScriptManager::msDlgObjIDPrefix + id) + numbers;
}

static void RunNodeCallback(const Map<int, String>& map, int key, const Handle<Dlg>& dlg, const DlgObjID& node,
                            int instance, int count) {
    auto it = map.find(key);
    if (it == map.end()) return;
    const String text = DlgCallbacks::BuildNodeCallbackText(it->second, dlg.GetObjectName(), node, instance, count);
    if (text.empty()) {
        ConsoleMessage(0) << "DlgCallbacks: \"" << it->second << "\" is not a script function name\n";
        return;
    }
    ScriptManager::Execute(text);
}

void DlgCallbacks::CallNodeBeginLuaCallback(int classID, const Handle<Dlg>& dlg, const DlgObjID& node, int instance,
                                            int count) {
    RunNodeCallback(luaCBDlgNodeBegin, classID, dlg, node, instance, count);
    RunNodeCallback(luaCBDlgNodeBegin, kAllNodeClasses, dlg, node, instance, count);
}

void DlgCallbacks::CallNodeEndLuaCallback(int classID, const Handle<Dlg>& dlg, const DlgObjID& node, int instance,
                                          int count) {
    RunNodeCallback(luaCBDlgNodeEnd, classID, dlg, node, instance, count);
    RunNodeCallback(luaCBDlgNodeEnd, kAllNodeClasses, dlg, node, instance, count);
}

void DlgCallbacks::Shutdown() {
    cbDlgBegin.Clear();
    cbDlgEnd.Clear();
    cbChoicesAvailable.Clear();
    cbChoicesChanged.Clear();
    luaCBDlgNodeBegin.clear();
    luaCBDlgNodeEnd.clear();
}
