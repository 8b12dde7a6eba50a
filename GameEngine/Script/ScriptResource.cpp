// Resources as script values: read by name or from the table of a handle
// record, pushed as the table of their record. (Agents and scenes as arguments:
// ScriptAPI/ScriptAgentArguments.cpp, beside the types they need.)
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Script/ScriptManager.h"

// Any address that cannot be a real extension text.
static const char sTypeExtensionMarker = 0;
const char* const ScriptManager::kTypeExtension = &sTypeExtensionMarker;

static MetaClassDescription* HandleRecordType() {
    return MetaClassDescription_Typed<HandleObjectInfo>::GetMetaClassDescription();
}

// The handle record a table argument wraps, or null.
static HandleObjectInfo* WrappedRecord(lua_State* L, int index) {
    const Ptr<ScriptObject> obj = ScriptManager::GetScriptObject(L, index, false);
    if (!obj || obj->GetObjectType() != HandleRecordType()) return nullptr;
    return static_cast<HandleObjectInfo*>(obj->GetObject());
}

static String NameArgument(lua_State* L, int index) {
    size_t len = 0;
    const char* text = lua_tolstring(L, index, &len);
    return String(text, len);
}

HandleBase ScriptManager::GetResourceHandle(lua_State* L, int index, const char* ext, MetaClassDescription* type) {
    if (lua_type(L, index) == LUA_TSTRING) {
        String name = NameArgument(L, index);
        if (ext == kTypeExtension) ext = type->mpExt;
        if (ext) name.SetExtention(ext);
        return ObjCacheMgrRetrieveObject(name, type);
    }
    HandleObjectInfo* info = WrappedRecord(L, index);
    return info && info->mpObjectDescription == type ? HandleBase(info) : HandleBase();
}

HandleBase ScriptManager::GetResourceHandle(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) {
        const String name = NameArgument(L, index);
        const String ext = name.Extention();
        MetaClassDescription* type = MetaClassDescription::FindMetaClassDescriptionByExtention(ext.c_str());
        return type ? ObjCacheMgrRetrieveObject(name, type) : HandleBase();
    }
    return HandleBase(WrappedRecord(L, index));
}

Ptr<HandleObjectInfo> ScriptManager::GetCachedObjectInterface(lua_State* L, int index) {
    return GetResourceHandle(L, index).GetHandleObjectInfo();
}

HandleBase ScriptManager::ObjCacheMgrRetrieveObject(const String& name, MetaClassDescription* type) {
    return HandleBase(name, type);
}

int ScriptManager::PushHandleRecord(lua_State* L, HandleObjectInfo* info) {
    if (!info) return 0;
    return RetrieveScriptObject(info, HandleRecordType())->PushTable(L, false);
}

