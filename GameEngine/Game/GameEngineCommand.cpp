// The command registry, the three commands and the engine's own run.
#include "Game/GameEngineCommand.h"

#include "Containers/LinkedListBase.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/StringUtils.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineObjects.h"
#include "Script/ScriptManager.h"

namespace {

class CommandBuilder : public ListNode<CommandBuilder, 0> {
public:
    virtual ~CommandBuilder() = default;
    virtual String GetCommandName() const = 0;
    virtual GameEngineCommand* Construct() const = 0;
};

template <class C>
class CommandBuilder_Typed : public CommandBuilder {
public:
    explicit CommandBuilder_Typed(const char* name) : mName(name) {}
    String GetCommandName() const override { return mName; }
    GameEngineCommand* Construct() const override { return new C(); }

private:
    String mName;
};

LinkedListBase<CommandBuilder, 0> sCommandBuilderList;

}  // namespace

void GameEngineCommand::Initilaize() {
    sCommandBuilderList.push_back(new CommandBuilder_Typed<Cmd_GameEngineRun>("Run"));
    sCommandBuilderList.push_back(new CommandBuilder_Typed<Cmd_LoadScript>("LoadScript"));
    sCommandBuilderList.push_back(new CommandBuilder_Typed<Cmd_SetLanguageDatabase>("SetLanguageDatabase"));
}

void GameEngineCommand::Shutdown() { sCommandBuilderList.clear_and_delete(); }

bool GameEngineCommand::Execute(const char* commandLine, DCArray<String>& output) {
    output.Clear();
    if (!commandLine || !*commandLine) return false;
    DCArray<String> words;
    StringUtils::Tokenize(commandLine, words);
    if (words.IsEmpty()) return false;
    for (String& w : words)
        for (char& c : w)
            if (c == '/') c = '\\';
    for (const CommandBuilder* builder : sCommandBuilderList) {
        if (builder->GetCommandName() != words[0]) continue;
        DCArray<String> args;
        for (int i = 1; i < words.GetSize(); ++i) args.Push_Back(words[i]);
        GameEngineCommand* command = builder->Construct();
        const bool result = command->Execute(args);
        output = command->mOutput;
        delete command;
        return result;
    }
    return true;
}

// ---- The commands

bool Cmd_GameEngineRun::Execute(DCArray<String>&) {
    GameEngine::Run(nullptr);
    return true;
}

bool Cmd_LoadScript::Execute(DCArray<String>& args) {
    if (args.IsEmpty()) {
        ConsoleMessage(0, "Engine") << "Cmd_LoadScript::Execute: no script file given\n";
        return false;
    }
    ScriptManager::Load(args[0], false);
    GameEngine::Run(nullptr);
    return true;
}

// The name reaches the script function as a string value, never as source text.
bool Cmd_SetLanguageDatabase::Execute(DCArray<String>& args) {
    if (args.IsEmpty()) {
        ConsoleMessage(0, "Engine") << "Cmd_SetLanguageDatabase::Execute: no language database given\n";
        return false;
    }
    lua_State* L = ScriptManager::GetState();
    int index = 0;
    if (!L || !ScriptManager::PushFunction(L, "LanguageSetDatabase", index)) return true;
    lua_pushlstring(L, args[0].data(), args[0].size());
    ScriptManager::Execute(L, index);
    lua_settop(L, index - 1);
    return true;
}

// ---- The engine's own run

bool GameEngine::mbUseQtFromMaya = false;
bool GameEngine::mbRunningFromMaya = false;

