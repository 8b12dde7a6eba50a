// Reads arbitrary bytes as a classic ".dlg" dialog resource, whole and
// spliced into a resource the engine wrote (every element type, a rule, a
// branch link). Any input must load or be refused cleanly; what loads is
// walked, queried, swept and written again.
#include <cstddef>
#include <cstdint>

#include "../tools/ClassicDlgText.h"
#include "ClassicDialog/DialogResource.h"
#include "DialogFuzz.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"

namespace {

void RegisterTypes() {
    Rules_RegisterTypes();
    ClassicDialog_RegisterTypes();
}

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
    return FuzzWriteObject(res, "seed.dlg");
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
    DialogFuzzWriteAndReadBack(res, "again.dlg");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return DialogFuzzOne<DialogResource>(data, size, "fuzz.dlg", RegisterTypes, Seed, Exercise);
}
