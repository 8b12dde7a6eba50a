// qvgame: writes a game's input mappers ("*.imap"), rule sets ("*.rules") and
// lip-sync phoneme tables ("*.ptable") from a text description.
//   qvgame IN.txt OUT_DIR
// One statement a line ('#' starts a comment, "quotes" hold blanks):
//   inputs FILE.imap                   an input mapper
//     on INPUT begin|end FUNCTION      calls the script function when the input
//                                      (its name, "Mouse Left Button", "F5", "H",
//                                      or its code) begins or ends
//   rules FILE.rules                   a rule set
//     rule NAME [once]                 a rule (once: it turns itself off after a change)
//       any                            any condition holds it, not all of them
//       when TARGET KEY OP TYPE VALUE...   a condition on a key of the target set
//                                      ("Game Logic": the game's logic): OP is
//                                      = != < > <= >=
//       then TARGET KEY ACT TYPE VALUE...  an action: ACT is set, add or subtract
//       else TARGET KEY ACT TYPE VALUE...  an action when the conditions fail
//   phonemes FILE.ptable               a lip-sync table
//     phoneme NAME FILE [PRIORITY]     the phoneme's animation (.anm) or chore (.chore)
// Every fault is reported with its line and nothing is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/PhonemeTable.h"
#include "ContentText.h"
#include "Containers/StdGlobals.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "GameRules/Rules.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] = "usage: qvgame IN.txt OUT_DIR\n";

std::string sSource;

