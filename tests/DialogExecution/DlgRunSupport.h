// Dialog-execution test support: a manager over a runtime state set of the
// test's own, the script host for callbacks and visibility scripts, and a
// few builders for dialogs made in memory.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgExecutionServices.h"
#include "DialogExecution/DlgInstance.h"
#include "DialogExecution/DlgManager.h"
#include "DialogExecution/DlgNodeInstanceChoices.h"
#include "DialogGraph/DlgTestSupport.h"
#include "DialogGraph/DlgUtils.h"
#include "LuaRunChunk.h"
#include "ObjectModel/ObjectModelServices.h"
#include "Script/LUAFunction.h"
#include "Script/ScriptManager.h"

namespace dlgrun {

using namespace dlgtest;

// Every test starts with a fresh manager, state set and script host.
class DlgRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStandIns();
        ScriptManager::Initialize();
        L = ScriptManager::GetState();
        GetObjectModelServices().mCallbacks.mMakeScriptFunction = [](const String& name) -> FunctionBase* {
            return new LUAFunction(name);
        };
        mState.mPropertyFlags |= PropertySet::eRuntimeProperties;
        mhState = Handle<PropertySet>(&mState, String(DlgManager::kAllDlgStateLogicKey), true);
        GetDlgExecutionServices().GetRuntimeProperties = [this](const String&) { return mhState; };
        DlgUtils::Dialog20SetEnabled(true);
        DlgManager::Initialize();
        ASSERT_NE(DlgManager::GetManager(), nullptr);
        mhDlg = Handle<Dlg>(&mDlg, String("intro.dlog"), true);
        LuaRunChunk(L, "log = {}; function Log(...) local t = {} for i = 1, select('#', ...) do "
                       "t[#t + 1] = tostring((select(i, ...))) end log[#log + 1] = table.concat(t, ',') end");
    }
    void TearDown() override {
        DlgManager::Shutdown();
        DlgConditionInstanceInput::msInputSatisfiedMap.clear();
        GetDlgExecutionServices() = DlgExecutionServices();
        ScriptManager::Shutdown();
    }

    // The script log as one text: entries joined by "|".
    std::string Log() { return LuaRunChunk(L, "return table.concat(log, '|')"); }

    template <class T>
    T* Node(const char* id, const char* name = nullptr) {
        T* n = AddNode<T>(mDlg, id, name ? name : id);
        n->Initialize();
        return n;
    }
    // A Script node that logs its name when it runs.
    DlgNodeScript* Say(const char* id) {
        auto* n = Node<DlgNodeScript>(id);
        n->mScriptText = String("Log('") + id + "')";
        return n;
    }
    // Links the nodes in order.
    static void Line(std::initializer_list<DlgNode*> nodes) {
        DlgNode* prev = nullptr;
        for (DlgNode* n : nodes) {
            if (prev) Chain(prev, n);
            prev = n;
        }
    }
    Ptr<DlgContext> Context(DlgContext::Mode mode = DlgContext::eModeRun) { return new DlgContext(mhDlg, mode); }
    int Run(DlgNode* start) { return Manager().RunDlg(Context(), start->GetID(), false); }
    static DlgManager& Manager() { return *DlgManager::GetManager(); }
    int Count(DlgNode* n) { return Context()->GetIDExecutionCount(n->GetID()); }
    // Frames of the manager until the dialog ends (at most `frames`).
    int RunFrames(int id, int frames = 20) {
        int n = 0;
        while (n < frames && Manager().FindDlg(id)) {
            Manager().PeriodicCall();
            ++n;
        }
        return n;
    }

    lua_State* L = nullptr;
    PropertySet mState;
    Handle<PropertySet> mhState;
    Dlg mDlg;
    Handle<Dlg> mhDlg;
};

inline DlgNodeCriteria CriteriaFor(int classID) {
    DlgNodeCriteria c;
    c.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    c.AddClassID(classID);
    return c;
}

}  // namespace dlgrun
