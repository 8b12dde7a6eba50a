// Engine values in their script forms and back: math tables, symbols,
// dialog ids, PushObject's rules, property-set tables and their writing
// rules, resources by name and by table, and input-event tables.
#include "ScriptFixture.h"

#include "Containers/DCArray.h"
#include "Foundation/Color.h"
#include "Foundation/MathText.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PropertySet.h"

class Conversion : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        mpCache = new ObjCacheMgr();
        mpInfo = mpCache->AddCachedObject<PropertySet>("actor.prop", new PropertySet);
        mpSet = static_cast<PropertySet*>(mpInfo->mpObject);
    }
    void TearDown() override {
        ScriptFixture::TearDown();
        delete mpCache;
    }
    // The set's table as the global "props".
    void PushProps() {
        ScriptManager::PushHandle(L, Handle<PropertySet>(mpInfo));
        lua_setglobal(L, "props");
    }
    template <class T>
    void Global(const char* name, const T& value) {
        ScriptManager::PushObject(L, const_cast<T*>(&value), MetaClassDescription_Typed<T>::GetMetaClassDescription());
        lua_setglobal(L, name);
    }

    ObjCacheMgr* mpCache = nullptr;
    HandleObjectInfo* mpInfo = nullptr;
    PropertySet* mpSet = nullptr;
};

// ---- Math values

TEST_F(Conversion, MathValuesRoundTripThroughTheirTables) {
    const Vector3 v(1.5f, -2, 0.1f);
    const Vector2 v2(3, 4);
    const Quaternion q(0, 0.6f, 0, 0.8f);
    const Color c(0.25f, 0.5f, 0.75f, 1);
    const Polar p(2, 0.5f, -0.25f);
    const TRange<float> r(-1, 16777216);
    ScriptManager::PushVector3(L, v), lua_setglobal(L, "v");
    ScriptManager::PushVector2(L, v2), lua_setglobal(L, "v2");
    ScriptManager::PushQuaternion(L, q), lua_setglobal(L, "q");
    ScriptManager::PushColor(L, c), lua_setglobal(L, "c");
    ScriptManager::PushPolar(L, p), lua_setglobal(L, "p");
    ScriptManager::PushRangeFloat(L, r), lua_setglobal(L, "r");
    EXPECT_EQ("1.5 -2 0.1|3 4|0 0.6 0 0.8|0.25 0.5 0.75 1|2 0.5 -0.25|-1 16777216",
              Run("return v.x..' '..v.y..' '..v.z..'|'..v2.x..' '..v2.y..'|'..q.x..' '..q.y..' '..q.z..' '..q.w.."
                  "'|'..c.r..' '..c.g..' '..c.b..' '..c.a..'|'..p.r..' '..p.yaw..' '..p.pitch..'|'..r.min..' '..r.max"));

    Vector3 v_;
    Vector2 v2_;
    Quaternion q_;
    Color c_;
    Polar p_;
    TRange<float> r_;
    const auto pop = [&](const char* name, auto reader, auto& out) {
        lua_getglobal(L, name);
        reader(L, -1, out);
        lua_pop(L, 1);
    };
    pop("v", ScriptManager::PopVector3, v_);
    pop("v2", ScriptManager::PopVector2, v2_);
    pop("q", ScriptManager::PopQuaternion, q_);
    pop("c", ScriptManager::PopColor, c_);
    pop("p", ScriptManager::PopPolar, p_);
    pop("r", ScriptManager::PopRangeFloat, r_);
    EXPECT_TRUE(v_ == v && v2_ == v2 && c_ == c && p_ == p && r_ == r);
    EXPECT_TRUE(q_.x == q.x && q_.y == q.y && q_.z == q.z && q_.w == q.w);
    EXPECT_TRUE(mLines.empty());
}

