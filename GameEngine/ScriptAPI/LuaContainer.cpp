// The container functions of the script API (collection
// gLuaCollectionLuaContainer): the engine's arrays and maps that scripts reach
// as property or object values, read and edited through ContainerInterface.
#include "Containers/ContainerInterface.h"
#include "Foundation/Color.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Vector.h"
#include "ObjectModel/HandleObjectInfo.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "ScriptAPI/LuaArguments.h"

template <class T>
static MetaClassDescription* Desc() {
    return MetaClassDescription_Typed<T>::GetMetaClassDescription();
}

static ContainerInterface* ContainerArgument(lua_State* L, int index) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, index, false);
    if (!obj || obj->GetObjectType() != Desc<ContainerInterface>()) return nullptr;
    return static_cast<ContainerInterface*>(obj->GetObject());
}

// The element whose key reads as the text, in element order; -1 when none.
static int KeyIndex(ContainerInterface* c, const String& key) {
    for (int i = 0; i < c->GetNumberOfElements(); ++i)
        if (c->GetElementName(i) == key) return i;
    return -1;
}

// The element an index-or-key argument names; -1 when none.
static int ElementIndex(lua_State* L, ContainerInterface* c, int index) {
    if (lua_type(L, index) == LUA_TSTRING && c->KeyedContainer()) return KeyIndex(c, LuaTextArgument(L, index));
    return ScriptManager::LuaToInt(L, index);
}

static void MarkOwningSet(lua_State* L, int index) {
    const Handle<PropertySet> set = ScriptManager::GetResourceHandle<PropertySet>(L, index, ScriptManager::kTypeExtension);
    if (PropertySet* s = set.GetObject(); s && !(s->mPropertyFlags & PropertySet::eNeverSaved))
        s->mPropertyFlags |= PropertySet::eChangedByScript;
}

