// Type descriptions: initialisation, the registry, life-cycle dispatch and
// the member and operation lists.
#include "ObjectModel/MetaClassDescription.h"

#include <cxxabi.h>

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <typeindex>
#include <unordered_map>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/SerializedVersionInfo.h"

namespace {
struct Registry {
    std::recursive_mutex buildLock;
    std::mutex lock;
    MetaClassDescription* first = nullptr;
    MetaClassDescription* last = nullptr;
    std::unordered_map<uint64_t, MetaClassDescription*> byHash;
    std::unordered_map<std::type_index, String> names;
    std::atomic<int> generation{0};
};
Registry& GetRegistry() {
    static Registry* r = new Registry();  // outlives static teardown of the typed descriptions
    return *r;
}

bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

std::recursive_mutex& MetaClassDescriptionBuildLock() { return GetRegistry().buildLock; }

String MetaNormaliseTypeName(const String& name) {
    String out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != ' ') {
            out += name[i];
            continue;
        }
        size_t next = name.find_first_not_of(' ', i);
        if (next != String::npos && !out.empty() && IsIdentChar(out.back()) && IsIdentChar(name[next]))
            out += ' ';
        i = (next == String::npos ? name.size() : next) - 1;
    }
    return out;
}

String MetaNormalisedTypeName(const std::type_info& info) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    String name = status == 0 && demangled ? String(demangled) : String(info.name());
    std::free(demangled);
    return MetaNormaliseTypeName(name);
}

// --- MetaMemberDescription

MetaMemberDescription::~MetaMemberDescription() {
    while (MetaEnumDescription* e = mpEnumDescriptions) {
        mpEnumDescriptions = e->mpNext;
        delete e;
    }
}

MetaMemberDescription& MetaMemberDescription::AddEnumValue(const char* name, int value, uint32_t flags) {
    MetaEnumDescription** tail = &mpEnumDescriptions;
    while (*tail) tail = &(*tail)->mpNext;
    *tail = new MetaEnumDescription{name, value, nullptr, flags};
    mFlags |= MetaMemberFlag_EnumIntType;
    return *this;
}

// --- Initialisation and the registry

void MetaClassDescription::RegisterTypeName(const std::type_info& info, const String& name) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.names[std::type_index(info)] = name;
}

void MetaClassDescription::Initialize(const std::type_info& info) {
    if (IsInitialized()) return;
    String name;
    {
        Registry& r = GetRegistry();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.names.find(std::type_index(info));
        if (it != r.names.end()) name = it->second;
    }
    Initialize((name.empty() ? MetaNormalisedTypeName(info) : name).c_str());
}

void MetaClassDescription::Initialize(const char* typeName) {
    if (IsInitialized()) return;
    mTypeNameStorage = typeName ? typeName : "";
    mpTypeInfoName = mTypeNameStorage.c_str();
    mHash = Symbol(mTypeNameStorage).GetCRC();
    mFlags |= MetaFlag_Initialized;
    Link();
}

void MetaClassDescription::Link() {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    mpNextMetaClassDescription = nullptr;
    if (r.last) r.last->mpNextMetaClassDescription = this;
    else r.first = this;
    r.last = this;
    auto [it, inserted] = r.byHash.emplace(mHash, this);
    if (!inserted && it->second != this)
        ConsoleMessage(0) << "MetaClassDescription::Initialize: type name \"" << mpTypeInfoName
                          << "\" is registered twice; the first stays\n";
}

MetaClassDescription* MetaClassDescription::FindMetaClassDescription(const Symbol& typeSymbol) {
    return FindMetaClassDescription((unsigned long long)typeSymbol.GetCRC());
}

MetaClassDescription* MetaClassDescription::FindMetaClassDescription(unsigned long long hash) {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byHash.find(hash);
    return it == r.byHash.end() ? nullptr : it->second;
}

MetaClassDescription* MetaClassDescription::FindMetaClassDescriptionByExtention(const char* ext) {
    if (!ext || !*ext) return nullptr;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    for (MetaClassDescription* d = r.first; d; d = d->mpNextMetaClassDescription) {
        if (d->mpExt && strcasecmp(d->mpExt, ext) == 0) return d;
        for (const char* const* a = d->mpExtAliases; a && *a; ++a)
            if (strcasecmp(*a, ext) == 0) return d;
    }
    return nullptr;
}

MetaClassDescription* MetaClassDescription::GetFirstMetaClassDescription() {
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.first;
}

int MetaClassDescription::GetGeneration() { return GetRegistry().generation.load(std::memory_order_acquire); }

void MetaClassDescription::FreeOwned() {
    while (MetaMemberDescription* m = mpFirstMember) {
        mpFirstMember = m->mpNextMember;
        delete m;
    }
    for (MetaOperationDescription* op : mOwnedOperations) delete op;
    mOwnedOperations.clear();
    delete mpCompiledVersionSerializedVersionInfo;
    mpCompiledVersionSerializedVersionInfo = nullptr;
    mpFirstOperation = nullptr;
}

