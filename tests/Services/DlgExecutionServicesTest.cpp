// Node-based dialogs reaching the acting layer through the engine's services:
// an Idle node plays in the dialog's own idle group, the dialog's end stops
// that group, and a built exchange chore asks the game's actor map.
#include <gtest/gtest.h>

#include <memory>

#include "ConsoleCapture.h"
#include "Acting/IdleManager.h"
#include "Animation/Chore.h"
#include "Animation/PlaybackController.h"
#include "Containers/StdGlobals.h"
#include "DialogExecution/DlgExecutionServices.h"
#include "DialogExecution/DlgInstance.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgTestSupport.h"
#include "DialogGraph/DlgUtils.h"
#include "Foundation/Thread.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"

namespace {

using namespace dlgtest;

class DlgExecutionServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        ConnectServices();
        StdGlobals::Initialize();
        MetaStream::Initialize();
        mpCache = new ObjCacheMgr();
        // The saved state stays with the test; the other services are the engine's.
        mState.mPropertyFlags |= PropertySet::eRuntimeProperties;
        mhState = Handle<PropertySet>(&mState, String(DlgManager::kAllDlgStateLogicKey), true);
        GetDlgExecutionServices().GetRuntimeProperties = [this](const String&) { return mhState; };
        DlgUtils::Dialog20SetEnabled(true);
        DlgManager::Initialize();
        ASSERT_NE(DlgManager::GetManager(), nullptr);
        mhDlg = Handle<Dlg>(&mDlg, String("acting.dlog"), true);
    }
    void TearDown() override {
        DlgManager::Shutdown();
        IdleManager::Get().Clear();
        PlaybackController::TerminateAll();
        PlaybackController::GarbageCollect();
        DlgUtils::ResetDialog20Enabled();
        delete mpCache;
    }
    int Run(DlgNode* start) {
        return DlgManager::GetManager()->RunDlg(new DlgContext(mhDlg, DlgContext::eModeRun), start->GetID(), false);
    }

    ObjCacheMgr* mpCache = nullptr;
    PropertySet mState;
    Handle<PropertySet> mhState;
    Dlg mDlg;
    Handle<Dlg> mhDlg;
};

TEST_F(DlgExecutionServicesTest, AnIdleNodePlaysInTheDialogsGroupUntilTheDialogEnds) {
    auto chore = std::make_unique<Chore>();
    chore->mName = "idle.chore";
    chore->mLength = 1.0f;
    auto* start = AddNode<DlgNodeStart>(mDlg, "start", "start");
    auto* idle = AddNode<DlgNodeIdle>(mDlg, "idle", "idle");
    idle->mIdleSlot = IdleConstants::eSlotIdle1;
    idle->mhIdle = Handle<Chore>(chore.get(), String("idle.chore"), true);
    auto* wait = AddNode<DlgNodeWait>(mDlg, "wait", "wait");
    wait->AddCondition(new DlgConditionInput());
    for (DlgNode* n : {(DlgNode*)start, (DlgNode*)idle, (DlgNode*)wait}) n->Initialize();
    Chain(start, idle);
    Chain(idle, wait);
    ConsoleCapture console;
    const int id = Run(start);
    DlgManager::GetManager()->PeriodicCall();
    EXPECT_FALSE(console.Contains("unable to find idle group"));
    Symbol name("DlgContext");
    name.Concat(std::to_string(id).c_str());
    IdleGroup* group = IdleManager::Get().FindIdleGroup(name);
    ASSERT_NE(group, nullptr);
    IdleInstance* slot = group->FindIdleInstance(IdleConstants::eSlotIdle1);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->GetCurrent() || !slot->GetIncoming().empty()) << "the idle plays";
    EXPECT_TRUE(DlgManager::GetManager()->FindDlg(id)) << "and the dialog went on";
    DlgManager::GetManager()->StopDlg(id, true);
    EXPECT_EQ(slot->GetCurrent(), nullptr) << "the dialog's end stops its idles";
    EXPECT_TRUE(slot->GetIncoming().empty());
}

TEST_F(DlgExecutionServicesTest, ABuiltExchangeChoreAsksTheGamesActorMap) {
    auto* start = AddNode<DlgNodeStart>(mDlg, "start", "start");
    auto* talk = AddNode<DlgNodeExchange>(mDlg, "talk", "talk");
    start->Initialize();
    talk->Initialize();
    talk->mEntries.Push_Back({1, DlgNodeExchange::eLine});
    talk->GetLineCollection()->mLines[1].mLangResProxy.mID = 5;
    Chain(start, talk);
    ConsoleCapture console;
    Run(start);
    DlgManager::GetManager()->PeriodicCall();
    // No preferences name a map: the actor map's own warning shows it was asked.
    EXPECT_TRUE(console.Contains("warning: unable to open actor agent map: ")) << ::testing::PrintToString(console.lines);
}

}  // namespace
