// qvdlog: writes the demo's node-based dialog and the chores its exchanges play.
//   qvdlog OUT_DIR
// OUT_DIR/demo_dlgrun.dlog: Start -> Exchange "greet" -> Choices {"ask" ->
// Exchange "answer", "leave" -> Exchange "bye"; each then Exit} -> Wait for
// the choice (a wait the jump into the taken choice ends). Each exchange plays
// a chore (OUT_DIR/demo_dlg_<name>.chore) that holds one classic line of the
// demo's language database, which brings the voice and the subtitle.
// OUT_DIR/dialog_system_settings.dss: the dialog system's default settings.
#include <cstdio>
#include <string>

#include "Animation/Chore.h"
#include "Animation/Animation.h"
#include "DlgBuild.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgSystemSettings.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageRes.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

static const char kUsage[] = "usage: qvdlog OUT_DIR\n";

namespace {

template <class T>
bool WriteFile(const std::string& path, T& obj) {
    return ToolWriteMeta("qvdlog", path, obj);
}

DlgNodeExchange* Exchange(Dlg& dlg, const char* id, int line, const std::string& chore) {
    auto* x = AddDlgNode<DlgNodeExchange>(dlg, id);
    x->mEntries.Push_Back({1, DlgNodeExchange::eLine});
    x->GetLineCollection()->mLines[1].mLangResProxy.mID = (unsigned long)line;
    x->mhChore = Handle<Chore>(String(chore));
    return x;
}

void Choice(DlgNodeChoices* c, const char* id, const char* display, DlgNode* target) {
    auto* ch = new DlgChoice();
    ch->GetID() = DlgObjID(String(id));
    ch->mName = Symbol(id);
    ch->mLink = DlgNodeLink(target->GetID(), 1);
    ch->AddCondition(new DlgConditionInput());
    ch->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
        ->SetKeyValue(Symbol(DlgConstants::strPropertyKeyDisplay), String(display));
    ch->mDlgObjectProps.mFlags.mFlags |= DlgObjectProps::eUserProps;
    target->mPrev = DlgNodeLink(ch->GetID(), 1);
    target->mFlags.Set(DlgNode::eBeginsChain);
    c->mChoices.AddChild(ch);
}

bool WriteChore(const std::string& dir, const std::string& name, int line, float seconds) {
    Chore chore;
    chore.mName = String(name);
    // The line is the hero's: the agent's role plays the resource.
    ChoreAgent* hero = chore.AddAgent(String("Hero"));
    ChoreResource* r = chore.AddResource(String(std::to_string(line) + ".langres"));
    hero->mResources.Push_Back(0);
    r->mhObject = HandleBase(r->mResName, MetaClassDescription_Typed<LanguageResource>::GetMetaClassDescription());
    r->mResLength = seconds;
    ChoreResource::Block b;
    b.mEndTime = seconds;
    r->mBlocks.Push_Back(b);
    chore.SetLength(seconds);
    return WriteFile(dir + "/" + name, chore);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvdlog", kUsage); rc >= 0) return rc;
    if (argc != 2) return ToolUsage("qvdlog", kUsage);
    const std::string dir = argv[1];
    Animation_RegisterTypes();
    Localization_RegisterTypes();   // the chores name classic lines by type
    DialogGraph_RegisterTypes();
    DialogGraph_RegisterClasses();
    ObjCacheMgr names;   // the chores are named here, not loaded
    // The dialog system's settings, which the choices look up as they are made
    // and the game loads: the default ones, written beside the dialog.
    Handle<DlgSystemSettings> settings(
        names.AddCachedObject(String(DlgSystemSettings::msSysFilename), new DlgSystemSettings()));
    Dlg dlg;
    dlg.mName = "demo_dlgrun.dlog";
    auto* folder = new DlgFolder();
    folder->GetID() = DlgObjID(String("demo folder"));
    folder->mName = Symbol("demo");
    dlg.AddFolder(folder);
    auto* start = AddDlgNode<DlgNodeStart>(dlg, "start");
    auto* head = new DlgFolderChild();
    head->GetID() = DlgObjID(String("demo head"));
    head->mLink = DlgNodeLink(start->GetID(), 1);
    folder->AddChild(head);
    start->mPrev = DlgNodeLink(head->GetID(), 1);
    start->mFlags.Set(DlgNode::eBeginsChain);
    auto* greet = Exchange(dlg, "greet", 1, "demo_dlg_greet.chore");
    auto* choices = AddDlgNode<DlgNodeChoices>(dlg, "choices");
    auto* wait = AddDlgNode<DlgNodeWait>(dlg, "wait for a choice");
    wait->AddCondition(new DlgConditionInput());
    LinkDlgNodes(start, greet);
    LinkDlgNodes(greet, choices);
    LinkDlgNodes(choices, wait);
    auto* answer = Exchange(dlg, "answer", 1, "demo_dlg_greet.chore");
    auto* bye = Exchange(dlg, "bye", 2, "demo_dlg_bye.chore");
    LinkDlgNodes(answer, AddDlgNode<DlgNodeExit>(dlg, "exit after answer"));
    LinkDlgNodes(bye, AddDlgNode<DlgNodeExit>(dlg, "exit after bye"));
    Choice(choices, "ask", "Ask again", answer);
    Choice(choices, "leave", "Say goodbye", bye);
    dlg.UpdateChildLookupMap();
    const bool ok = WriteFile(dir + "/demo_dlgrun.dlog", dlg) && WriteChore(dir, "demo_dlg_greet.chore", 1, 1.0f) &&
                    WriteChore(dir, "demo_dlg_bye.chore", 2, 0.5f) &&
                    WriteFile(dir + "/" + DlgSystemSettings::msSysFilename, *settings.GetObject());
    return ok ? 0 : 1;
}
