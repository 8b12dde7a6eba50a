// The acting-command automaton (19 states, 38 transitions), the word
// classification that feeds it, and the phrase-building parse.
#include "Acting/ActingCommand.h"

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

const char* const ActingCommand::msTokAgent = "agent";
const char* const ActingCommand::msTokActor = "actor";
const char* const ActingCommand::msTokCam = "cam";
const char* const ActingCommand::msTokLook = "look";
const char* const ActingCommand::msTokAct = "act";
const char* const ActingCommand::msTokPalClass = "palclass";
const char* const ActingCommand::msTokStop = "stop";
const char* const ActingCommand::msTokPause = "pause";
const char* const ActingCommand::msTokSilent = "silent";
const char* const ActingCommand::msTokFloat = "float";
const char* const ActingCommand::msTokNatLangMod = "natlangmod";
const char* const ActingCommand::msTokPreposition = "preposition";
const char* const ActingCommand::msTokImmediately = "immediately";
const char* const ActingCommand::msTokAlias = "alias";

const char* const ActingCommand::msStateStart = "START";
const char* const ActingCommand::msStateActor = "ACTOR";
const char* const ActingCommand::msStateLook = "LOOK";
const char* const ActingCommand::msStateAct = "ACT";
const char* const ActingCommand::msStateStop = "STOP";
const char* const ActingCommand::msStatePause = "PAUSE";
const char* const ActingCommand::msStateSilent = "SILENT";
const char* const ActingCommand::msStateStopLook = "STOPLOOK";
const char* const ActingCommand::msStateStopAct = "STOPACT";
const char* const ActingCommand::msStateLookPreposition = "LOOKPREPOSITION";
const char* const ActingCommand::msStateNatLangMod = "NATLANGMOD";
const char* const ActingCommand::msStatePalClass = "PALCLASS";
const char* const ActingCommand::msStateLookTarget = "LOOKTARGET";
const char* const ActingCommand::msStateModPalClass = "MODPALCLASS";
const char* const ActingCommand::msStatePauseTime = "PAUSETIME";
const char* const ActingCommand::msStateImmediately = "IMMEDIATELY";
const char* const ActingCommand::msStateLineLength = "LINELENGTH";
const char* const ActingCommand::msStateAlias = "ALIAS";
const char* const ActingCommand::msStateAliasID = "ALIASID";

DFA<String> ActingCommand::msCommandDFA;

namespace {

using AC = ActingCommand;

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

}  // namespace

// The first rule that applies decides; the fallback is the word itself.
void ActingCommand::CBDFAPreTranslate(const String& input, String& output, void* userData) {
    output = input;
    const ActingCommand* cmd = Cmd(userData);
    if (ActorAgentMapper::GameActorExists(input)) output = msTokActor;
    else if (Agent::FindAgent(Symbol(input.c_str()))) output = msTokAgent;
    else if (OneOf(input, {"look", "looking"})) output = msTokLook;
    else if (OneOf(input, {"act", "acting"})) output = msTokAct;
    else if (OneOf(input, {"stop"})) output = msTokStop;
    else if (OneOf(input, {"s"})) output = msTokSilent;
    else if (OneOf(input, {"slightly", "very"})) output = msTokNatLangMod;
    else if (OneOf(input, {"at", "towards", "in", "on"})) output = msTokPreposition;
    else if (IsNumberWord(input)) output = msTokFloat;
    else if (cmd && ActorPaletteClass(cmd->mActorName, input)) output = msTokPalClass;
}

