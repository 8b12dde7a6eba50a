// The default meta operations: the generic serialize walk (with reading of
// older stored layouts by member name), member-wise state, equality,
// collection and id generation, and the once-per-type reports of missing
// comparison and arithmetic.
#include "ObjectModel/MetaOperations.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"

// One member in its block (unless unblocked) through its type's Serialize.
static bool SerializeMember(MetaStream* stream, void* pObj, const MetaMemberDescription* m, bool blocked) {
    const MetaClassDescription* type = m->GetMemberClassDescription();
    if (blocked) stream->BeginBlock();
    bool ok = PerformMetaSerialize(stream, static_cast<char*>(pObj) + m->mOffset, type, m);
    if (blocked) ok = stream->EndBlock(type) && ok;
    return ok;
}

static bool IsBlocked(const MetaStream* stream, uint32_t streamedFlags) {
    return stream->HasBlocking() && !(streamedFlags & MetaMemberFlag_NoBlock);
}

// Walks the compiled member list: writing, or reading a stream whose layout matches.
static bool SerializeCompiledMembers(MetaStream* stream, void* pObj, const MetaClassDescription* pDesc) {
    bool ok = true;
    for (const MetaMemberDescription* m = pDesc->mpFirstMember; m; m = m->mpNextMember) {
        const uint32_t flags = SerializedVersionInfo::GetStreamedMemberFlags(m);
        if (flags & MetaMemberFlag_NotSerialized) continue;
        ok = SerializeMember(stream, pObj, m, IsBlocked(stream, flags)) && ok;
    }
    return ok;
}

// The name of a stored member's type: the registered name, else its symbol.
static String StoredTypeName(uint64_t typeCrc) {
    if (const MetaClassDescription* type = MetaClassDescription::FindMetaClassDescription(typeCrc))
        return type->GetToolDescriptionName();
    return String::Format("0x%016llx", (unsigned long long)typeCrc);
}

// Reads and discards one stored member the current layout does not take.
static bool SkipStoredMember(MetaStream* stream, const SerializedVersionInfo::MemberDesc& stored, bool blocked,
                             const MetaClassDescription* pHost) {
    if (blocked) {
        stream->BeginBlock();
        stream->SkipToEndOfCurrentBlock();
        return stream->EndBlock();
    }
    const MetaClassDescription* type = MetaClassDescription::FindMetaClassDescription(stored.mTypeSymbolCrc);
    if (!type || !type->mGlue.Construct || !type->mClassSize) {
        stream->SetErrorBits(MetaStream::eMetaStreamError_UnknownType);
        ConsoleMessage(0) << "Meta::MetaOperation_Serialize: \"" << stream->GetName()
                          << "\": cannot skip the stored member \"" << stored.mName << "\" of \""
                          << pHost->GetToolDescriptionName() << "\": its type is unknown\n";
        return false;
    }
    const std::align_val_t align{alignof(std::max_align_t)};
    void* temp = ::operator new(type->mClassSize, align);
    type->Construct(temp);
    const bool ok = PerformMetaSerialize(stream, temp, type);
    type->Destroy(temp);
    ::operator delete(temp, align);
    return ok;
}

// Types whose stream forms are the same bytes, so a member stored as one is
// read losslessly as another: integers of one width and signedness, Flags and
// the 32-bit unsigned words, a handle and the resource name it is stored as.
// 0: no such family.
static int StreamFamily(uint64_t typeCrc) {
    struct Entry { uint64_t crc; int family; };
    static const std::vector<Entry> sFamilies = [] {
        const std::pair<const char*, int> names[] = {
            {"unsigned int", 1}, {"unsigned long", 1}, {"Flags", 1}, {"int", 2}, {"long", 2}, {"String", 3},
        };
        std::vector<Entry> out;
        for (const auto& [name, family] : names) out.push_back({Symbol(name).GetCRC(), family});
        return out;
    }();
    for (const Entry& e : sFamilies)
        if (e.crc == typeCrc) return e.family;
    const MetaClassDescription* type = MetaClassDescription::FindMetaClassDescription(typeCrc);
    return type && (type->mFlags & MetaFlag_HandleType) ? 3 : 0;
}

static bool ReadsLosslessly(uint64_t storedCrc, const MetaClassDescription* registered) {
    if (storedCrc == registered->mHash) return true;
    const int family = StreamFamily(storedCrc);
    return family && family == StreamFamily(registered->mHash);
}

