// The input-mapper functions of the script API (collection
// gLuaCollectionLuaInput): mappers switched on and off, their mappings edited,
// Lua handler tables attached, events injected, input-code names and key
// states asked for. Joystick and vibration switches do nothing here.
#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "Game/GameWindow.h"
#include "Game/InputCodes.h"
#include "Game/InputMapper.h"
#include "Game/Platform.h"
#include "Scene/Agent.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "lauxlib.h"
#include "ScriptAPI/LuaFixedAnswers.h"

static InputMapper* MapperArgument(lua_State* L, int index) {
    return ScriptManager::GetResourceHandle<InputMapper>(L, index, "imap").GetObject();
}

static int Int(lua_State* L, int index) { return ScriptManager::LuaToInt(L, index); }

static String Text(lua_State* L, int index) {
    const char* text = ScriptManager::LuaToString(L, index);
    return text ? String(text) : String();
}

static int Done(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

static int luaInputMapperActivate(lua_State* L) {
    InputMapper* m = MapperArgument(L, 1);
    const bool on = lua_gettop(L) >= 2 ? lua_toboolean(L, 2) != 0 : true;
    if (m) m->SetActive(on);
    return Done(L);
}

static int luaInputMapperDeactivate(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1)) m->SetActive(false);
    return Done(L);
}

// Mappers waiting to join the active list are active too.
static int luaInputMapperDeactivateAll(lua_State* L) {
    for (auto* list : {&InputMapper::smActiveInputMapperList, &InputMapper::smPendingInputMapperList})
        while (InputMapper* m = list->head()) m->SetActive(false);
    return lua_gettop(L);
}

static int luaInputMapperIsActive(lua_State* L) {
    InputMapper* m = MapperArgument(L, 1);
    lua_settop(L, 0);
    lua_pushboolean(L, m && m->IsActive());
    return 1;
}

static int luaInputMapperGetActiveMapperNames(lua_State* L) {
    lua_settop(L, 0);
    lua_newtable(L);
    int i = 0;
    for (auto* list : {&InputMapper::smActiveInputMapperList, &InputMapper::smPendingInputMapperList})
        for (InputMapper* m : *list) {
            lua_pushlstring(L, m->GetName().data(), m->GetName().size());
            lua_rawseti(L, -2, ++i);
        }
    return 1;
}

static int luaInputMapperAddEvent(lua_State* L) {
    const int n = lua_gettop(L);
    InputMapper* m = MapperArgument(L, 1);
    int code = 0, type = 0, controller = -1;
    String function;
    if (n >= 2 && n <= 5) {
        code = Int(L, 2);
        if (n >= 3) type = Int(L, 3);
        if (n >= 4) function = Text(L, 4);
        if (n == 5) controller = Int(L, 5);
    }
    if (m) m->AddEvent(code, (InputMapper::EventType)type, function, controller);
    return Done(L);
}

static int luaInputMapperDeleteEvent(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1)) m->DeleteEvent(Int(L, 2));
    return Done(L);
}

static int luaInputMapperClear(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1))
        while (m->GetMappedEvents().GetSize() > 0) m->DeleteEvent(0);
    return Done(L);
}

static int luaInputMapperSetInput(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1)) m->SetInputCode(Int(L, 2), Int(L, 3));
    return Done(L);
}

static int luaInputMapperSetEvent(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1)) m->SetEvent(Int(L, 2), (InputMapper::EventType)Int(L, 3));
    return Done(L);
}

static int luaInputMapperSetCallback(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1)) m->SetCallback(Int(L, 2), Text(L, 3));
    return Done(L);
}

static int luaInputMapperSetControllerOverride(lua_State* L) {
    if (InputMapper* m = MapperArgument(L, 1)) {
        const int controller = Int(L, 3);
        m->SetControllerOverride(Int(L, 2), controller < 0 ? -1 : controller);
    }
    return Done(L);
}

// Handler references live where the event delivery reads them: the globals table.
static int luaInputMapperAddHandler(lua_State* L) {
    InputMapper* m = MapperArgument(L, 1);
    lua_settop(L, 2);
    const int ref = luaL_ref(L, LUA_GLOBALSINDEX);   // nil gives no reference
    if (ref != LUA_REFNIL && ref != LUA_NOREF && m) {
        m->AddHandlingTableRef(ref);
    } else {
        if (ref != LUA_REFNIL && ref != LUA_NOREF) luaL_unref(L, LUA_GLOBALSINDEX, ref);
        ConsoleMessage(0, "ScriptError") << "Invalid table or input mapper\n";
    }
    return Done(L);
}

static int luaInputMapperRemoveHandler(lua_State* L) {
    InputMapper* m = MapperArgument(L, 1);
    if (m) {
        int found = LUA_NOREF;
        for (int ref : m->GetHandlingTables()) {
            lua_rawgeti(L, LUA_GLOBALSINDEX, ref);
            const bool same = lua_rawequal(L, -1, 2) != 0;
            lua_pop(L, 1);
            if (same) {
                found = ref;
                break;
            }
        }
        if (found != LUA_NOREF) {
            m->RemoveHandlingTableRef(found);
            luaL_unref(L, LUA_GLOBALSINDEX, found);
        }
    }
    return Done(L);
}

static int luaInputMapperQueueEvent(lua_State* L) {
    const int code = Int(L, 1), type = Int(L, 2);
    const Ptr<Agent> agent = lua_gettop(L) >= 3 ? ScriptManager::GetAgentObject(L, 3) : Ptr<Agent>();
    lua_settop(L, 0);
    if (code < 1 || code > 0x402) return 0;
    const Vector2 cursor = GameWindow::GetCursorPosRelative();
    InputMapper::QueueEvent(code, (InputMapper::EventType)type, cursor.x, cursor.y, agent, -1, nullptr);
    return 0;
}