namespace {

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
        {AC::msStateStart, false, nullptr},
        {AC::msStateActor, false, &OnActor},
        {AC::msStateLook, false, &OnLook},
        {AC::msStateAct, false, &OnAct},
        {AC::msStateStop, true, &OnStop},
        {AC::msStatePause, true, &OnPause},
        {AC::msStateSilent, true, &OnSilent},
        {AC::msStateStopLook, true, &OnLook},
        {AC::msStateStopAct, true, &OnAct},
        {AC::msStateLookPreposition, false, nullptr},
        {AC::msStateNatLangMod, false, &OnNatLangMod},
        {AC::msStatePalClass, true, &OnPalClass},
        {AC::msStateLookTarget, true, &OnLookTarget},
        {AC::msStateModPalClass, true, &OnPalClass},
        {AC::msStatePauseTime, true, &OnPauseTime},
        {AC::msStateImmediately, true, &OnImmediately},
        {AC::msStateLineLength, true, &OnLineLength},
        {AC::msStateAlias, false, &OnAlias},
        {AC::msStateAliasID, true, &OnAliasID},
    };
    // In the order they are added.
    static const char* const kTransitions[][3] = {
        {AC::msStateStart, AC::msTokActor, AC::msStateActor},
        {AC::msStateStart, AC::msTokLook, AC::msStateLook},
        {AC::msStateStart, AC::msTokAct, AC::msStateAct},
        {AC::msStateStart, AC::msTokPalClass, AC::msStatePalClass},
        {AC::msStateStart, AC::msTokStop, AC::msStateStop},
        {AC::msStateStart, AC::msTokNatLangMod, AC::msStateNatLangMod},
        {AC::msStateStart, AC::msTokPause, AC::msStatePause},
        {AC::msStateStart, AC::msTokImmediately, AC::msStateImmediately},
        {AC::msStateStart, AC::msTokSilent, AC::msStateSilent},
        {AC::msStateStart, AC::msTokAlias, AC::msStateAlias},
        {AC::msStatePause, AC::msTokFloat, AC::msStatePauseTime},
        {AC::msStateSilent, AC::msTokFloat, AC::msStateLineLength},
        {AC::msStateActor, AC::msTokLook, AC::msStateLook},
        {AC::msStateActor, AC::msTokAct, AC::msStateAct},
        {AC::msStateActor, AC::msTokPalClass, AC::msStatePalClass},
        {AC::msStateActor, AC::msTokStop, AC::msStateStop},
        {AC::msStateActor, AC::msTokNatLangMod, AC::msStateNatLangMod},
        {AC::msStateLook, AC::msTokPreposition, AC::msStateLookPreposition},
        {AC::msStateLook, AC::msTokAgent, AC::msStateLookTarget},
        {AC::msStateLook, AC::msTokActor, AC::msStateLookTarget},
        {AC::msStateLook, AC::msTokCam, AC::msStateLookTarget},
        {AC::msStateAct, AC::msTokNatLangMod, AC::msStateNatLangMod},
        {AC::msStateAct, AC::msTokPalClass, AC::msStatePalClass},
        {AC::msStateStop, AC::msTokLook, AC::msStateStopLook},
        {AC::msStateStop, AC::msTokAct, AC::msStateStopAct},
        {AC::msStateStop, AC::msTokPalClass, AC::msStatePalClass},
        {AC::msStateStop, AC::msTokNatLangMod, AC::msStateNatLangMod},
        {AC::msStateStopLook, AC::msTokPreposition, AC::msStateLookPreposition},
        {AC::msStateStopLook, AC::msTokAgent, AC::msStateLookTarget},
        {AC::msStateStopLook, AC::msTokActor, AC::msStateLookTarget},
        {AC::msStateStopLook, AC::msTokCam, AC::msStateLookTarget},
        {AC::msStateStopAct, AC::msTokNatLangMod, AC::msStateNatLangMod},
        {AC::msStateStopAct, AC::msTokPalClass, AC::msStatePalClass},
        {AC::msStateLookPreposition, AC::msTokAgent, AC::msStateLookTarget},
        {AC::msStateLookPreposition, AC::msTokActor, AC::msStateLookTarget},
        {AC::msStateLookPreposition, AC::msTokCam, AC::msStateLookTarget},
        {AC::msStateNatLangMod, AC::msTokPalClass, AC::msStateModPalClass},
        {AC::msStateAlias, AC::msTokFloat, AC::msStateAliasID},
    };
    for (const StateDef& s : kStates) dfa.AddState(s.name, s.accepting, s.cb);
    dfa.SetStartState(AC::msStateStart);
    for (const auto& t : kTransitions) dfa.AddTransition(t[0], t[1], t[2]);
    dfa.SetPreTranslate(&AC::CBDFAPreTranslate);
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
    if (msCommandDFA.GetNumStates() == 0) BuildDFA(msCommandDFA);
    return msCommandDFA;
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
        return length > 0.0f ? length : 0.0f;
    }
    return 0.0f;
}
