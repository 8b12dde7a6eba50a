// The acting-command automaton (19 states, 38 transitions), the word
// classification that feeds it, and the phrase-building parse.
#include "Acting/ActingCommand.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Acting/ActorAgentMapper.h"
#include "Acting/StyleGuide.h"
#include "Acting/StyleGuideMapper.h"
#include "Localization/LocalizationServices.h"
#include "Scene/Agent.h"

const char* const ActingCommand::msKeyNatLangMod = "natlangmod";
const char* const ActingCommand::msKeyPalClass = "palclass";
const char* const ActingCommand::msKeyLookTarget = "looktarget";
const char* const ActingCommand::msKeyPauseTime = "pausetime";
const char* const ActingCommand::msKeyLineLength = "linelength";
const char* const ActingCommand::msKeyAliasID = "aliasid";

namespace {

ActingCommand* Cmd(void* userData) { return static_cast<ActingCommand*>(userData); }

String Upper(const String& s) {
    String u = s;
    u.ToUpper();
    return u;
}

// The actor's style guide, replaced by its override when that is loaded.
StyleGuide* ActorGuide(const String& actorName) {
    if (actorName.empty()) return nullptr;
    Handle<StyleGuide> guide(actorName + ".style");
    Handle<StyleGuide> over = StyleGuideMapper::GetOverriddenStyle(guide);
    if (over.GetObject()) guide = over;
    return guide.GetObject();
}

ActingPaletteClass* ActorPaletteClass(const String& actorName, const String& name) {
    StyleGuide* guide = ActorGuide(actorName);
    return guide ? guide->FindPaletteClass(name) : nullptr;
}

bool IsNumberWord(const String& word) {
    const double v = std::strtod(word.c_str(), nullptr);
    if (v < -0.000001 || v > 0.000001) return true;
    return word == "0" || word == ".0" || word == "0.0";
}

bool OneOf(const String& word, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (word.IsEquivalentTo(n)) return true;
    return false;
}

void PreTranslate(const String& input, String& output, void* userData) {
    output = input;
    const ActingCommand* cmd = Cmd(userData);
    if (ActorAgentMapper::GameActorExists(input)) output = "actor";
    else if (Agent::FindAgent(Symbol(input.c_str()))) output = "agent";
    else if (OneOf(input, {"look", "looking"})) output = "look";
    else if (OneOf(input, {"act", "acting"})) output = "act";
    else if (OneOf(input, {"stop"})) output = "stop";
    else if (OneOf(input, {"s"})) output = "silent";
    else if (OneOf(input, {"slightly", "very"})) output = "natlangmod";
    else if (OneOf(input, {"at", "towards", "in", "on"})) output = "preposition";
    else if (IsNumberWord(input)) output = "float";
    else if (cmd && ActorPaletteClass(cmd->mActorName, input)) output = "palclass";
}

void OnActor(const String& w, void* u) { Cmd(u)->mActorName = Upper(w); }
void OnLook(const String&, void* u) { Cmd(u)->mMode = ActingCommand::eModeLook; }
void OnAct(const String&, void* u) { Cmd(u)->mMode = ActingCommand::eModeAct; }
void OnStop(const String&, void* u) { Cmd(u)->mCommandType = ActingCommand::eTypeStop; }
void OnPause(const String&, void* u) { Cmd(u)->mCommandType = ActingCommand::eTypePause; }
void OnSilent(const String&, void* u) { Cmd(u)->mCommandType = ActingCommand::eTypeSilent; }
void OnNatLangMod(const String& w, void* u) { Cmd(u)->mParameters[ActingCommand::msKeyNatLangMod] = w.Lowered(); }
void OnPalClass(const String& w, void* u) {
    ActingCommand* c = Cmd(u);
    c->mMode = ActingCommand::eModeAct;
    const ActingPaletteClass* pc = ActorPaletteClass(c->mActorName, w);
    c->mParameters[ActingCommand::msKeyPalClass] = pc ? pc->mName : w;
}
void OnLookTarget(const String& w, void* u) {
    Cmd(u)->mParameters[ActingCommand::msKeyLookTarget] = ActorAgentMapper::GameActorExists(w) ? Upper(w) : w;
}
void OnPauseTime(const String& w, void* u) { Cmd(u)->mParameters[ActingCommand::msKeyPauseTime] = w; }
void OnImmediately(const String&, void* u) {
    Cmd(u)->mCommandType = ActingCommand::eTypePause;
    Cmd(u)->mParameters[ActingCommand::msKeyPauseTime] = "0";
}
void OnLineLength(const String& w, void* u) { Cmd(u)->mParameters[ActingCommand::msKeyLineLength] = w; }
void OnAlias(const String&, void* u) { Cmd(u)->mCommandType = ActingCommand::eTypeAlias; }
void OnAliasID(const String& w, void* u) { Cmd(u)->mParameters[ActingCommand::msKeyAliasID] = w; }

void BuildDFA(DFA<String>& dfa) {
    struct StateDef { const char* name; bool accepting; DFA<String>::StateCallback cb; };
    static const StateDef kStates[] = {
        {"START", false, nullptr},          {"ACTOR", false, &OnActor},
        {"LOOK", false, &OnLook},           {"ACT", false, &OnAct},
        {"STOP", true, &OnStop},            {"PAUSE", true, &OnPause},
        {"SILENT", true, &OnSilent},        {"STOPLOOK", true, &OnLook},
        {"STOPACT", true, &OnAct},          {"LOOKPREPOSITION", false, nullptr},
        {"NATLANGMOD", false, &OnNatLangMod}, {"PALCLASS", true, &OnPalClass},
        {"LOOKTARGET", true, &OnLookTarget}, {"MODPALCLASS", true, &OnPalClass},
        {"PAUSETIME", true, &OnPauseTime},  {"IMMEDIATELY", true, &OnImmediately},
        {"LINELENGTH", true, &OnLineLength}, {"ALIAS", false, &OnAlias},
        {"ALIASID", true, &OnAliasID},
    };
    static const char* const kTransitions[][3] = {
        {"START", "actor", "ACTOR"},        {"START", "look", "LOOK"},
        {"START", "act", "ACT"},            {"START", "palclass", "PALCLASS"},
        {"START", "stop", "STOP"},          {"START", "natlangmod", "NATLANGMOD"},
        {"START", "pause", "PAUSE"},        {"START", "immediately", "IMMEDIATELY"},
        {"START", "silent", "SILENT"},      {"START", "alias", "ALIAS"},
        {"PAUSE", "float", "PAUSETIME"},    {"SILENT", "float", "LINELENGTH"},
        {"ACTOR", "look", "LOOK"},          {"ACTOR", "act", "ACT"},
        {"ACTOR", "palclass", "PALCLASS"},  {"ACTOR", "stop", "STOP"},
        {"ACTOR", "natlangmod", "NATLANGMOD"}, {"LOOK", "preposition", "LOOKPREPOSITION"},
        {"LOOK", "agent", "LOOKTARGET"},    {"LOOK", "actor", "LOOKTARGET"},
        {"LOOK", "cam", "LOOKTARGET"},      {"ACT", "natlangmod", "NATLANGMOD"},
        {"ACT", "palclass", "PALCLASS"},    {"STOP", "look", "STOPLOOK"},
        {"STOP", "act", "STOPACT"},         {"STOP", "palclass", "PALCLASS"},
        {"STOP", "natlangmod", "NATLANGMOD"}, {"STOPLOOK", "preposition", "LOOKPREPOSITION"},
        {"STOPLOOK", "agent", "LOOKTARGET"}, {"STOPLOOK", "actor", "LOOKTARGET"},
        {"STOPLOOK", "cam", "LOOKTARGET"},  {"STOPACT", "natlangmod", "NATLANGMOD"},
        {"STOPACT", "palclass", "PALCLASS"}, {"LOOKPREPOSITION", "agent", "LOOKTARGET"},
        {"LOOKPREPOSITION", "actor", "LOOKTARGET"}, {"LOOKPREPOSITION", "cam", "LOOKTARGET"},
        {"NATLANGMOD", "palclass", "MODPALCLASS"}, {"ALIAS", "float", "ALIASID"},
    };
    for (const StateDef& s : kStates) dfa.AddState(s.name, s.accepting, s.cb);
    dfa.SetStartState("START");
    for (const auto& t : kTransitions) dfa.AddTransition(t[0], t[1], t[2]);
    dfa.SetPreTranslate(&PreTranslate);
    dfa.Reset();
}

// Words split at commas and blanks; empty words are skipped. The text is read
// in place, so no length limits it.
std::vector<String> SplitWords(const String& text) {
    std::vector<String> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || text[i] == ' ')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ',' && text[i] != ' ') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// The most phrase starts kept at once: a name of up to this many words is still found.
