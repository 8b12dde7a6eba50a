// Reads arbitrary bytes as a classic ".dlg" dialog resource: once as a whole
// file, and once spliced into the body of a resource the engine wrote (every
// element type, a rule, a branch link), so that the bytes land past a valid
// header. Any input must load or be refused cleanly; what loads is walked,
// queried, swept and written again.
#include <cstddef>
#include <cstdint>

#include "../tools/ClassicDlgText.h"
#include "ClassicDialog/DialogResource.h"
#include "Foundation/ConsoleBase.h"
#include "FuzzStreamFile.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

std::vector<char> Seed() {
    DialogResource res;
    int bad = 0;
    ClassicDlgFromText("dialog talk\nbranch start\nenter hello\nexchange\nline 1\nchoice ask\nlink second\n"
                       "exchange\nline 2\nline 3\nchoice bye\ntrigger 2\nbranch second\nexit back\nmode 3\n"
                       "exchange\nexchange\nsolo note\nexchange\nline 4\ntext sign 5\n",
                       res, bad);
    if (void* rule = res.GetDialog("talk")->GetRule())
        static_cast<Rule*>(rule)->mElse.mItems["Game Logic"] = LogicGroup::LogicItem(LogicGroup::msGameLogicName);
    res.GetDialog("talk")->GetStartBranch()->mEnterItemID = res.GetDialog("talk")->GetStartBranch()->mEnterItems[0];
    FuzzStreamFile file("seed.dlg");
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &res);
        s.Close();
    }
    return file.Bytes();
}

void Exercise(DialogResource& res) {
    for (int i = 0; i < res.mDialogs.size(); ++i)
        if (DialogDialog* d = res.GetDialogAt(i)) {
            d->EnsureHasUniqueIDs();
            d->GetStartBranch();
            for (int b = 0; b < d->mBranches.size(); ++b)
                if (DialogBranch* br = d->GetBranchAt(b)) {
                    br->GetParent();
                    for (int k = 0; k < br->mItems.size(); ++k)
                        if (DialogItem* item = br->GetItemAt(k)) {
                            item->GetEditorName(false);
                            for (int x = 0; x < item->mExchanges.size(); ++x)
                                if (DialogExchange* e = item->GetExchangeAt(x)) e->GetLineAt(0);
                        }
                }
        }
    for (auto& [id, e] : res.mResItems) res.GetDialogBaseByUniqueID(e->mUID);
    res.CalculateActorStyles();
    FuzzStreamFile out("again.dlg");
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&out), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &res);
        s.Close();
    }
    DialogResource again;
    FuzzStreamFile copy("again.dlg");
    MetaStream in;
    if (FuzzOpenForRead(in, copy, out.Bytes())) PerformMetaSerialize(&in, &again);
}

void ReadAndExercise(const std::vector<char>& bytes) {
    FuzzStreamFile file("fuzz.dlg");
    MetaStream in;
    if (!FuzzOpenForRead(in, file, bytes)) return;
    DialogResource res;
    if (PerformMetaSerialize(&in, &res) && !in.GetErrorBits()) Exercise(res);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<char> sSeed = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        Rules_RegisterTypes();
        ClassicDialog_RegisterTypes();
        return Seed();
    }();
    static const size_t sHeader = FuzzStreamHeaderSize("seed.dlg", sSeed);
    ReadAndExercise(std::vector<char>(data, data + size));
    if (size >= 2 && sSeed.size() > sHeader) {
        const size_t body = sSeed.size() - sHeader;
        const size_t at = sHeader + ((size_t)data[0] | (size_t)data[1] << 8) % body;
        std::vector<char> spliced(sSeed.begin(), sSeed.begin() + (long)at);
        spliced.insert(spliced.end(), data + 2, data + size);
        if (spliced.size() < sSeed.size() && (size & 1))
            spliced.insert(spliced.end(), sSeed.begin() + (long)spliced.size(), sSeed.end());
        ReadAndExercise(spliced);
    }
    return 0;
}