void MetaClassDescription::Shutdown() {
    Registry& r = GetRegistry();
    std::lock_guard<std::recursive_mutex> build(r.buildLock);
    MetaClassDescription* d;
    {
        std::lock_guard<std::mutex> g(r.lock);
        d = r.first;
        r.first = r.last = nullptr;
        r.byHash.clear();
        r.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    while (d) {
        MetaClassDescription* next = d->mpNextMetaClassDescription;
        d->FreeOwned();
        if (d->mFlags & MetaFlag_Heap) {
            delete d;
        } else {
            d->mpExt = nullptr;
            d->mpExtAliases = nullptr;
            d->mpTypeInfoName = nullptr;
            d->mHash = 0;
            d->mFlags = 0;
            d->mClassSize = 0;
            d->mpNextMetaClassDescription = nullptr;
            d->mGlue = Glue();
            d->mTypeNameStorage.clear();
        }
        d = next;
    }
}

// --- Objects

void* MetaClassDescription::New() const { return mGlue.New ? mGlue.New() : nullptr; }

void MetaClassDescription::Delete(void* pObj) const {
    if (pObj && mGlue.Delete) mGlue.Delete(pObj);
}

void MetaClassDescription::Construct(void* pObj) const {
    if (mGlue.Construct) mGlue.Construct(pObj);
}

void MetaClassDescription::CopyConstruct(void* pDst, const void* pSrc) const {
    if (mGlue.CopyConstruct) mGlue.CopyConstruct(pDst, pSrc);
}

void MetaClassDescription::Destroy(void* pObj) const {
    if (mGlue.Destroy) mGlue.Destroy(pObj);
}

void* MetaClassDescription::CastToBase(const void* pObj, const MetaClassDescription* pBaseDesc) const {
    if (!pObj || !pBaseDesc) return nullptr;
    if (pBaseDesc == this) return const_cast<void*>(pObj);
    for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) {
        if (!(m->mFlags & MetaMemberFlag_BaseClass)) continue;
        const char* base = static_cast<const char*>(pObj) + m->mOffset;
        if (void* found = m->GetMemberClassDescription()->CastToBase(base, pBaseDesc)) return found;
    }
    return nullptr;
}

void MetaClassDescription::CastToConcreteObject(void** ppObj, const MetaClassDescription** ppDesc) const {
    *ppDesc = this;
    if (mGlue.CastToConcreteObject) mGlue.CastToConcreteObject(ppObj, ppDesc);
}

// --- Members and operations

MetaMemberDescription* MetaClassDescription::GetMemberDescription(const String& name) const {
    for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember)
        if (m->mName == name) return m;
    return nullptr;
}

int MetaClassDescription::GetNumMembers() const {
    int n = 0;
    for (MetaMemberDescription* m = mpFirstMember; m; m = m->mpNextMember) ++n;
    return n;
}

MetaMemberDescription* MetaClassDescription::AddMember(const String& name, int64_t offset, uint32_t flags,
                                                       MetaClassDescription* (*getMemberTypeDesc)()) {
    assert(getMemberTypeDesc);
    MetaMemberDescription* m = new MetaMemberDescription();
    m->mName = name;
    m->mOffset = offset;
    m->mFlags = flags;
    m->mpHostClass = this;
    m->mpGetMemberTypeDesc = getMemberTypeDesc;
    MetaMemberDescription** tail = &mpFirstMember;
    while (*tail) tail = &(*tail)->mpNextMember;
    *tail = m;
    return m;
}

MetaOperation MetaClassDescription::GetOperationSpecialization(int id) const {
    for (MetaOperationDescription* op = mpFirstOperation; op; op = op->mpNext)
        if (op->id == id) return op->mpOpFn;
    return nullptr;
}

void MetaClassDescription::InstallSpecializedMetaOperation(MetaOperationDescription* pOp) const {
    assert(pOp);
    for (MetaOperationDescription* op = mpFirstOperation; op; op = op->mpNext)
        if (op == pOp || op->id == pOp->id) return;
    MetaClassDescription* self = const_cast<MetaClassDescription*>(this);
    pOp->mpNext = nullptr;
    MetaOperationDescription** tail = &self->mpFirstOperation;
    while (*tail) tail = &(*tail)->mpNext;
    *tail = pOp;
}

void MetaClassDescription::InstallSpecializedMetaOperation(int id, MetaOperation fn) const {
    if (GetOperationSpecialization(id)) return;
    MetaOperationDescription* op = new MetaOperationDescription{id, fn, nullptr};
    mOwnedOperations.push_back(op);
    InstallSpecializedMetaOperation(op);
}
