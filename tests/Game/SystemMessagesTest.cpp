// System messages, hardware exits, the reset word and the inert services.
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEditor.h"
#include "Game/GameEngineSystem.h"
#include "Game/MovieCaptureInfo.h"
#include "Game/PendingSystemMessages.h"
#include "Game/QVNMail.h"
#include "Game/QVSQL.h"
#include "Game/SystemHUD.h"
#include "Game/ToolProps.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

namespace {

std::vector<int> sShown;

using Log = ConsoleCapture;

// Counts its exits instead of acting on the platform.
struct CountingExit : GameEngine::HardwareExit {
    void DoExit() override {
        ++mExits;
        mbExitRequested = false;
    }
    int mExits = 0;
};

}  // namespace

TEST(SystemMessages, QueuedMessagesAreShownInOrderAndTheirHandlersStay) {
    PendingSystemMessages& p = PendingSystemMessages::msPending;
    sShown.clear();
    PendingSystemMessages::ProcessPending();   // nothing queued: nothing happens
    EXPECT_TRUE(sShown.empty());
    p.SetHandler(1, [] { sShown.push_back(1); });
    p.SetHandler(2, [] { sShown.push_back(2); });
    // Showing 3 queues 1, which waits for the next pass instead of being lost.
    p.SetHandler(3, [] {
        sShown.push_back(3);
        PendingSystemMessages::msPending.Queue(1);
    });
    for (int id : {2, 1, 9, 2, 3}) p.Queue(id);   // 9 has no handler
    PendingSystemMessages::ProcessPending();
    EXPECT_EQ(sShown, (std::vector<int>{2, 1, 2, 3}));
    EXPECT_EQ(p.GetNumPending(), 1);
    EXPECT_TRUE(p.HasHandler(1) && p.HasHandler(2) && p.HasHandler(3));
    PendingSystemMessages::ProcessPending();
    EXPECT_EQ(sShown, (std::vector<int>{2, 1, 2, 3, 1}));
    EXPECT_EQ(p.GetNumPending(), 0);
    p.Queue(2);   // a later message of the same kind is shown again
    PendingSystemMessages::ProcessPending();
    EXPECT_EQ(sShown.back(), 2);
    SystemMessageCollectionBase::InitSystem();
}

TEST(HardwareExits, RequestsRunOnceWhileAllowedOrWhenForced) {
    CountingExit exit;
    EXPECT_FALSE(exit.ProcessRequests(false));   // nothing requested
    exit.Exit();
    EXPECT_TRUE(exit.GetExit());
    EXPECT_TRUE(exit.ProcessTest());
    EXPECT_TRUE(exit.ProcessRequests(false));
    EXPECT_TRUE(exit.IsPrepped());
    EXPECT_FALSE(exit.ProcessRequests(false));   // done once; the request is gone
    EXPECT_EQ(exit.mExits, 1);

    exit.SetAllowExit(false);
    exit.SetAllowExit(false);
    exit.SetAllowExit(true);
    EXPECT_EQ(exit.GetAllowCount(), 0);
    EXPECT_FALSE(exit.GetAllowExit());
    EXPECT_FALSE(exit.CanExit());
    exit.Exit();
    EXPECT_FALSE(exit.ProcessTest());
    EXPECT_FALSE(exit.ProcessRequests(false));
    EXPECT_EQ(exit.mExits, 1);
    EXPECT_TRUE(exit.ProcessRequests(true));   // forced
    EXPECT_EQ(exit.mExits, 2);
}

TEST(HardwareExits, TheEngineAsksTheResetHandlerThenThePowerHandler) {
    EXPECT_FALSE(GameEngine::ProcessExitRequests(false));
    GameEngine::msExitReset.Exit();
    EXPECT_TRUE(GameEngine::ProcessExitRequests(false));   // no platform object here: only the request clears
    EXPECT_FALSE(GameEngine::msExitReset.GetExit());
    EXPECT_FALSE(GameEngine::ProcessExitRequests(false));
    GameEngine::msExitChannel.Exit();   // only reset and power are asked
    EXPECT_FALSE(GameEngine::ProcessExitRequests(true));
    EXPECT_TRUE(GameEngine::msExitChannel.ProcessTest());
}