TEST_F(Conversion, ReadersTakeTextsAndPartialTablesAndRefuseOtherKinds) {
    Vector3 v;
    lua_pushstring(L, ToString(Vector3(1, 2.5f, -3)).c_str());
    ScriptManager::PopVector3(L, -1, v);
    EXPECT_TRUE(v == Vector3(1, 2.5f, -3));
    luaL_dostring(L, "return {x = 1}");
    ScriptManager::PopVector3(L, -1, v);
    EXPECT_TRUE(v == Vector3(1, 0, 0));
    Quaternion q;
    lua_pushstring(L, "0 0 1 0");
    ScriptManager::PopQuaternion(L, -1, q);
    EXPECT_EQ(1.0f, q.z);
    lua_settop(L, 0);

    struct Case { const char* message; std::function<bool()> untouched; };
    Color c(1, 2, 3, 4);
    Vector2 v2(5, 6);
    Polar p(7, 8, 9);
    TRange<float> r(1, 2);
    const Case cases[] = {
        {" Color parameter is not a lua table!", [&] { ScriptManager::PopColor(L, 1, c); return c == Color(1, 2, 3, 4); }},
        {" Vector2 parameter is not a lua table!", [&] { ScriptManager::PopVector2(L, 1, v2); return v2 == Vector2(5, 6); }},
        {" Polar parameter is not a lua table!", [&] { ScriptManager::PopPolar(L, 1, p); return p == Polar(7, 8, 9); }},
        {" Range parameter is not a lua table!", [&] { ScriptManager::PopRangeFloat(L, 1, r); return r == TRange<float>(1, 2); }},
        {" Vector3 parameter is not a string or lua table!", [&] { ScriptManager::PopVector3(L, 1, v); return v == Vector3(1, 0, 0); }},
        {" Quaternion parameter is not a string or lua table!", [&] { ScriptManager::PopQuaternion(L, 1, q); return q.z == 1.0f; }},
    };
    lua_pushnumber(L, 5);
    for (const Case& k : cases) {
        mLines.clear();
        EXPECT_TRUE(k.untouched()) << k.message;
        // Outside a script frame the current line is "Q5 Call Thread\n".
        EXPECT_EQ((std::vector<std::string>{"Q5 Call Thread", k.message}), Texts("ScriptError"));
    }
}

// ---- Symbols and dialog ids

TEST_F(Conversion, SymbolsAreSymbolObjectsThatCompareWithTheirText) {
    Global("s", Symbol("Door"));
    Global("t", Symbol("Door"));
    EXPECT_EQ("true false false true", Run("return tostring(s == 'door') .. ' ' .. tostring('door' == s) .. ' ' .. "
                                           "tostring(s == t) .. ' ' .. tostring(rawequal(s, s))"));
    lua_getglobal(L, "s");
    EXPECT_EQ(Symbol("door"), ScriptManager::PopSymbol(L, -1));
    lua_pushnumber(L, 12);
    EXPECT_EQ(Symbol("12"), ScriptManager::PopSymbol(L, -1));
    lua_newtable(L);
    EXPECT_EQ(Symbol::EmptySymbol, ScriptManager::PopSymbol(L, -1));
    EXPECT_TRUE(Logged("ScriptError", ":Invalid Symbol"));
    // Every push is a new table, handed to Lua's collector.
    EXPECT_EQ(2, ScriptObject::msGarbageCollectedObjectList.mCount);
    Run("s = nil t = nil");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(0, ScriptObject::msGarbageCollectedObjectList.mCount);
}

TEST_F(Conversion, DialogIdsTravelAsPrefixedText) {
    ScriptManager::PushDlgObjID(L, 42);
    EXPECT_STREQ("dlg_id: 42", lua_tostring(L, -1));
    uint64_t id = 0;
    Symbol sym;
    ScriptManager::PopDlgObjIdentifier(L, -1, id, sym);
    EXPECT_EQ(42u, id);
    EXPECT_EQ(Symbol::EmptySymbol, sym);
    lua_pushstring(L, "dlg_id: 18446744073709551615");
    ScriptManager::PopDlgObjIdentifier(L, -1, id, sym);
    EXPECT_EQ(18446744073709551615ull, id);
    lua_pushstring(L, "Exit Node");
    ScriptManager::PopDlgObjIdentifier(L, -1, id, sym);
    EXPECT_EQ(18446744073709551615ull, id);
    EXPECT_EQ(Symbol("exit node"), sym);
    lua_pushnil(L);
    ScriptManager::PopDlgObjIdentifier(L, -1, id, sym);
    EXPECT_EQ(Symbol(""), sym);
}

// ---- PushObject

