// qvdlog: writes a node-based dialog ("*.dlog") from a text description.
//   qvdlog IN.txt OUT_DIR
// One statement a line ('#' starts a comment, "quotes" hold blanks). Nodes
// follow each other in chains: each node statement links the node after the
// one before it. A chain begins in a folder or at a choice and ends at an
// exit or a jump.
//   dlog FILE.dlog                 the dialog (once, first)
//   folder NAME                    a folder; the chain after it begins there
//   start ID                       a start node
//   exchange ID [chore FILE.chore] an exchange, playing the chore
//     line N                       a line of the game language database, by id
//       say LANGUAGE PREFIX TEXT   its text in a language (one of the fifteen
//                                  names), kept in the dialog's own language
//                                  database: what a choice shows as its first line
//   text ID N                      a text node showing line N
//   choices ID                     a choices node (its choices follow later)
//   choice ID of CHOICES [DISPLAY] a choice of that choices node, showing
//                                  DISPLAY; the chain after it is where it leads
//   wait ID                        a wait node (its conditions below)
//     if input                     ... ends when the game says so (a choice taken)
//     if time SECONDS              ... ends after that long
//     if logic KEY TYPE VALUE      ... ends once the game logic's KEY has that value
//   logic ID                       a logic node: a rule that changes the game logic
//     set KEY TYPE VALUE           ... sets KEY to VALUE (add or subtract: add, subtract)
//   script ID TEXT [blocking]      runs the script text
//   chore ID FILE.chore [looping] [priority N]   plays a chore
//   notes ID TEXT                  a note
//   jump ID TARGET [return]        goes on at the node TARGET (and comes back)
//   jump ID parent                 goes back to the choices that led here
//   exit ID                        the dialog ends
// "if" lines also follow a choice: the conditions that offer it.
// OUT_DIR/dialog_system_settings.dss, the dialog system's default settings,
// is written beside the dialog. Every fault is reported with its line and
// nothing is written.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/Chore.h"
#include "ContentText.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgConstants.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgNodeJump.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DlgBuild.h"
#include "GameRules/Rule.h"
#include "GameRules/Rules.h"
#include "DialogGraph/DlgSystemSettings.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LocalizeInfo.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] = "usage: qvdlog IN.txt OUT_DIR\n";
std::string sSource;

int Bad(int line, const std::string& what) {
    std::fprintf(stderr, "qvdlog: %s:%d: %s\n", sSource.c_str(), line, what.c_str());
    return 1;
}

// The game-logic item of a rule's condition or action group.
LogicGroup::LogicItem& GameLogicItem(LogicGroup& group) {
    auto it = group.mItems.find(LogicGroup::msGameLogicName);
    if (it == group.mItems.end()) it = group.mItems.emplace(LogicGroup::msGameLogicName, LogicGroup::LogicItem(LogicGroup::msGameLogicName)).first;
    return it->second;
}