TEST(ResetWord, CodeAndUserBits) {
    EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);
    GameEngine::SetResetCode(GameEngine::eResetCode_HardwareReset, true);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x20u);
    GameEngine::SetResetCode(GameEngine::ResetCode(0x40), false);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x60u);
    GameEngine::SetResetUserBit(0, true);
    GameEngine::SetResetUserBit(7, true);
    GameEngine::SetResetUserBit(8, true);    // ignored
    GameEngine::SetResetUserBit(-1, true);   // ignored
    EXPECT_EQ(GameEngine::GetResetCode(), 0x8160u);
    EXPECT_TRUE(GameEngine::GetResetUserBit(7));
    EXPECT_FALSE(GameEngine::GetResetUserBit(8));
    EXPECT_FALSE(GameEngine::GetResetUserBit(3));
    GameEngine::SetResetUserBit(7, false);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x0160u);
    GameEngine::SetResetUserBit(0, false);
    GameEngine::SetResetCode(GameEngine::eResetCode_Start, true);
    EXPECT_EQ(GameEngine::GetResetCode(), 0x10u);
    GameEngine::SetScriptRequestingReset(true);
    EXPECT_TRUE(GameEngine::mbScriptRequestingReset);
    GameEngine::SetScriptRequestingReset(false);
}

TEST(InertServices, AnswerAsAPlatformWithoutThem) {
    QVNMail* mail = QVNMail::GetMailObj();
    ASSERT_EQ(mail, &QVNMailWin32::msMailObj);
    mail->Init();
    EXPECT_FALSE(mail->BeginSession());
    EXPECT_FALSE(mail->EndSession());
    EXPECT_FALSE(mail->SendAllMail());
    EXPECT_FALSE(mail->CheckMail(QVNMail::eInbox));
    EXPECT_EQ(mail->GetNumMailboxEmails(QVNMail::eOutbox), 0);
    DCArray<int> ids;
    ids.Push_Back(4);
    EXPECT_EQ(mail->GetMailboxEmailIDs(QVNMail::eInbox, ids), 0);
    EXPECT_TRUE(ids.IsEmpty());
    EXPECT_EQ(mail->FindMailboxEmail(QVNMail::eInbox, 1), nullptr);
    EXPECT_FALSE(mail->DeleteMailboxEmail(QVNMail::eInbox, 1));
    EXPECT_EQ(mail->CreateNewEmail(QVNAuthoredEmail::eConsoleApp), UID::Generator::UninitUID());
    mail->RefreshContacts();
    mail->ClearContacts();
    mail->ClearAuthoredEmails();
    mail->Shutdown();
    EXPECT_TRUE(QVSQL::WorkingLocally());
    EXPECT_FALSE(SystemHUD::msHUD.CanActivate());
    EXPECT_FALSE(SystemHUD::msHUD.Activate());
    SystemHUD::msHUD.SetBGTexture("hud.d3dtx");
    EXPECT_EQ(GameEditor::sGameEditorFlags, 15);
    GameEngine::msLastNetworkErrorCode = 7;
    GameEngine::msLastNetworkErrorText = "timeout";
    GameEngine::ClearLastNetworkError();
    EXPECT_EQ(GameEngine::msLastNetworkErrorCode, 0);
    EXPECT_TRUE(GameEngine::msLastNetworkErrorText.empty());
}

