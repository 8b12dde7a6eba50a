// Script enums: the shared meta operations and the run-time enum types.
#include "Script/ScriptEnum.h"

#include <deque>

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "Script/ScriptServices.h"

// What this file needs of the layers above it.
static ScriptEnum::Services& Above() { return GetScriptServices().mEnum; }

// The run-time types' flags: value type (0x4, 0x8), script enum, on the heap.
static constexpr uint32_t kEnumTypeFlags = MetaFlag_ValueType | MetaFlag_ValueTypeData | MetaFlag_ScriptEnum | MetaFlag_Heap;
// Their member: type resolved, enum-value list, on the heap.
static constexpr uint32_t kEnumMemberFlags = 0x10000480;

static ScriptEnum& Value(void* obj) { return *static_cast<ScriptEnum*>(obj); }

static MetaOpResult Equivalence(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    Meta::Equivalence* info = static_cast<Meta::Equivalence*>(ud);
    info->mbEqual = Value(obj).mCurValue == static_cast<const ScriptEnum*>(info->mpOther)->mCurValue;
    return eMetaOp_Succeed;
}

static MetaOpResult ToString(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    *static_cast<String*>(ud) = Value(obj).mCurValue;
    return eMetaOp_Succeed;
}

static MetaOpResult FromString(void* obj, const MetaClassDescription*, const MetaMemberDescription*, void* ud) {
    Value(obj).mCurValue = *static_cast<const String*>(ud);
    return eMetaOp_Succeed;
}

// Unset: eMetaOp_Fail.
static MetaOpResult CreateAnimMixer(void* p, const MetaClassDescription* d, const MetaMemberDescription* m, void* ud) {
    return Above().mCreateAnimMixer(p, d, m, ud);
}

static MetaOpResult CreateAnimAdditiveMixer(void* p, const MetaClassDescription* d, const MetaMemberDescription* m,
                                            void* ud) {
    return Above().mCreateAnimAdditiveMixer(p, d, m, ud);
}

static void InstallOperations(MetaClassDescription* type) {
    type->InstallSpecializedMetaOperation(eMetaOpCreateAnimMixer, CreateAnimMixer);
    type->InstallSpecializedMetaOperation(eMetaOpCreateAnimAdditiveMixer, CreateAnimAdditiveMixer);
    type->InstallSpecializedMetaOperation(eMetaOpEquivalence, Equivalence);
    type->InstallSpecializedMetaOperation(eMetaOpToString, ToString);
    type->InstallSpecializedMetaOperation(eMetaOpFromString, FromString);
}

// The type is a script enum from its first use on.
void ScriptEnum::InternalGetMetaClassDescription(MetaClassDescription* type) {
    META_MEMBER(type, ScriptEnum, mCurValue);
    type->mFlags |= MetaFlag_ScriptEnum;
    InstallOperations(type);
}

void ScriptEnum::InitializeSpecilizations(MetaClassDescription* type) {
    MetaClassDescription* own = MetaClassDescription_Typed<ScriptEnum>::GetMetaClassDescription();
    own->mFlags |= MetaFlag_ScriptEnum;
    InstallOperations(own);
    if (type && type != own) InstallOperations(type);
}

// The allowed names live as long as the program (the types are never freed).
static const char* KeepName(const String& name) {
    static std::deque<String> sNames;
    return sNames.emplace_back(name).c_str();
}

static void AttachValues(MetaMemberDescription* member, const std::vector<String>& values) {
    MetaEnumDescription** tail = &member->mpEnumDescriptions;
    for (const String& v : values) {
        *tail = new MetaEnumDescription{KeepName(v), 0, nullptr};
        tail = &(*tail)->mpNext;
    }
}

MetaClassDescription* ScriptEnum::CreateScriptEnumType(const String& name, const std::vector<String>& values) {
    const String typeName = "ScriptEnum:" + name;
    if (MetaClassDescription* existing = MetaClassDescription::FindMetaClassDescription(Symbol(typeName)))
        return existing;
    const MetaClassDescription* own = MetaClassDescription_Typed<ScriptEnum>::GetMetaClassDescription();
    MetaClassDescription* type = new MetaClassDescription;
    type->mGlue = own->mGlue;
    type->mClassSize = sizeof(ScriptEnum);
    type->mFlags |= kEnumTypeFlags;
    type->Initialize(typeName.c_str());
    MetaMemberDescription* member = MetaAddMember<String>(type, "mCurValue", 0, kEnumMemberFlags);
    AttachValues(member, values);
    InitializeSpecilizations(type);
    return type;
}
