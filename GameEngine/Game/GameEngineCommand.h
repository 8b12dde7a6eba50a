// Engine commands: named actions the start entry runs from a command line, a
// first word naming the command followed by its arguments. "Run" runs the
// engine's own application loop, "LoadScript" schedules a script and runs that
// loop, "SetLanguageDatabase" switches the language database.
#pragma once

#include "Containers/DCArray.h"
#include "Foundation/String.h"

class GameEngineCommand {
public:
    virtual ~GameEngineCommand() = default;
    virtual bool Execute(DCArray<String>& args) = 0;

    // Registers the command builders, in the order of the commands above.
    static void Initilaize();
    // Unlinks and deletes every builder, head first.
    static void Shutdown();
    // Runs the command the line's first word names (exact match), with the
    // remaining words as arguments, every "/" turned into "\". False for an
    // empty line (or one of blanks only); true for an unknown command word.
    static bool Execute(const char* commandLine, DCArray<String>& output);

protected:
    DCArray<String> mOutput;   // handed back to Execute's caller
};

class Cmd_GameEngineRun : public GameEngineCommand {
public:
    bool Execute(DCArray<String>& args) override;
};

class Cmd_LoadScript : public GameEngineCommand {
public:
    bool Execute(DCArray<String>& args) override;
};

class Cmd_SetLanguageDatabase : public GameEngineCommand {
public:
    bool Execute(DCArray<String>& args) override;
};

// Runs the engine record's command line, when it holds one, then the
// application loop; afterwards every scene is shut down.
bool RunEngine();