constexpr size_t kMaxPendingPhrases = 32;

}  // namespace

ActingCommand::ActingCommand(const String& text, const String& actorName) { Interpret(text, actorName); }

DFA<String>& ActingCommand::GetCommandDFA() {
    static DFA<String>* sDFA = [] {
        auto* dfa = new DFA<String>();
        BuildDFA(*dfa);
        return dfa;
    }();
    return *sDFA;
}

bool ActingCommand::Interpret(const String& text, const String& actorName) {
    mActorName = actorName;
    DFA<String>& dfa = GetCommandDFA();
    dfa.SetUserData(this);
    dfa.Reset();
    std::vector<String> pending;
    for (const String& word : SplitWords(text)) {
        if (dfa.ProcessInputToken(word)) {
            pending.clear();
            continue;
        }
        bool moved = false;
        for (String& phrase : pending) {
            phrase += ' ';
            phrase += word;
            if (dfa.ProcessInputToken(phrase)) {
                moved = true;
                break;
            }
        }
        if (moved) {
            pending.clear();
        } else {
            // Names run to a few words; keeping only the latest phrase starts
            // bounds the work a long run of unknown words can cause.
            if (pending.size() == kMaxPendingPhrases) pending.erase(pending.begin());
            pending.push_back(word);
        }
    }
    mbValid = dfa.IsAccepting();
    dfa.SetUserData(nullptr);
    return mbValid;
}

template <>
bool ActingCommand::GetParameterByName<float>(const String& key, float& out) const {
    const String* value = mParameters.ValueAtKey(key);
    if (!value) return false;
    out = (float)std::strtod(value->c_str(), nullptr);
    return true;
}

float ActingCommand::SilentLineLength(const String& lineText, const String& actorName) {
    std::vector<String> commands;
    LanguageRetrieveMarkedText(lineText, "{", "}", commands);
    for (const String& text : commands) {
        ActingCommand command(text, actorName);
        if (!command.mbValid || command.mCommandType != eTypeSilent) continue;
        float length = 0.0f;
        if (!command.GetParameterByName<float>(msKeyLineLength, length)) return 0.0f;
        return std::isfinite(length) && length > 0.0f ? length : 0.0f;
    }
    return 0.0f;
}