// Reads a stored layout by member name. A member stored under its own type,
// or one whose bytes read the same (above), is read; any other stored member
// is skipped and reported, as are current members the file lacks (they keep
// their defaults). Each difference is reported once per file.
static bool SerializeStoredMembers(MetaStream* stream, void* pObj, const MetaClassDescription* pDesc,
                                   const SerializedVersionInfo* stored) {
    const String host = pDesc->GetToolDescriptionName();
    auto report = [&](const String& member, const String& text) {
        if (stream->FirstReport(host + "::" + member))
            ConsoleMessage(0) << "Meta::MetaOperation_Serialize: \"" << stream->GetName() << "\": " << text << "\n";
    };
    bool ok = true;
    for (const SerializedVersionInfo::MemberDesc& sm : stored->mMembers) {
        if (sm.mFlags & MetaMemberFlag_NotSerialized) continue;
        if (!stream->CountReadItems()) return false;
        const bool blocked = IsBlocked(stream, sm.mFlags);
        const MetaMemberDescription* m = pDesc->GetMemberDescription(sm.mName);
        if (m && (SerializedVersionInfo::GetStreamedMemberFlags(m) & MetaMemberFlag_NotSerialized)) m = nullptr;
        if (m && ReadsLosslessly(sm.mTypeSymbolCrc, m->GetMemberClassDescription())) {
            ok = SerializeMember(stream, pObj, m, blocked) && ok;
            continue;
        }
        const String storedType = StoredTypeName(sm.mTypeSymbolCrc);
        if (m)
            report(sm.mName, "the member \"" + sm.mName + "\" of \"" + host + "\" is stored as \"" + storedType +
                                 "\", not as \"" + m->GetMemberClassDescription()->GetToolDescriptionName() +
                                 "\": it keeps its default");
        else
            report(sm.mName, "the stored member \"" + sm.mName + "\" (\"" + storedType + "\") is not a member of \"" +
                                 host + "\": it is skipped");
        ok = SkipStoredMember(stream, sm, blocked, pDesc) && ok;
    }
    for (const MetaMemberDescription* m = pDesc->mpFirstMember; m; m = m->mpNextMember) {
        if (SerializedVersionInfo::GetStreamedMemberFlags(m) & MetaMemberFlag_NotSerialized) continue;
        const bool present = std::any_of(stored->mMembers.begin(), stored->mMembers.end(),
                                         [&](const SerializedVersionInfo::MemberDesc& sm) {
                                             return sm.mName == m->mName && !(sm.mFlags & MetaMemberFlag_NotSerialized);
                                         });
        if (!present)
            report(m->mName, "the member \"" + m->mName + "\" of \"" + host + "\" is not stored: it keeps its default");
    }
    return ok;
}