int Bad(int line, const std::string& what) {
    std::fprintf(stderr, "qvgame: %s:%d: %s\n", sSource.c_str(), line, what.c_str());
    return 1;
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

// An input by its display name (any case) or its code; -1 when it is neither.
int InputNamed(const std::string& word) {
    for (const InputCodeName& n : GetInputCodeNames())
        if (strcasecmp(n.mName.c_str(), word.c_str()) == 0) return n.mCode;
    char* end = nullptr;
    const long code = std::strtol(word.c_str(), &end, 10);
    return !word.empty() && *end == 0 && code > 0 && code < 0x10000 ? int(code) : -1;
}

// One file the text describes, written once the whole text has been read.
struct Made {
    std::string file;
    std::unique_ptr<InputMapper> inputs;
    std::unique_ptr<Rules> rules;
    std::unique_ptr<PhonemeTable> phonemes;
};

// "TARGET KEY OP|ACT TYPE VALUE..." into the target's item of a group; the
// error when it does not read.
bool Item(LogicGroup& group, const ContentText::Line& line, bool condition, std::string& error) {
    const std::vector<std::string>& w = line.words;
    if (w.size() < 5) {
        error = w[0] + (condition ? " TARGET KEY OP TYPE VALUE... expected" : " TARGET KEY ACT TYPE VALUE... expected");
        return false;
    }
    const String target(w[1].c_str());
    if (!group.mItems.count(target)) group.mItems[target] = LogicGroup::LogicItem(target);
    LogicGroup::LogicItem& item = group.mItems[target];
    const Symbol key(String(w[2].c_str()));
    if (condition) {
        static const std::map<std::string, std::pair<int, bool>> kOps = {
            {"=", {LogicGroup::eEqual, false}},         {"!=", {LogicGroup::eEqual, true}},
            {"<", {LogicGroup::eLess, false}},          {">", {LogicGroup::eGreater, false}},
            {"<=", {LogicGroup::eLessOrEqual, false}},  {">=", {LogicGroup::eGreaterOrEqual, false}}};
        const auto op = kOps.find(w[3]);
        if (op == kOps.end()) {
            error = "\"" + w[3] + "\" is none of = != < > <= >=";
            return false;
        }
        item.mKeyComparisonList[key] = op->second.first;
        if (op->second.second) item.mKeyNegateList[key] = true;
    } else {
        static const std::map<std::string, int> kActs = {
            {"set", LogicGroup::eSet}, {"add", LogicGroup::eAdd}, {"subtract", LogicGroup::eSubtract}};
        const auto act = kActs.find(w[3]);
        if (act == kActs.end()) {
            error = "\"" + w[3] + "\" is none of set, add, subtract";
            return false;
        }
        item.mKeyActionList[key] = act->second;
    }
    return ContentText::SetKey(item, w[2], w[4], std::vector<std::string>(w.begin() + 5, w.end()), error);
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvgame", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvgame", kUsage);
    sSource = argv[1];
    std::string text, error;
    if (!ContentText::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "qvgame: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<ContentText::Line> lines;
    if (!ContentText::Split(text, lines, error)) {
        std::fprintf(stderr, "qvgame: %s:%s\n", argv[1], error.substr(5).c_str());
        return 1;
    }
    StdGlobals::Initialize();
    MetaStream::Initialize();
    Animation_RegisterTypes();
    Rules_RegisterTypes();
    ObjCacheMgr names;   // handles name their files here, nothing is loaded

    std::vector<Made> made;
    Rule* rule = nullptr;
    for (const ContentText::Line& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& op = w[0];
        const int n = line.number;
        if (op == "inputs" || op == "rules" || op == "phonemes") {
            const char* ext = op == "inputs" ? ".imap" : op == "rules" ? ".rules" : ".ptable";
            if (w.size() != 2 || !EndsWith(w[1], ext) || w[1].find('/') != std::string::npos)
                return Bad(n, op + " FILE" + ext + " expected");
            for (const Made& m : made)
                if (m.file == w[1]) return Bad(n, "the file " + w[1] + " is described twice");
            Made m;
            m.file = w[1];
            const String name(w[1].c_str());
            if (op == "inputs") (m.inputs = std::make_unique<InputMapper>())->mName = name;
            else if (op == "rules") m.rules = std::make_unique<Rules>();
            else (m.phonemes = std::make_unique<PhonemeTable>())->mName = name;
            made.push_back(std::move(m));
            rule = nullptr;
            continue;
        }
        if (made.empty()) return Bad(n, "\"" + op + "\" before any inputs, rules or phonemes statement");
        Made& m = made.back();
        if (m.inputs && op == "on") {
            const int code = w.size() == 4 ? InputNamed(w[1]) : -1;
            if (w.size() != 4) return Bad(n, "on INPUT begin|end FUNCTION expected");
            if (code < 0) return Bad(n, "\"" + w[1] + "\" is no input's name or code");
            if (w[2] != "begin" && w[2] != "end") return Bad(n, "\"" + w[2] + "\" is neither begin nor end");
            InputMapper::EventMapping& e = m.inputs->mMappedEvents.Push_Back();
            e.mInputCode = code;
            e.mEvent = w[2] == "begin" ? InputMapper::eEventType_Begin : InputMapper::eEventType_End;
            e.mScriptFunction = String(w[3].c_str());
        } else if (m.rules && op == "rule") {
            if (w.size() != 2 && !(w.size() == 3 && w[2] == "once")) return Bad(n, "rule NAME [once] expected");
            const String name(w[1].c_str());
            if (m.rules->GetRule(name)) return Bad(n, "the rule \"" + w[1] + "\" is described twice");
            rule = new Rule();
            rule->mName = name;
            if (w.size() == 3) rule->mFlags.Set(Rule::eDeactivateAfterChange);
            m.rules->AddRule(name, rule);
        } else if (m.rules && (op == "any" || op == "when" || op == "then" || op == "else")) {
            if (!rule) return Bad(n, "\"" + op + "\" before any rule");
            if (op == "any") {
                if (w.size() != 1) return Bad(n, "any takes nothing");
                rule->mConditions.mOperator = rule->mConditions.mGroupOperator = LogicGroup::eOperatorAny;
            } else if (!Item(op == "when" ? rule->mConditions : op == "then" ? rule->mActions : rule->mElse, line,
                             op == "when", error)) {
                return Bad(n, error);
            }
        } else if (m.phonemes && op == "phoneme") {
            float priority = 0;
            if (w.size() < 3 || w.size() > 4 || (w.size() == 4 && !ContentText::Number(w[3], priority)))
                return Bad(n, "phoneme NAME FILE [PRIORITY] expected");
            if (!EndsWith(w[2], ".anm") && !EndsWith(w[2], ".chore"))
                return Bad(n, "\"" + w[2] + "\" is neither an animation (.anm) nor a chore (.chore)");
            if (priority < 0 || priority > PhonemeTable::kMaxRelativePriority || priority != float(int(priority)))
                return Bad(n, "a priority is a whole number from 0 to " + std::to_string(PhonemeTable::kMaxRelativePriority));
            PhonemeTable::PhonemeEntry& e = m.phonemes->mAnimations[Symbol(String(w[1].c_str()))];
            e.mAnimation.SetFileName(String(w[2].c_str()));
            e.mRelativePriority = int(priority);
        } else {
            return Bad(n, "\"" + op + "\" is not a statement of " +
                              (m.inputs ? "an input mapper" : m.rules ? "a rule set" : "a lip-sync table"));
        }
    }
    if (made.empty()) {
        std::fprintf(stderr, "qvgame: %s: the text describes no file\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    for (Made& m : made) {
        const std::string path = folder + "/" + m.file;
        const bool ok = m.inputs    ? ToolWriteMeta("qvgame", path, *m.inputs, m.file)
                        : m.rules   ? ToolWriteMeta("qvgame", path, *m.rules, m.file)
                                    : ToolWriteMeta("qvgame", path, *m.phonemes, m.file);
        if (!ok) return 1;
    }
    return 0;
}