static int Done(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// ---- Reading

static int luaContainerGetNumElements(lua_State* L) {
    ContainerInterface* c = ContainerArgument(L, 1);
    lua_settop(L, 0);
    lua_pushnumber(L, c ? c->GetNumberOfElements() : 0);
    return 1;
}

static int luaContainerGetElement(lua_State* L) {
    ContainerInterface* c = ContainerArgument(L, 1);
    const int i = c ? ElementIndex(L, c, 2) : -1;
    void* element = c && i >= 0 && i < c->GetNumberOfElements() ? c->GetElement(i) : nullptr;
    MetaClassDescription* type = c ? c->GetContainerDataClassDescription() : nullptr;
    lua_settop(L, 0);
    ScriptManager::PushObject(L, element, type);
    return 1;
}

static int luaContainerGetElementName(lua_State* L) {
    ContainerInterface* c = ContainerArgument(L, 1);
    const String name = c ? c->GetElementName(ScriptManager::LuaToInt(L, 2)) : String();
    lua_settop(L, 0);
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// ---- Writing

// A Lua value converted for the container's element type; its storage lives
// as long as the converter.
class ElementValue {
public:
    ElementValue(lua_State* L, int index, MetaClassDescription* elementType) : mpL(L), mIndex(index), mpType(elementType) {}

    // The value and its type, or false after the conversion's message.
    bool Convert(const void*& value, MetaClassDescription*& type) {
        const int luaType = lua_type(mpL, mIndex);
        if (lua_isnumber(mpL, mIndex) && (mpType == Desc<int>() || mpType == Desc<float>())) {
            mInt = ScriptManager::LuaToInt(mpL, mIndex);
            mFloat = (float)lua_tonumber(mpL, mIndex);
            value = mpType == Desc<int>() ? (const void*)&mInt : (const void*)&mFloat;
            type = mpType;
        } else if (luaType == LUA_TSTRING) {
            mString = LuaTextArgument(mpL, mIndex);
            value = &mString;
            type = Desc<String>();
        } else if (luaType == LUA_TTABLE && ScriptManager::IsScriptObject(mpL, mIndex)) {
            const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(mpL, mIndex, false);
            if (!obj || !obj->GetObject()) return NotConvertible();
            value = obj->GetObject();
            type = obj->GetObjectType();
            if (type == Desc<HandleObjectInfo>() && (mpType->mFlags & MetaFlag_HandleType)) return HandleFromRecord(value, type);
        } else if (luaType == LUA_TTABLE && mpType == Desc<Vector3>()) {
            ScriptManager::PopVector3(mpL, mIndex, mVector);
            value = &mVector;
            type = mpType;
        } else if (luaType == LUA_TTABLE && mpType == Desc<Color>()) {
            ScriptManager::PopColor(mpL, mIndex, mColor);
            lua_getfield(mpL, mIndex, "a");
            if (lua_isnil(mpL, -1)) mColor.a = 1.0f;
            lua_pop(mpL, 1);
            value = &mColor;
            type = mpType;
        } else {
            return NotConvertible();
        }
        if (type != mpType) {
            ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(mpL) << ": Expected type '"
                                             << mpType->GetToolDescriptionName() << "' but received type '"
                                             << (type ? type->GetToolDescriptionName() : String()) << "'.\n";
            return false;
        }
        return true;
    }

    ~ElementValue() {
        if (mpHandle) mpType->Delete(mpHandle);
    }
    ElementValue(const ElementValue&) = delete;
    ElementValue& operator=(const ElementValue&) = delete;

private:
    bool NotConvertible() const {
        ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(mpL) << ": Can't convert LUA object to type '"
                                         << mpType->GetToolDescriptionName() << "'\n";
        return false;
    }

    // A resource given to an array of handles is stored as a handle of its name.
    bool HandleFromRecord(const void*& value, MetaClassDescription*& type) {
        const auto* info = static_cast<const HandleObjectInfo*>(value);
        mpHandle = mpType->New();
        if (!mpHandle || !PerformMeta_FromString(mpHandle, mpType, info->GetObjectName())) return NotConvertible();
        value = mpHandle;
        type = mpType;
        return true;
    }

    lua_State*            mpL;
    int                   mIndex;
    MetaClassDescription* mpType;
    int                   mInt = 0;
    float                 mFloat = 0.0f;
    String                mString;
    Vector3               mVector;
    Color                 mColor;
    void*                 mpHandle = nullptr;
};

static bool InRange(lua_State* L, ContainerInterface* c, int i) {
    if (i >= 0 && i < c->GetNumberOfElements()) return true;
    ConsoleMessage(0, "ScriptError") << ScriptManager::GetCurrentLine(L) << ": Index " << i << " is out of range!\n";
    return false;
}

static int luaContainerClear(lua_State* L) {
    if (ContainerInterface* c = ContainerArgument(L, 1))
        while (c->GetNumberOfElements() > 0) c->RemoveElement(0);
    return Done(L);
}

static int luaContainerInsertElement(lua_State* L) {
    ContainerInterface* c = ContainerArgument(L, 1);
    if (!c) return Done(L);
    const bool keyed = lua_gettop(L) >= 3;
    const String key = keyed ? LuaTextArgument(L, 3) : String();
    ElementValue converter(L, 2, c->GetContainerDataClassDescription());
    const void* value = nullptr;
    MetaClassDescription* type = nullptr;
    if (converter.Convert(value, type)) c->AddElement(c->GetNumberOfElements(), keyed ? &key : nullptr, value, type);
    return Done(L);
}

static int luaContainerSetElement(lua_State* L) {
    if (lua_gettop(L) >= 4) MarkOwningSet(L, 4);
    ContainerInterface* c = ContainerArgument(L, 1);
    if (!c) return Done(L);
    ElementValue converter(L, 3, c->GetContainerDataClassDescription());
    const void* value = nullptr;
    MetaClassDescription* type = nullptr;
    if (!converter.Convert(value, type)) return Done(L);
    if (lua_type(L, 2) == LUA_TSTRING && c->KeyedContainer()) {
        const String key = LuaTextArgument(L, 2);
        c->AddElement(c->GetNumberOfElements(), &key, value, type);
    } else if (const int i = ScriptManager::LuaToInt(L, 2); InRange(L, c, i)) {
        const String key = c->GetElementName(i);
        c->SetElement(i, c->KeyedContainer() ? &key : nullptr, value, type);
    }
    return Done(L);
}

static int luaContainerRemoveElement(lua_State* L) {
    if (lua_gettop(L) >= 3) MarkOwningSet(L, 3);
    ContainerInterface* c = ContainerArgument(L, 1);
    const int i = c ? ElementIndex(L, c, 2) : -1;
    if (c && i >= 0 && i < c->GetNumberOfElements()) c->RemoveElement(i);
    return Done(L);
}

static LuaFunctionRegObject sContainerFunctions[] = {
    {gLuaCollectionLuaContainer, luaContainerGetNumElements, "ContainerGetNumElements"},
    {gLuaCollectionLuaContainer, luaContainerGetElement, "ContainerGetElement"},
    {gLuaCollectionLuaContainer, luaContainerGetElementName, "ContainerGetElementName"},
    {gLuaCollectionLuaContainer, luaContainerClear, "ContainerClear"},
    {gLuaCollectionLuaContainer, luaContainerInsertElement, "ContainerInsertElement"},
    {gLuaCollectionLuaContainer, luaContainerRemoveElement, "ContainerRemoveElement"},
    {gLuaCollectionLuaContainer, luaContainerSetElement, "ContainerSetElement"},
};

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| ContainerGetNumElements | container | number | no | The number of elements of a container.
//| ContainerGetElement | container, index or key | the element, or nil | no | An element of a container by index or key.
//| ContainerGetElementName | container, index | string | no | The key or name of a container's element.
//| ContainerClear | container | nothing | no | Removes every element of a container.
//| ContainerInsertElement | container, value, optional key | nothing | no | Appends an element to a container.
//| ContainerRemoveElement | container, index or key, optional owning property set | nothing | no | Removes an element of a container.
//| ContainerSetElement | container, index or key, value, optional owning property set | nothing | no | Sets an element of a container.