namespace Meta {

MetaOpResult MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                     void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    if (!stream || (pDesc->mFlags & MetaFlag_NotSerialized)) return eMetaOp_Succeed;
    // Neither members nor its own Serialize: writing nothing would lose the value.
    if (!pDesc->mpFirstMember) {
        ConsoleMessage(0) << "Meta::MetaOperation_Serialize: \"" << pDesc->GetToolDescriptionName()
                          << "\" has no stream form; it cannot be " << (stream->IsWrite() ? "written" : "read")
                          << " in \"" << stream->GetName() << "\"\n";
        if (stream->IsRead()) stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return eMetaOp_Fail;
    }
    MetaClassDescription* desc = const_cast<MetaClassDescription*>(pDesc);
    if (stream->IsWrite()) {
        stream->AddVersionInfo(desc);
        return SerializeCompiledMembers(stream, pObj, pDesc) ? eMetaOp_Succeed : eMetaOp_Fail;
    }
    const SerializedVersionInfo* stored = stream->GetStreamVersion(pDesc);
    if (!stored) {
        if (!stream->GetErrorBits())
            ConsoleMessage(0) << "Meta::MetaOperation_Serialize: \"" << stream->GetName()
                              << "\" has no version information for \"" << pDesc->GetToolDescriptionName() << "\"\n";
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return eMetaOp_Fail;
    }
    const bool ok = stored->mVersionCrc == SerializedVersionInfo::RetrieveCompiledVersionInfo(desc)->mVersionCrc
                        ? SerializeCompiledMembers(stream, pObj, pDesc)
                        : SerializeStoredMembers(stream, pObj, pDesc, stored);
    return ok ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult MetaOperation_ObjectState(void* pObj, const MetaClassDescription* pDesc,
                                       const MetaMemberDescription* pContext, void* pUserData) {
    return PerformMetaOperationOnMembers(pObj, pDesc, pContext, eMetaOpObjectState, MetaOperation_ObjectState,
                                         pUserData);
}

MetaOpResult MetaOperation_Equivalence(void* pObj, const MetaClassDescription* pDesc,
                                       const MetaMemberDescription*, void* pUserData) {
    Equivalence* eq = static_cast<Equivalence*>(pUserData);
    if (!pDesc->mpFirstMember) {
        eq->mbEqual = std::memcmp(pObj, eq->mpOther, pDesc->mClassSize) == 0;
        return eMetaOp_Succeed;
    }
    eq->mbEqual = true;
    for (const MetaMemberDescription* m = pDesc->mpFirstMember; m && eq->mbEqual; m = m->mpNextMember) {
        // Members a stream never holds (pointers among them) take no part.
        if (SerializedVersionInfo::GetStreamedMemberFlags(m) & MetaMemberFlag_NotSerialized) continue;
        const char* a = static_cast<const char*>(pObj) + m->mOffset;
        const char* b = static_cast<const char*>(eq->mpOther) + m->mOffset;
        eq->mbEqual = PerformMeta_Equivalence(m->GetMemberClassDescription(), a, b);
    }
    return eMetaOp_Succeed;
}

MetaOpResult MetaOperation_CollectTyped(void* pObj, const MetaClassDescription* pDesc,
                                        const MetaMemberDescription*, void* pUserData) {
    CollectTypedInfo* info = static_cast<CollectTypedInfo*>(pUserData);
    for (const MetaMemberDescription* m = pDesc->mpFirstMember; m; m = m->mpNextMember) {
        if (m->mFlags & MetaMemberFlag_NotSerialized) continue;
        void* member = static_cast<char*>(pObj) + m->mOffset;
        const MetaClassDescription* type = m->GetMemberClassDescription();
        if (type == info->mpTypeToCollect) {
            info->mCollected.push_back(member);
            if (!(info->mFlags & CollectTypedInfo::eFollowChildren)) continue;
        }
        PerformMetaOperation(member, type, m, eMetaOpCollectTyped, MetaOperation_CollectTyped, pUserData);
    }
    return eMetaOp_Succeed;
}

MetaOpResult MetaOperation_GenerateID(void* pObj, const MetaClassDescription* pDesc,
                                      const MetaMemberDescription* pContext, void* pUserData) {
    PerformMetaOperationOnMembers(pObj, pDesc, pContext, eMetaOpGenerateID, MetaOperation_GenerateID, pUserData);
    return eMetaOp_Succeed;
}

MetaOpResult MetaOperation_AddToChoreInst(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult MetaOperation_AddToChore(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

MetaOpResult MetaOperation_ConvertFrom(void* pObj, const MetaClassDescription* pDesc,
                                       const MetaMemberDescription*, void* pUserData) {
    const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
    if (!info->mpFromObject || !info->mpFromObjDescription) return eMetaOp_Fail;
    if (info->mpFromObjDescription == pDesc) {
        if (pObj == info->mpFromObject) return eMetaOp_Succeed;
        pDesc->Destroy(pObj);
        pDesc->CopyConstruct(pObj, info->mpFromObject);
        return eMetaOp_Succeed;
    }
    String text;
    if (!PerformMeta_ToString(info->mpFromObject, info->mpFromObjDescription, text)) return eMetaOp_Fail;
    return PerformMeta_FromString(pObj, pDesc, text) ? eMetaOp_Succeed : eMetaOp_Fail;
}

// True the first time a type name is reported under the given operation.
static bool FirstReport(const char* operation, const MetaClassDescription* pDesc) {
    static std::mutex sLock;
    static std::set<std::pair<std::string, std::string>> sReported;
    std::lock_guard<std::mutex> g(sLock);
    return sReported.emplace(operation, pDesc->GetToolDescriptionName()).second;
}

MetaOpResult MetaOperation_Comparison(void*, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                      void*) {
    if (FirstReport("Comparison", pDesc))
        ConsoleMessage(0) << "Need to implement MetaOperation_Comparison for \"" << pDesc->GetToolDescriptionName()
                          << "\"\n";
    return eMetaOp_Fail;
}

MetaOpResult MetaOperation_Arithmetic(void*, const MetaClassDescription* pDesc, const MetaMemberDescription*,
                                      void*) {
    if (FirstReport("Arithmetic", pDesc))
        ConsoleMessage(0) << "Need to implement MetaOperation_Arithmetic for \"" << pDesc->GetToolDescriptionName()
                          << "\"\n";
    return eMetaOp_Fail;
}

}  // namespace Meta
