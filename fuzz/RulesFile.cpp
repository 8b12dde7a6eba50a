// Rule sets from arbitrary bytes: a ".rules" file must load or be refused
// cleanly, and what loads is executed against a game-logic set and an agent.
// The first byte chooses how the bytes are used: odd, they are spliced into a
// rule set this engine wrote (nested groups, every code); even, they are the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzNamedFile.h"
#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "GameRules/GameLogic.h"
#include "GameRules/Rules.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

static std::string& sBytes = FuzzNamedFile::sBytes;

static LogicGroup::LogicItem Item(const char* target, int code, bool negate, int action) {
    LogicGroup::LogicItem item(target);
    item.SetKeyValue(Symbol("Score"), code);
    item.SetKeyValue(Symbol("Speed"), 0.5f);
    item.SetKeyValue(Symbol("Name"), String("x"));
    item.mKeyComparisonList[Symbol("Score")] = code;
    item.mKeyNegateList[Symbol("Score")] = negate;
    item.mKeyActionList[Symbol("Speed")] = action;
    return item;
}

static std::string Seed() {
    Rules rules;
    for (int r = 0; r < 3; ++r) {
        Rule* rule = new Rule();
        rule->mName = "rule." + std::to_string(r);
        rule->mFlags.Set(r == 1 ? Rule::eDeactivateAfterChange : 0);
        rule->mConditions.mItems["Game Logic"] = Item("Game Logic", r + 1, r & 1, 0);
        LogicGroup sub(LogicGroup::eOperatorAny, LogicGroup::eTypeCondition);
        sub.mItems["Hero"] = Item("Hero", 4 - r, false, 0);
        rule->mActions.mLogicGroups.Push_Back(sub);
        rule->mElse.mItems["Game Logic"] = Item("Game Logic", 0, false, r);
        rules.AddRule(rule->mName, rule);
    }
    MetaStream stream;
    if (stream.Open("fuzz.rules", MetaStream::eMetaStream_Write)) {
        PerformMetaSerialize(&stream, &rules);
        stream.Close();
    }
    return sBytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* spCache = nullptr;
    static const std::string sSeed = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        FuzzNamedFile::sName = "fuzz.rules";
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&FuzzNamedFile::Open, &FuzzNamedFile::Close);
        Rules_RegisterTypes();
        spCache = new ObjCacheMgr();
        GameLogic::Initialize();
        GameLogic::GetProperties()->SetKeyValue(Symbol("Score"), 2);
        GameLogic::GetProperties()->SetKeyValue(Symbol("Speed"), 1.0f);
        return Seed();
    }();
    if (size == 0) return 0;
    if (!FuzzNamedFile::SetFromInput(sSeed, data, size)) return 0;
    MetaStream s;
    if (!s.Open("fuzz.rules", MetaStream::eMetaStream_Read)) return 0;
    Rules rules;
    if (PerformMetaSerialize(&s, &rules)) {
        rules.Execute();
        Rules copy(rules);
        copy.Execute();
    }
    s.Close();
    // Each input starts from the same state: changes delivered, records gone.
    PropertySet::UpdatePropertyChanges();
    SaveLoadManager::ClearRuntimeProperties(false);
    spCache->FlushAll();
    GameLogic::GetProperties()->SetKeyValue(Symbol("Score"), 2);
    GameLogic::GetProperties()->SetKeyValue(Symbol("Speed"), 1.0f);
    return 0;
}