static int luaInputGetInputCodeName(lua_State* L) {
    const String name = GetInputCodeName(Int(L, 1));
    lua_settop(L, 0);
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

static int luaInputPCIsVKeyPressed(lua_State* L) {
    const int code = WinVKeyToInputCode(Int(L, 1));
    lua_settop(L, 0);
    lua_pushboolean(L, Platform::smInstance && Platform::smInstance->IsKeyPressed(code));
    return 1;
}

static int luaInputSetVibration(lua_State* L) {
    const int n = lua_gettop(L);
    (void)lua_tonumber(L, 1);
    if (n >= 2) (void)lua_toboolean(L, 2);
    if (n >= 3) (void)lua_tonumber(L, 3);
    return Done(L);
}

static int luaInputEnableNunchuk(lua_State* L) {
    (void)lua_toboolean(L, 1);
    return Done(L);
}

static constexpr lua_CFunction False = LuaFixedAnswer::False;

static LuaFunctionRegObject sInputFunctions[] = {
    {gLuaCollectionLuaInput, luaInputMapperActivate, "InputMapperActivate"},
    {gLuaCollectionLuaInput, luaInputMapperDeactivate, "InputMapperDeactivate"},
    {gLuaCollectionLuaInput, luaInputMapperDeactivateAll, "InputMapperDeactivateAll"},
    {gLuaCollectionLuaInput, luaInputMapperIsActive, "InputMapperIsActive"},
    {gLuaCollectionLuaInput, luaInputMapperGetActiveMapperNames, "InputMapperGetActiveMapperNames"},
    {gLuaCollectionLuaInput, luaInputMapperAddEvent, "InputMapperAddEvent"},
    {gLuaCollectionLuaInput, luaInputMapperDeleteEvent, "InputMapperDeleteEvent"},
    {gLuaCollectionLuaInput, luaInputMapperClear, "InputMapperClear"},
    {gLuaCollectionLuaInput, luaInputMapperSetInput, "InputMapperSetInput"},
    {gLuaCollectionLuaInput, luaInputMapperSetEvent, "InputMapperSetEvent"},
    {gLuaCollectionLuaInput, luaInputMapperSetCallback, "InputMapperSetCallback"},
    {gLuaCollectionLuaInput, luaInputMapperSetControllerOverride, "InputMapperSetControllerOverride"},
    {gLuaCollectionLuaInput, luaInputMapperAddHandler, "InputMapperAddHandler"},
    {gLuaCollectionLuaInput, luaInputMapperRemoveHandler, "InputMapperRemoveHandler"},
    {gLuaCollectionLuaInput, luaInputMapperQueueEvent, "InputMapperQueueEvent"},
    {gLuaCollectionLuaInput, luaInputGetInputCodeName, "InputGetInputCodeName"},
    {gLuaCollectionLuaInput, luaInputPCIsVKeyPressed, "InputPCIsVKeyPressed"},
    {gLuaCollectionLuaInput, luaInputSetVibration, "InputSetVibration"},
    {gLuaCollectionLuaInput, luaInputEnableNunchuk, "InputEnableNunchuk"},
    {gLuaCollectionLuaInput, False, "InputPCMouseButtonsAreSwapped"},
    {gLuaCollectionLuaInput, False, "IsJoystickXbox"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| InputMapperActivate | mapper, optional bool (default true) | none | no | Turns an input mapper on or off.
//| InputMapperDeactivate | mapper | none | no | Turns an input mapper off.
//| InputMapperDeactivateAll | none | none | no | Turns every active input mapper off.
//| InputMapperIsActive | mapper | boolean | no | Tells whether an input mapper is on.
//| InputMapperGetActiveMapperNames | none | table | no | The names of the active input mappers.
//| InputMapperAddEvent | mapper (1), input code (2), event type (3), function name (4), controller override (5) | none | no | Adds a mapping of an input to a script function.
//| InputMapperDeleteEvent | mapper, index | none | no | Removes one mapping of an input mapper.
//| InputMapperClear | mapper | none | no | Removes every mapping of an input mapper.
//| InputMapperSetInput | mapper, index, input code | none | no | Changes the input of one mapping.
//| InputMapperSetEvent | mapper, index, event type | none | no | Changes the event kind of one mapping.
//| InputMapperSetCallback | mapper, index, function name | none | no | Changes the script function of one mapping.
//| InputMapperSetControllerOverride | mapper, index, controller | none | no | Ties one mapping to a single controller.
//| InputMapperAddHandler | mapper, table | none | no | Adds a handler value to an input mapper.
//| InputMapperRemoveHandler | mapper, table | none | no | Removes a handler value from an input mapper.
//| InputMapperQueueEvent | input code (1), event type (2), optional agent (3) | none | no | Queues an input event as if it had happened.
//| InputGetInputCodeName | input code | string | no | The display name of an input code.
//| InputPCIsVKeyPressed | desktop virtual-key code | boolean | no | Tells whether a keyboard key is held down.
//| InputSetVibration | a number; a bool when given; a number when a third is given | none; no effect | no | Controller vibration (no effect on this platform).
//| InputEnableNunchuk | a bool | none; no effect | no | Nunchuk input (no effect on this platform).
//| InputPCMouseButtonsAreSwapped | none | false | no | Tells whether the mouse buttons are swapped.
//| IsJoystickXbox | none | false | no | Tells whether the joystick is a console pad.