bool WholeNumber(const std::string& w, int& out) {
    float f;
    if (!ContentText::Number(w, f) || f < 0 || f != float(int(f))) return false;
    out = int(f);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvdlog", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvdlog", kUsage);
    sSource = argv[1];
    std::string text, error;
    if (!ContentText::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "qvdlog: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<ContentText::Line> lines;
    if (!ContentText::Split(text, lines, error)) {
        std::fprintf(stderr, "qvdlog: %s:%s\n", argv[1], error.substr(5).c_str());
        return 1;
    }
    Animation_RegisterTypes();
    Localization_RegisterTypes();
    DialogGraph_RegisterTypes();
    DialogGraph_RegisterClasses();
    Rules_RegisterTypes();   // rule conditions and logic nodes hold rules
    ObjCacheMgr names;   // chores and dialogs are named here, not loaded
    // The dialog system's settings, which the choices look up as they are made
    // and the game loads: the default ones, written beside the dialog.
    Handle<DlgSystemSettings> settings(
        names.AddCachedObject(String(DlgSystemSettings::msSysFilename), new DlgSystemSettings()));

    Dlg dlg;
    std::string file;
    std::map<std::string, DlgNode*> nodes;
    std::map<std::string, DlgNodeChoices*> choiceNodes;
    std::vector<std::pair<DlgNodeJump*, std::pair<std::string, int>>> jumps;   // target id, line
    DlgFolder* folder = nullptr;
    std::vector<const DlgFolder*> folderList;
    DlgChild* head = nullptr;          // the folder child or choice the next node begins
    DlgNode* last = nullptr;           // the node the next one follows
    DlgNodeExchange* exchange = nullptr;
    int lineID = 0;                           // where "say" lines go
    DlgNodeLogic* logic = nullptr;            // where "set" lines go
    DlgConditionSet* conditions = nullptr;   // where "if" lines go
    for (const ContentText::Line& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& op = w[0];
        const int n = line.number;
        if (op == "dlog") {
            if (!file.empty()) return Bad(n, "a second dlog statement");
            if (w.size() != 2 || w[1].size() < 6 || w[1].compare(w[1].size() - 5, 5, ".dlog") != 0)
                return Bad(n, "dlog FILE.dlog expected");
            file = w[1];
            dlg.mName = String(file.c_str());
            continue;
        }
        if (file.empty()) return Bad(n, "the dlog statement comes first");
        if (op == "line") {
            int id;
            if (!exchange) return Bad(n, "a line outside an exchange");
            if (w.size() != 2 || !WholeNumber(w[1], id) || id == 0) return Bad(n, "line N expected (a line id above 0)");
            const int entry = exchange->mEntries.GetSize() + 1;
            exchange->mEntries.Push_Back({entry, DlgNodeExchange::eLine});
            exchange->GetLineCollection()->mLines[entry].mLangResProxy.mID = (unsigned long)id;
            lineID = id;
            continue;
        }
        if (op == "say") {
            if (!exchange || !lineID) return Bad(n, "a say outside a line");
            const int language = w.size() == 4 ? LocalizeInfo::EnumerateLanguage(String(w[1].c_str())) : 0;
            if (!language) return Bad(n, "say LANGUAGE PREFIX TEXT expected, LANGUAGE one of the fifteen names");
            LanguageRes& res = dlg.mLangDB.mLanguageResources[(unsigned long)lineID];
            res.mID = (unsigned long)lineID;
            for (int i = 0; i < res.mLocalData.GetSize(); ++i)
                if (res.mLocalData[i].mLocalInfo.GetLanguage() == language)
                    return Bad(n, "line " + std::to_string(lineID) + " says " + w[1] + " twice");
            LanguageResLocal local;
            local.mPrefix = String(w[2].c_str());
            local.mText = String(w[3].c_str());
            local.mLocalInfo.SetLanguage(language);
            res.mLocalData.Push_Back(local);
            continue;
        }
        if (op == "if") {
            if (!conditions) return Bad(n, "an if outside a wait or a choice");
            float s;
            if (w.size() == 2 && w[1] == "input") conditions->AddCondition(new DlgConditionInput());
            else if (w.size() == 3 && w[1] == "time" && ContentText::Number(w[2], s) && s >= 0) {
                auto* t = new DlgConditionTime();
                t->mSeconds = s;
                conditions->AddCondition(t);
            } else if (w.size() >= 5 && w[1] == "logic") {
                auto* c = new DlgConditionRule();
                Rule* rule = static_cast<Rule*>(c->mRule.Get(true));
                if (!rule || !ContentText::SetKey(GameLogicItem(rule->mConditions), w[2], w[3],
                                                  std::vector<std::string>(w.begin() + 4, w.end()), error)) {
                    delete c;
                    return Bad(n, rule ? "if logic " + w[2] + ": " + error : "rules are not available");
                }
                conditions->AddCondition(c);
            } else {
                return Bad(n, "if input, if time SECONDS or if logic KEY TYPE VALUE expected");
            }
            continue;
        }
        if (op == "set" || op == "add" || op == "subtract") {
            if (!logic) return Bad(n, "\"" + op + "\" outside a logic node");
            if (w.size() < 4) return Bad(n, op + " KEY TYPE VALUE expected");
            Rule* rule = static_cast<Rule*>(logic->mRule.Get(true));
            if (!rule) return Bad(n, "rules are not available");
            LogicGroup::LogicItem& item = GameLogicItem(rule->mActions);
            if (!ContentText::SetKey(item, w[1], w[2], std::vector<std::string>(w.begin() + 3, w.end()), error))
                return Bad(n, op + " " + w[1] + ": " + error);
            item.mKeyActionList[Symbol(String(w[1].c_str()))] =
                op == "set" ? LogicGroup::eSet : op == "add" ? LogicGroup::eAdd : LogicGroup::eSubtract;
            continue;
        }
        exchange = nullptr;
        lineID = 0;
        conditions = nullptr;
        logic = nullptr;
        if (op == "folder") {
            if (w.size() != 2) return Bad(n, "folder NAME expected");
            for (const DlgFolder* f : folderList)
                if (f->mName == Symbol(String(w[1].c_str()))) return Bad(n, "the folder " + w[1] + " is described twice");
            folder = new DlgFolder();
            folder->GetID() = DlgObjID(String((w[1] + " folder").c_str()));
            folder->mName = Symbol(String(w[1].c_str()));
            dlg.AddFolder(folder);
            folderList.push_back(folder);
            auto* child = new DlgFolderChild();
            child->GetID() = DlgObjID(String((w[1] + " head").c_str()));
            folder->AddChild(child);
            head = child;
            last = nullptr;
            continue;
        }
        if (op == "choice") {
            if (w.size() < 4 || w.size() > 5 || w[2] != "of") return Bad(n, "choice ID of CHOICES [DISPLAY] expected");
            const auto it = choiceNodes.find(w[3]);
            if (it == choiceNodes.end()) return Bad(n, "no choices node " + w[3] + " above");
            auto* ch = new DlgChoice();
            ch->GetID() = DlgObjID(String(w[1].c_str()));
            ch->mName = Symbol(String(w[1].c_str()));
            if (w.size() == 5) {
                ch->mDlgObjectProps.GetProps(DlgObjectProps::eUserProps)
                    ->SetKeyValue(Symbol(DlgConstants::strPropertyKeyDisplay), String(w[4].c_str()));
                ch->mDlgObjectProps.mFlags.mFlags |= DlgObjectProps::eUserProps;
            }
            it->second->mChoices.AddChild(ch);
            head = ch;
            last = nullptr;
            conditions = ch;
            continue;
        }
        // A node.
        if (w.size() < 2) return Bad(n, "\"" + op + "\" needs an id");
        if (nodes.count(w[1])) return Bad(n, "the id " + w[1] + " names two nodes");
        if (!last && !head) return Bad(n, "a node outside a chain: begin one with folder or choice");
        DlgNode* node = nullptr;
        bool ends = false;
        if (op == "start" || op == "exit" || op == "choices" || op == "wait") {
            if (w.size() != 2) return Bad(n, op + " ID expected");
            if (op == "start") node = AddDlgNode<DlgNodeStart>(dlg, w[1].c_str());
            else if (op == "exit") node = AddDlgNode<DlgNodeExit>(dlg, w[1].c_str()), ends = true;
            else if (op == "choices") node = choiceNodes[w[1]] = AddDlgNode<DlgNodeChoices>(dlg, w[1].c_str());
            else {
                auto* wait = AddDlgNode<DlgNodeWait>(dlg, w[1].c_str());
                conditions = wait;
                node = wait;
            }
        } else if (op == "exchange") {
            if (w.size() != 2 && !(w.size() == 4 && w[2] == "chore")) return Bad(n, "exchange ID [chore FILE.chore] expected");
            exchange = AddDlgNode<DlgNodeExchange>(dlg, w[1].c_str());
            if (w.size() == 4) exchange->mhChore = Handle<Chore>(String(w[3].c_str()));
            node = exchange;
        } else if (op == "text") {
            int id;
            if (w.size() != 3 || !WholeNumber(w[2], id)) return Bad(n, "text ID N expected");
            auto* t = AddDlgNode<DlgNodeText>(dlg, w[1].c_str());
            t->mLangResProxy.mID = (unsigned long)id;
            node = t;
        } else if (op == "script") {
            if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "blocking"))
                return Bad(n, "script ID TEXT [blocking] expected");
            auto* s = AddDlgNode<DlgNodeScript>(dlg, w[1].c_str());
            s->mScriptText = String(w[2].c_str());
            s->mbBlocking = w.size() == 4;
            node = s;
        } else if (op == "chore") {
            if (w.size() < 3) return Bad(n, "chore ID FILE.chore [looping] [priority N] expected");
            auto* c = AddDlgNode<DlgNodeChore>(dlg, w[1].c_str());
            c->mChore = Handle<Chore>(String(w[2].c_str()));
            for (size_t i = 3; i < w.size(); ++i) {
                int p;
                if (w[i] == "looping") c->mLooping = true;
                else if (w[i] == "priority" && i + 1 < w.size() && WholeNumber(w[i + 1], p)) c->mPriority = p, ++i;
                else return Bad(n, "chore ID FILE.chore [looping] [priority N] expected");
            }
            node = c;
        } else if (op == "logic") {
            if (w.size() != 2) return Bad(n, "logic ID expected");
            logic = AddDlgNode<DlgNodeLogic>(dlg, w[1].c_str());
            node = logic;
        } else if (op == "notes") {
            if (w.size() != 3) return Bad(n, "notes ID TEXT expected");
            auto* t = AddDlgNode<DlgNodeNotes>(dlg, w[1].c_str());
            t->mNoteText = String(w[2].c_str());
            node = t;
        } else if (op == "jump") {
            if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && w[3] != "return"))
                return Bad(n, "jump ID TARGET [return] or jump ID parent expected");
            auto* j = AddDlgNode<DlgNodeJump>(dlg, w[1].c_str());
            if (w[2] == "parent") {
                j->mJumpTargetClass = DlgNodeJump::eToParent;
            } else {
                j->mJumpToName = Symbol(String(w[2].c_str()));
                if (w.size() == 4) j->mJumpBehavior = DlgNodeJump::eJumpExecuteAndReturn;
                jumps.push_back({j, {w[2], n}});
            }
            node = j;
            ends = true;
        } else {
            return Bad(n, "unknown statement \"" + op + "\"");
        }
        nodes[w[1]] = node;
        if (last) {
            LinkDlgNodes(last, node);
        } else {
            head->mLink = DlgNodeLink(node->GetID(), 1);
            node->mPrev = DlgNodeLink(head->GetID(), 1);
            node->mFlags.Set(DlgNode::eBeginsChain);
        }
        head = nullptr;
        last = ends ? nullptr : node;
    }
    if (file.empty()) {
        std::fprintf(stderr, "qvdlog: %s: no dlog statement\n", argv[1]);
        return 1;
    }
    for (const auto& [jump, target] : jumps) {
        const auto it = nodes.find(target.first);
        if (it == nodes.end()) return Bad(target.second, "the jump's target " + target.first + " is no node");
        jump->mJumpToLink = DlgNodeLink(it->second->GetID(), 1);
    }
    dlg.UpdateChildLookupMap();
    const std::string dir = argv[2];
    const bool ok = ToolWriteMeta("qvdlog", dir + "/" + file, dlg) &&
                    ToolWriteMeta("qvdlog", dir + "/" + DlgSystemSettings::msSysFilename, *settings.GetObject());
    return ok ? 0 : 1;
}
