// One acting command ("silent 2", "look at Hero", "very happy") parsed for one
// actor by the shared word automaton: a command type, a look-or-act mode, an
// actor and named parameters. Words that fit no transition wait as the start
// of a phrase, so names of several words reach the automaton whole.
#pragma once

#include "Containers/DFA.h"
#include "Containers/Map.h"
#include "Foundation/String.h"

class ActingCommand {
public:
    enum Mode : int { eModeAct = 0, eModeLook = 1, eModeNone = 3 };
    enum Type : int { eTypeNone = 0, eTypeStop = 1, eTypePause = 2, eTypeSilent = 3, eTypeAlias = 4 };

    ActingCommand(const String& text, const String& actorName);

    bool Interpret(const String& text, const String& actorName);
    // False when the key is absent; otherwise the stored text as a number.
    template <class T>
    bool GetParameterByName(const String& key, T& out) const;

    static DFA<String>& GetCommandDFA();
    // The length the first valid "silent" command among the "{...}" commands of
    // a line's text gives; 0 when none gives one above 0.
    static float SilentLineLength(const String& lineText, const String& actorName);

    Map<String, String> mParameters;
    String mActorName;
    int    mMode = eModeNone;
    int    mCommandType = eTypeNone;
    bool   mbValid = false;

    static const char* const msKeyNatLangMod;
    static const char* const msKeyPalClass;
    static const char* const msKeyLookTarget;
    static const char* const msKeyPauseTime;
    static const char* const msKeyLineLength;
    static const char* const msKeyAliasID;
};

template <>
bool ActingCommand::GetParameterByName<float>(const String& key, float& out) const;
