// Lua callbacks: callback lists and property-key callbacks firing into Lua,
// their ids, and clearing them all before the state closes.
#include "ScriptFixture.h"

#include <zlib.h>

#include "Containers/Callbacks.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LUAFunction.h"

class Callback : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        mpSet = new PropertySet;
        mpSet->SetKeyValue<float>(Symbol("Speed"), 1);
        mpSet->SetKeyValue<int>(Symbol("Count"), 0);
        PropertySet::UpdatePropertyChanges();
        lua_register(L, "WatchKey", luaWatchKey);
        ScriptManager::PushHandle(L, mpSet->GetHandle());
        lua_setglobal(L, "props");
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        delete mpSet;
    }

    // WatchKey(props, key, function): what the property-set script functions do.
    static int luaWatchKey(lua_State* L) {
        PropertySet* set = ScriptManager::GetScriptObject<PropertySet>(L, 1, false);
        const Symbol key = ScriptManager::PopSymbol(L, 2);
        auto* cb = new LUAPropertyKeyCallback;
        cb->SetKey(key, set, set->GetKeyMetaClassDescription(key));
        lua_pushvalue(L, 3);
        cb->SetLuaFunction(L, 1);
        set->AddCallback(key, cb);
        lua_settop(L, 0);
        return 0;
    }
    static LUAPropertyKeyCallback* KeyCallback(PropertySet* set, const Symbol& key) {
        const PropertySet::KeyInfo* info = set->GetKeyInfo(key, false, false);
        return info && !info->mCallbacks.empty() ? dynamic_cast<LUAPropertyKeyCallback*>(info->mCallbacks.back())
                                                 : nullptr;
    }

    PropertySet* mpSet = nullptr;
};

TEST_F(Callback, CallbackListsCallScriptFunctionsByName) {
    Run("got = '' function OnDone(n) got = got .. n .. ';' end");
    Callbacks<int> done;
    done.AddCallback(String("OnDone"));
    done.AddCallback(String("NoSuchFunction"));
    EXPECT_EQ(2, done.GetNumCallbacks());
    done(7);
    done(8);
    EXPECT_EQ("7;8;", Run("return got"));
    EXPECT_TRUE(mLines.empty());
}

TEST_F(Callback, AFunctionTakenFromTheStackIsConsumed) {
    Run("function Twice(n) doubled = n * 2 end");
    lua_getglobal(L, "Twice");
    LUAFunction fn(-1);
    EXPECT_EQ(0, lua_gettop(L));
    int value = 21;
    fn.Call(&value, MetaClassDescription_Typed<int>::GetMetaClassDescription());
    EXPECT_EQ("42", Run("return doubled"));
    LUAFunction missing(String("Nowhere"));
    EXPECT_EQ(-1, missing.GetLuaFunctionRef());
    missing.Call(&value, MetaClassDescription_Typed<int>::GetMetaClassDescription());
}

TEST_F(Callback, KeyCallbacksFireIntoLuaWhenPropertyChangesAreDelivered) {
    Run("seen = '' WatchKey(props, 'Speed', function(key, value) "
        "seen = seen .. tostring(key == 'speed') .. value .. ';' end)");
    // Installed from a script thread: the function comes from the coroutine's stack.
    Run("ThreadStart(function() WatchKey(props, 'Count', function(key, value) counted = value end) end)");
    EXPECT_EQ(0, lua_gettop(L));
    mpSet->SetKeyValue<float>(Symbol("Speed"), 2.5f);
    mpSet->SetKeyValue<int>(Symbol("Count"), 4);
    EXPECT_EQ("", Run("return seen"));
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ("true2.5;", Run("return seen"));
    EXPECT_EQ("4", Run("return counted"));
    Run("props.Speed = 3");   // a script's write arrives the same way
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ("true2.5;true3;", Run("return seen"));
}

TEST_F(Callback, KeyCallbackIdsAreTheKeysCrcSeededWithTheReference) {
    Run("function f() end");
    for (const char* key : {"Speed", "Count"}) {
        lua_pushstring(L, key);
        lua_setglobal(L, "key");
        Run("WatchKey(props, key, f) WatchKey(props, key, f)");
    }
    const PropertySet::KeyInfo* speed = mpSet->GetKeyInfo(Symbol("Speed"), false, false);
    ASSERT_EQ(2u, speed->mCallbacks.size());
    auto* a = dynamic_cast<LUAPropertyKeyCallback*>(speed->mCallbacks[0]);
    const uint64_t crc = Symbol("Speed").GetCRC();
    EXPECT_EQ(::crc32((uLong)a->GetLuaFunctionRef(), reinterpret_cast<const Bytef*>(&crc), 8), a->GetID());
    EXPECT_NE(a->GetID(), speed->mCallbacks[1]->GetID());   // each install takes its own reference
}

TEST_F(Callback, ClearingAllDetachesKeyCallbacksFromTheirSets) {
    Run("function f() fired = true end");
    Run("WatchKey(props, 'Speed', f) WatchKey(props, 'Speed', f) WatchKey(props, 'Count', f)");
    Callbacks<int> done;
    done.AddCallback(String("f"));
    LUAFunction held(String("f"));
    const int before = LUAFunction::sLuaFunctionList.GetNumElements();
    LUAFunction::ClearLuaFunctions();
    EXPECT_FALSE(mpSet->HasCallback(Symbol("Speed")));
    EXPECT_FALSE(mpSet->HasCallback(Symbol("Count")));
    EXPECT_EQ(before - 3, LUAFunction::sLuaFunctionList.GetNumElements());
    EXPECT_EQ(-1, held.GetLuaFunctionRef());
    done(1);
    mpSet->SetKeyValue<float>(Symbol("Speed"), 9);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ("nil", Run("return tostring(fired)"));
}

TEST_F(Callback, ShutdownClearsCallbacksThatOutliveTheState) {
    Run("function f() end");
    LUAFunction held(String("f"));
    Run("WatchKey(props, 'Speed', f)");
    ScriptManager::Shutdown();
    EXPECT_EQ(-1, held.GetLuaFunctionRef());
    EXPECT_FALSE(mpSet->HasCallback(Symbol("Speed")));
    int value = 1;
    held.Call(&value, MetaClassDescription_Typed<int>::GetMetaClassDescription());
}

// Setting a new function by name keeps an installed key callback installed:
// only its reference changes (it used to remove, and so delete, itself first).
TEST_F(Callback, AnInstalledKeyCallbackTakesANewFunctionByName) {
    Run("function First(key, value) got = 'first' .. value end "
        "function Second(key, value) got = 'second' .. value end "
        "WatchKey(props, 'Count', First)");
    LUAPropertyKeyCallback* cb = KeyCallback(mpSet, Symbol("Count"));
    ASSERT_NE(nullptr, cb);
    cb->SetLuaFunction(String("Second"));
    ASSERT_EQ(cb, KeyCallback(mpSet, Symbol("Count")));
    EXPECT_EQ("true", Run("return tostring(rawget(_G, " + std::to_string(cb->GetLuaFunctionRef()) + ") == Second)"));
    mpSet->SetKeyValue<int>(Symbol("Count"), 5);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ("second5", Run("return got"));
}
