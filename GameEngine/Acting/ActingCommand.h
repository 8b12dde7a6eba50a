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

    // The shared automaton, its states and transitions added on the first call.
    static DFA<String>& GetCommandDFA();
    // The automaton's pre-translation: classifies a word or phrase as a token.
    static void CBDFAPreTranslate(const String& input, String& output, void* userData);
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

    static const char* const msTokAgent;
    static const char* const msTokActor;
    static const char* const msTokCam;
    static const char* const msTokLook;
    static const char* const msTokAct;
    static const char* const msTokPalClass;
    static const char* const msTokStop;
    static const char* const msTokPause;
    static const char* const msTokSilent;
    static const char* const msTokFloat;
    static const char* const msTokNatLangMod;
    static const char* const msTokPreposition;
    static const char* const msTokImmediately;
    static const char* const msTokAlias;

    static const char* const msStateStart;
    static const char* const msStateActor;
    static const char* const msStateLook;
    static const char* const msStateAct;
    static const char* const msStateStop;
    static const char* const msStatePause;
    static const char* const msStateSilent;
    static const char* const msStateStopLook;
    static const char* const msStateStopAct;
    static const char* const msStateLookPreposition;
    static const char* const msStateNatLangMod;
    static const char* const msStatePalClass;
    static const char* const msStateLookTarget;
    static const char* const msStateModPalClass;
    static const char* const msStatePauseTime;
    static const char* const msStateImmediately;
    static const char* const msStateLineLength;
    static const char* const msStateAlias;
    static const char* const msStateAliasID;

    static DFA<String> msCommandDFA;
};

template <>
bool ActingCommand::GetParameterByName<float>(const String& key, float& out) const;