TEST(MovieCapture, CompressorNamesConvertBothWaysAndUnknownOnesAreReported) {
    Log log;
    MovieCaptureInfo info;
    EXPECT_EQ(info.mFPS, 30);
    EXPECT_EQ(info.mCType.mVal, 1);
    const MetaClassDescription* desc =
        MetaClassDescription_Typed<MovieCaptureInfo::EnumCompressorType>::GetMetaClassDescription();
    EXPECT_EQ(desc->mFlags & 0x8008u, 0x8008u);
    ASSERT_NE(desc->GetMemberDescription("mVal"), nullptr);
    ASSERT_NE(desc->GetMemberDescription("Baseclass_EnumBase"), nullptr);
    EXPECT_TRUE(desc->GetMemberDescription("Baseclass_EnumBase")->mFlags & MetaMemberFlag_BaseClass);
    ASSERT_NE(MetaClassDescription_Typed<MovieCaptureInfo>::GetMetaClassDescription()->GetMemberDescription("mCType"),
              nullptr);

    MovieCaptureInfo::EnumCompressorType c;
    const char* names[] = {"Uncompressed", "CVID", "IV32", "MSVC", "IV50"};
    for (int v = 1; v <= 5; ++v) {
        c.mVal = v;
        String text;
        EXPECT_TRUE(PerformMeta_ToString(&c, desc, text));
        EXPECT_EQ(text, names[v - 1]);
        c.mVal = 0;
        EXPECT_TRUE(PerformMeta_FromString(&c, desc, names[v - 1]));
        EXPECT_EQ(c.mVal, v);
    }
    EXPECT_FALSE(PerformMeta_FromString(&c, desc, "cvid"));   // names match exactly
    EXPECT_TRUE(log.Contains("MetaOperation_FromString: EnumCompressorType - Enum value \"cvid\" not found!"));
    c.mVal = 9;
    String text;
    EXPECT_FALSE(PerformMeta_ToString(&c, desc, text));
    EXPECT_TRUE(log.Contains("MetaOperation_Totring: EnumCompressorType - Value \"9\" not found!"));

    const int four = 4;
    Meta::ConvertFromInfo from{&four, MetaClassDescription_Typed<int>::GetMetaClassDescription()};
    EXPECT_EQ(PerformMetaOperation(&c, desc, nullptr, eMetaOpConvertFrom, nullptr, &from), eMetaOp_Succeed);
    EXPECT_EQ(c.mVal, 4);
}

TEST(ToolPropsStream, WrittenAsAbsentAndAnEmbeddedSetIsSkipped) {
    Log log;
    FileMemory memory;   // the stream's pointers count nothing the test must free
    Ptr<FileInterface> file(&memory);
    ToolProps props;
    props.mbHasProps = true;
    int sentinel = 1234;
    {
        MetaStream w;
        ASSERT_TRUE(w.Open(file, MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&w, &props));
        ASSERT_TRUE(PerformMetaSerialize(&w, &sentinel));
        ASSERT_TRUE(w.Close());
    }
    EXPECT_FALSE(props.mbHasProps);   // writing stores the flag false
    ToolProps read;
    read.mbHasProps = true;
    int back = 0;
    {
        file->Seek(0, eSeek_Begin);
        MetaStream r;
        ASSERT_TRUE(r.Open(file, MetaStream::eMetaStream_Read));
        ASSERT_TRUE(PerformMetaSerialize(&r, &read));
        ASSERT_TRUE(PerformMetaSerialize(&r, &back));
        EXPECT_TRUE(r.Close());
    }
    EXPECT_FALSE(read.mbHasProps);
    EXPECT_EQ(back, 1234);

    // A stream from the tools: the flag true, a property set, then the next value.
    FileMemory toolsMemory;
    Ptr<FileInterface> tools(&toolsMemory);
    {
        MetaStream w;
        ASSERT_TRUE(w.Open(tools, MetaStream::eMetaStream_Write));
        bool has = true;
        w.serialize_bool(has);
        PropertySet set;
        set.SetKeyValue(Symbol("Tool Only"), 5.0f);
        ASSERT_TRUE(PerformMetaSerialize(&w, &set));
        ASSERT_TRUE(PerformMetaSerialize(&w, &sentinel));
        ASSERT_TRUE(w.Close());
    }
    tools->Seek(0, eSeek_Begin);
    MetaStream r;
    ASSERT_TRUE(r.Open(tools, MetaStream::eMetaStream_Read));
    ToolProps fromTools;
    ASSERT_TRUE(PerformMetaSerialize(&r, &fromTools));
    EXPECT_TRUE(fromTools.mbHasProps);
    back = 0;
    ASSERT_TRUE(PerformMetaSerialize(&r, &back));
    EXPECT_EQ(back, 1234);
    EXPECT_TRUE(r.Close());
}