struct Counted {
    int mLocks = 0;
    String mName = "Barrel";
    static MetaOpResult Lock(void* o, const MetaClassDescription*, const MetaMemberDescription*, void*) {
        ++static_cast<Counted*>(o)->mLocks;
        return eMetaOp_Succeed;
    }
    static MetaOpResult Unlock(void* o, const MetaClassDescription*, const MetaMemberDescription*, void*) {
        --static_cast<Counted*>(o)->mLocks;
        return eMetaOp_Succeed;
    }
    static MetaOpResult Name(void* o, const MetaClassDescription*, const MetaMemberDescription*, void* out) {
        *static_cast<String*>(out) = static_cast<Counted*>(o)->mName;
        return eMetaOp_Succeed;
    }
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        d->InstallSpecializedMetaOperation(eMetaOpScriptLock, Lock);
        d->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, Unlock);
        d->InstallSpecializedMetaOperation(eMetaOpGetObjectName, Name);
    }
};

// A type whose tables live only as long as scripts hold them (as rules do).
struct Transient {
    int mValue = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) { d->mFlags |= MetaFlag_ScriptTransient; }
};

TEST_F(Conversion, PlainValuesPushAsLuaValues) {
    Global("i", -7);
    Global("f", 0.1f);
    Global("b", true);
    Global("s", String("text"));
    ScriptManager::PushObject(L, nullptr, MetaClassDescription_Typed<int>::GetMetaClassDescription());
    lua_setglobal(L, "none");
    Global("v", Vector3(1, 2, 3));
    Global("c", Color(1, 0, 0, 1));
    EXPECT_EQ("-7 0.1 true text nil 2 0", Run("return i..' '..f..' '..tostring(b)..' '..s..' '..tostring(none)..' '..v.y..' '..c.g"));
}

TEST_F(Conversion, ObjectsPushAsTheTableOfTheirOneWrapper) {
    Counted obj;
    Global("a", obj);
    Global("b", obj);
    EXPECT_EQ(1, obj.mLocks);
    EXPECT_EQ("true", Run("a.mine = 5 return tostring(rawequal(a, b) and b.mine == 5)"));
    lua_getglobal(L, "a");
    EXPECT_EQ(&obj, ScriptManager::GetScriptObject<Counted>(L, -1, false));
    EXPECT_EQ(nullptr, ScriptManager::GetScriptObject<Transient>(L, -1, false));
    lua_pop(L, 1);
    Run("print(a, b)");
    EXPECT_EQ((std::vector<std::string>{"\"Barrel\"\"Barrel\""}), Texts("ScriptOutput"));
    ScriptObject* wrapper = ScriptManager::FindScriptObject(&obj).get();
    ScriptManager::DestroyScriptObject(wrapper);
    EXPECT_EQ(0, obj.mLocks);
    lua_getglobal(L, "a");
    EXPECT_EQ(nullptr, ScriptManager::GetScriptObject<Counted>(L, -1, false));
    EXPECT_TRUE(Logged("ScriptError", ": Parameter at index 1 is not a valid Q5 object! (no script object)"));
}

// Only userdata the engine made lead to a wrapper: a script's own userdata
// (of any size, with a metatable or not) is refused, also by print.
TEST_F(Conversion, AScriptsOwnUserdataIsNotAWrapper) {
    Run("fakes = {{__ScriptObject = newproxy()}, {__ScriptObject = newproxy(true)}, {__ScriptObject = io.stdout}}");
    Run("print(fakes[1], fakes[2], fakes[3])");
    ASSERT_EQ(1u, Texts("ScriptOutput").size());
    EXPECT_EQ(0u, Texts("ScriptOutput")[0].find("table: "));
    for (int i = 1; i <= 3; ++i) {
        Run("fake = fakes[" + std::to_string(i) + "]");
        lua_getglobal(L, "fake");
        EXPECT_FALSE(ScriptManager::IsScriptObject(L, -1)) << i;
        EXPECT_EQ(nullptr, ScriptManager::GetScriptObject(L, -1, true)) << i;
        lua_pop(L, 1);
    }
    EXPECT_TRUE(Logged("ScriptError", ": Parameter at index 1 is not a valid Q5 object! (script object not userdata)"));
    // Nor can a script give an engine userdata's metatable to its own.
    Counted obj;
    Global("a", obj);
    EXPECT_EQ("false nil", Run("return tostring(getmetatable(a.__ScriptObject)) .. ' ' .. "
                               "tostring(getmetatable(fakes[2].__ScriptObject) == getmetatable(a.__ScriptObject) or nil)"));
    ScriptObject* wrapper = ScriptManager::FindScriptObject(&obj).get();
    ScriptManager::DestroyScriptObject(wrapper);
}

// A userdata kept from a deleted wrapper leads nowhere, even once a new
// wrapper has taken the old one's place in the pool.
TEST_F(Conversion, AUserdataKeptFromADeletedWrapperLeadsNowhere) {
    Counted first, second;
    Global("a", first);
    Run("kept = a.__ScriptObject");
    ScriptObject* wrapper = ScriptManager::FindScriptObject(&first).get();
    ScriptManager::DestroyScriptObject(wrapper);
    Global("b", second);
    ASSERT_EQ(wrapper, ScriptManager::FindScriptObject(&second).get());   // the pool gave the same slot
    Run("forged = {__ScriptObject = kept}");
    lua_getglobal(L, "forged");
    EXPECT_EQ(nullptr, ScriptManager::GetScriptObject<Counted>(L, -1, false));
    EXPECT_TRUE(ScriptManager::IsScriptObject(L, -1));
    lua_pop(L, 1);
    EXPECT_TRUE(Logged("ScriptError", ": Parameter at index 1 is not a valid Q5 object! (no script object)"));
    lua_getglobal(L, "b");
    EXPECT_EQ(&second, ScriptManager::GetScriptObject<Counted>(L, -1, false));
    lua_pop(L, 1);
    // A userdata a script drops from a live wrapper's table may be collected; the wrapper lives on.
    Run("b.__ScriptObject = nil kept = nil forged = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    wrapper = ScriptManager::FindScriptObject(&second).get();
    ScriptManager::DestroyScriptObject(wrapper);
    EXPECT_EQ(0, second.mLocks);
}

TEST_F(Conversion, TransientTypesAreHandedToTheCollectorOnEveryPush) {
    Transient rule;
    Global("a", rule);
    Global("b", rule);
    EXPECT_EQ("false", Run("return tostring(rawequal(a, b))"));
    EXPECT_EQ(2, ScriptObject::msGarbageCollectedObjectList.mCount);
    EXPECT_EQ(nullptr, ScriptManager::FindScriptObject(&rule));
    Run("a = nil b = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(0, ScriptObject::msGarbageCollectedObjectList.mCount);
}

TEST_F(Conversion, ContainersPushAsHandedOverInterfaceWrappers) {
    DCArray<int> numbers;
    numbers.AddElement(0, nullptr, nullptr, nullptr);
    Global("n", numbers);
    lua_getglobal(L, "n");
    ContainerInterface* c = ScriptManager::GetScriptObject<ContainerInterface>(L, -1, false);
    lua_pop(L, 1);
    EXPECT_EQ(static_cast<ContainerInterface*>(&numbers), c);
    EXPECT_EQ(1, ScriptObject::msGarbageCollectedObjectList.mCount);
    Run("n = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(0, ScriptObject::msGarbageCollectedObjectList.mCount);
}

// ---- Property sets

TEST_F(Conversion, PropertySetTablesReadKeysByTheirType) {
    Symbol::SetKeepDebugStrings(true);
    mpSet->SetKeyValue<float>(Symbol("Speed"), 2.5f);
    mpSet->SetKeyValue<int>(Symbol("Count"), 3);
    mpSet->SetKeyValue<String>(Symbol("Title"), String("Boss"));
    mpSet->SetKeyValue<bool>(Symbol("Open"), true);
    mpSet->SetKeyValue<Vector3>(Symbol("Pos"), Vector3(1, 2, 3));
    mpSet->SetKeyValue<Symbol>(Symbol("Tag"), Symbol("Red"));
    mpSet->SetKeyValue<Handle<PropertySet>>(Symbol("Self"), Handle<PropertySet>(mpInfo));
    mpSet->AddCallback(Symbol("OnlyCallbacks"), mpSet->AllocateKeyFunction(Symbol("Speed")));
    PushProps();
    EXPECT_EQ("2.5 3 Boss true 2 true true nil",
              Run("return props.Speed..' '..props['Count']..' '..props.Title..' '..tostring(props.Open)..' '.."
                  "props.Pos.y..' '..tostring(props.Tag == 'red')..' '..tostring(rawequal(props.Self, props))..' '.."
                  "tostring(props.Missing)"));
    EXPECT_FALSE(Logged("ScriptOutput", "Missing"));
    EXPECT_EQ("nil", Run("return tostring(props.OnlyCallbacks)"));
    EXPECT_TRUE(Logged("ScriptOutput", ":Property Value Key \"OnlyCallbacks\" was not found."));
    EXPECT_EQ("0", Run("return select('#', getmetatable(props).__index(props, ''))"));
    Symbol::SetKeepDebugStrings(false);
}

TEST_F(Conversion, PropertySetTablesWriteByTheKeysType) {
    mpSet->SetKeyValue<float>(Symbol("Speed"), 1);
    mpSet->SetKeyValue<float>(Symbol("Ratio"), 1);
    mpSet->SetKeyValue<int>(Symbol("Count"), 0);
    mpSet->SetKeyValue<int>(Symbol("Parsed"), 0);
    mpSet->SetKeyValue<String>(Symbol("Title"), String());
    mpSet->SetKeyValue<Vector3>(Symbol("Pos"), Vector3());
    mpSet->SetKeyValue<Vector3>(Symbol("Aim"), Vector3());
    mpSet->SetKeyValue<Color>(Symbol("Tint"), Color());
    mpSet->SetKeyValue<Symbol>(Symbol("Tag"), Symbol());
    PushProps();
    Run("props.Speed = 4.5 props.Ratio = true props.Count = '-3.7' props.Parsed = '12' props.Title = 8 "
        "props.Pos = {x = 1, z = 2} props.Aim = '4 5 6' props.Tint = {r = 1, a = 0.5} props.Tag = 'Green' "
        "props.Title = nil props.Nope = 1");
    EXPECT_EQ(4.5f, *mpSet->GetKeyValuePtr<float>(Symbol("Speed"), PropertySet::eSearchLocal));
    EXPECT_TRUE(*mpSet->GetKeyValuePtr<bool>(Symbol("Ratio"), PropertySet::eSearchLocal));
    EXPECT_EQ(-3, *mpSet->GetKeyValuePtr<int>(Symbol("Count"), PropertySet::eSearchLocal));
    EXPECT_EQ(12, *mpSet->GetKeyValuePtr<int>(Symbol("Parsed"), PropertySet::eSearchLocal));
    EXPECT_EQ("8", *mpSet->GetKeyValuePtr<String>(Symbol("Title"), PropertySet::eSearchLocal));
    EXPECT_TRUE(Vector3(1, 0, 2) == *mpSet->GetKeyValuePtr<Vector3>(Symbol("Pos"), PropertySet::eSearchLocal));
    EXPECT_TRUE(Vector3(4, 5, 6) == *mpSet->GetKeyValuePtr<Vector3>(Symbol("Aim"), PropertySet::eSearchLocal));
    EXPECT_TRUE(Color(1, 0, 0, 0.5f) == *mpSet->GetKeyValuePtr<Color>(Symbol("Tint"), PropertySet::eSearchLocal));
    EXPECT_EQ(Symbol("green"), *mpSet->GetKeyValuePtr<Symbol>(Symbol("Tag"), PropertySet::eSearchLocal));
    EXPECT_FALSE(mpSet->ExistKey(Symbol("Nope")));
    EXPECT_TRUE(Logged("", "Key \"Nope\" not found in property set"));
    EXPECT_TRUE(mpSet->mPropertyFlags & PropertySet::eChangedByScript);
    Run("props.Tag = {}");
    EXPECT_TRUE(Logged("ScriptError", " Property value not a supported type!"));
}

TEST_F(Conversion, InheritedKeysWrittenAsTextBecomeLocal) {
    HandleObjectInfo* parentInfo = mpCache->AddCachedObject<PropertySet>("parent.prop", new PropertySet);
    static_cast<PropertySet*>(parentInfo->mpObject)->SetKeyValue<Vector3>(Symbol("Pos"), Vector3(9, 9, 9));
    mpSet->AddParent(Handle<PropertySet>(parentInfo), false);
    PushProps();
    EXPECT_EQ("9", Run("return props.Pos.x"));
    Run("props.Pos = '1 2 3'");
    EXPECT_TRUE(Vector3(1, 2, 3) == *mpSet->GetKeyValuePtr<Vector3>(Symbol("Pos"), PropertySet::eSearchLocal));
    EXPECT_TRUE(Vector3(9, 9, 9) ==
                *static_cast<PropertySet*>(parentInfo->mpObject)->GetKeyValuePtr<Vector3>(Symbol("Pos"),
                                                                                          PropertySet::eSearchLocal));
}

TEST_F(Conversion, ContainerKeysAreMarkedWhenHandedToScripts) {
    DCArray<int> numbers;
    mpSet->SetKeyValue<DCArray<int>>(Symbol("List"), numbers);
    PushProps();
    Run("list = props.List");
    const PropertySet::KeyInfo* info = mpSet->GetKeyInfo(Symbol("List"), false, false);
    EXPECT_TRUE(info->mFlags & PropertySet::KeyInfo::eContainerHandedToScript);
    lua_getglobal(L, "list");
    EXPECT_EQ(info->mValue.GetValue(),
              dynamic_cast<DCArray<int>*>(ScriptManager::GetScriptObject<ContainerInterface>(L, -1, false)));
}

// ---- Resources

TEST_F(Conversion, ResourcesAreReadByNameOrByTheirRecordsTable) {
    lua_pushstring(L, "actor");
    EXPECT_EQ(mpInfo, ScriptManager::GetResourceHandle<PropertySet>(L, -1, ScriptManager::kTypeExtension)
                          .GetHandleObjectInfo());
    lua_pushstring(L, "actor.prop");
    EXPECT_EQ(mpInfo, ScriptManager::GetResourceHandle(L, -1).GetHandleObjectInfo());
    lua_pushstring(L, "other");
    const Handle<PropertySet> named = ScriptManager::GetResourceHandle<PropertySet>(L, -1, nullptr);
    EXPECT_EQ("other", named.GetObjectName());
    EXPECT_EQ(0, ScriptManager::PushHandle(L, Handle<PropertySet>()));
    const int index = ScriptManager::PushHandle(L, Handle<PropertySet>(mpInfo));
    EXPECT_EQ(mpInfo, ScriptManager::GetResourceHandle<PropertySet>(L, index, nullptr).GetHandleObjectInfo());
    EXPECT_EQ(mpInfo, ScriptManager::GetCachedObjectInterface(L, index).get());
    EXPECT_TRUE(ScriptManager::GetResourceHandle<Counted>(L, index, nullptr).IsEmpty());
    lua_pushnumber(L, 3);
    EXPECT_TRUE(ScriptManager::GetResourceHandle<PropertySet>(L, -1, nullptr).IsEmpty());
    EXPECT_TRUE(Logged("ScriptError", "is not a valid Q5 object! (no table)"));
}

static int luaAskForCounted(lua_State* L) {
    lua_pushboolean(L, ScriptManager::GetScriptObject<Counted>(L, 1, false) == nullptr);
    return 1;
}

TEST_F(Conversion, AWrongResourceTypeIsReportedInsideAThread) {
    lua_register(L, "AskForCounted", luaAskForCounted);
    PushProps();
    Run("ThreadStart(function() refused = AskForCounted(props) end)");
    EXPECT_EQ("true", Run("return tostring(refused)"));
    EXPECT_TRUE(Logged("ScriptError", "test:1: ScriptObject is not of requested type."));
}

// ---- Input events

struct EventAgent {
    String mName = "Rowan";
    const String& GetName() const { return mName; }
};
inline void PtrModifyRefCount(EventAgent*, int) {}

TEST_F(Conversion, InputEventsRunTheirFunctionOrHandlerMethodWithAnEventTable) {
    Run("function OnTap(e) got = e.code..' '..e.type..' '..e.controller..' '..e.x..' '..e.y..' '..e.agentName.."
        "' '..tostring(e.agent ~= nil) end "
        "handler = {} function handler:OnPress(e) pressed = (self == handler) and e.agentName end");
    const int func = ScriptManager::ReferenceFunction("OnTap");
    lua_getglobal(L, "handler");
    const int handler = luaL_ref(L, LUA_GLOBALSINDEX);
    EventAgent agent;
    ScriptManager::PushInputEvent(L, func, 512, 2, 0.5f, 0.25f, Ptr<EventAgent>(&agent), 1);
    EXPECT_EQ("512 2 1 0.5 0.25 Rowan true", Run("return got"));
    String method("OnPress");
    ScriptManager::PushInputEventToHandler(L, 3, 1, 0, 0, Ptr<EventAgent>(), 0, handler, method);
    EXPECT_EQ("", Run("return pressed"));
    EXPECT_EQ(0, lua_gettop(L));
}
