// The save game's type description (its four members in file order) and the
// reader of a head stored in that very layout.
#include "GameRules/SaveGame.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <utility>

#include "Containers/MetaInitialize.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"
#include "ObjectModel/SpanReader.h"
#include "ObjectModel/SpanWriter.h"

void SaveGame::AgentInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AgentInfo, mAgentName);
    META_MEMBER(pDesc, AgentInfo, mPosition);
    META_MEMBER(pDesc, AgentInfo, mQuaternion);
    META_MEMBER(pDesc, AgentInfo, mbAttached);
    META_MEMBER(pDesc, AgentInfo, mAttachedToAgent);
    META_MEMBER(pDesc, AgentInfo, mAttachedToNode);
    META_MEMBER_FLAGS(pDesc, AgentInfo, mbRestored, MetaMemberFlag_NotSerialized);
}

namespace {

template <class T>
MetaClassDescription* TypeOf() {
    return MetaClassDescription_Typed<T>::GetMetaClassDescription();
}

using AgentArray = DCArray<SaveGame::AgentInfo>;
using NameSet = Set<String>;

// A stored member the reader below expects, in order.
struct Expected {
    const char* mName;
    MetaClassDescription* (*mType)();
};

const Expected kHead[] = {
    {"mLuaDoFile", &TypeOf<String>},
    {"mAgentInfo", &TypeOf<AgentArray>},
    {"mRuntimePropNames", &TypeOf<NameSet>},
    {"mAdditionalPropNames", &TypeOf<NameSet>},
};
const Expected kAgent[] = {
    {"mAgentName", &TypeOf<String>},   {"mPosition", &TypeOf<Vector3>},
    {"mQuaternion", &TypeOf<Quaternion>}, {"mbAttached", &TypeOf<bool>},
    {"mAttachedToAgent", &TypeOf<String>}, {"mAttachedToNode", &TypeOf<Symbol>},
};
constexpr int kHeadMembers = int(std::size(kHead));
constexpr int kAgentMembers = int(std::size(kAgent));

// Set nodes handed back by RecycleNames, for the next names read.
struct SpareNames {
    std::mutex mLock;
    NameSet    mNames;

    static SpareNames& Get() {
        static SpareNames* sSpare = new SpareNames();   // never destroyed: loads may run in static teardown
        return *sSpare;
    }
    void Take(NameSet& out) {
        std::lock_guard<std::mutex> g(mLock);
        out.swap(mNames);
    }
    void Give(NameSet& names) {
        if (names.empty()) return;
        {
            std::lock_guard<std::mutex> g(mLock);
            if (names.size() > mNames.size()) names.swap(mNames);
        }
        names.clear();
    }
};

// The streamed flags of the compiled members, when they are the expected ones
// (so the reader below stays in step with the description); false otherwise.
// Worked out once per description and registry generation, as the members
// change only with a new registration.
template <int N>
bool CompiledFlags(MetaClassDescription* desc, const Expected (&expected)[N], uint32_t (&flags)[N]) {
    struct Known {
        const MetaClassDescription* mpDesc = nullptr;
        const Expected* mpExpected = nullptr;
        int mGeneration = -1;
        bool mbMatch = false;
        uint32_t mFlags[N] = {};
    };
    thread_local Known tKnown;
    const int generation = MetaClassDescription::GetGeneration();
    if (tKnown.mpDesc != desc || tKnown.mpExpected != expected || tKnown.mGeneration != generation) {
        Known known{desc, expected, generation, true, {}};
        int i = 0;
        for (const MetaMemberDescription* m = desc->mpFirstMember; m && known.mbMatch; m = m->mpNextMember) {
            const uint32_t streamed = SerializedVersionInfo::GetStreamedMemberFlags(m);
            if (streamed & MetaMemberFlag_NotSerialized) continue;
            known.mbMatch =
                i < N && m->mName == expected[i].mName && m->GetMemberClassDescription() == expected[i].mType();
            if (known.mbMatch) known.mFlags[i++] = streamed;
        }
        known.mbMatch = known.mbMatch && i == N;
        tKnown = known;
    }
    std::copy(std::begin(tKnown.mFlags), std::end(tKnown.mFlags), std::begin(flags));
    return tKnown.mbMatch;
}

template <int N>
bool StoredAsCompiled(const MetaStream& stream, MetaClassDescription* desc, const Expected (&expected)[N],
                      uint32_t (&flags)[N]) {
    const SerializedVersionInfo* stored = stream.GetStreamVersion(desc);
    return stored && stored->mVersionCrc == SerializedVersionInfo::RetrieveCompiledVersionInfo(desc)->mVersionCrc &&
           CompiledFlags(desc, expected, flags);
}

// Reads what the member walk would, with the same blocks, counts and checks,
// minus the walk: the values go straight into their members.
class HeadReader {
public:
    explicit HeadReader(MetaStream& stream) : mStream(stream) {}

    // False when the head is not stored as compiled: the member walk reads it then.
    bool Start() {
        if (!StoredAsCompiled(mStream, TypeOf<SaveGame>(), kHead, mHeadFlags)) return false;
        mbAgentsFast = StoredAsCompiled(mStream, TypeOf<SaveGame::AgentInfo>(), kAgent, mAgentFlags);
        mbDebugStrings = mStream.HasDebugStrings();
        mbSavedBlocks = true;
        for (int i = 0; i < kAgentMembers; ++i) {
            mAgentBlocked[i] = mStream.HasBlocking() && !(mAgentFlags[i] & MetaMemberFlag_NoBlock);
            mbSavedBlocks = mbSavedBlocks && mAgentBlocked[i] == kSavedBlocks[i];
        }
        return true;
    }

    void Read(SaveGame& game) {
        Member(mHeadFlags[0], mpString, [&] { mStream.serialize_String(game.mLuaDoFile); });
        Member(mHeadFlags[1], mpAgents, [&] { ReadAgents(game.mAgentInfo); });
        Member(mHeadFlags[2], mpNames, [&] { ReadNames(game.mRuntimePropNames); });
        Member(mHeadFlags[3], mpNames, [&] { ReadNames(game.mAdditionalPropNames); });
    }

private:
    template <class F>
    void Member(uint32_t flags, const MetaClassDescription* type, F&& read) {
        if (mStream.GetErrorBits()) return;
        const bool blocked = mStream.HasBlocking() && !(flags & MetaMemberFlag_NoBlock);
        if (blocked) mStream.BeginBlock();
        if (!mStream.GetErrorBits()) read();
        if (blocked) mStream.EndBlock(type);
    }

    // The rest of the innermost block where it lies in memory, for the reads below.
    SpanReader Rest() {
        int got = 0;
        const char* at = mStream.PeekBytes(mStream.GetBytesRemaining(), got);
        return at ? SpanReader(at, at + got) : SpanReader();
    }
    // The stream moves past what the span read.
    void Consumed(const SpanReader& span, const char*& from) {
        if (span.Pos() != from) mStream.Advance(int(span.Pos() - from));
        from = span.Pos();
    }

    void ReadAgents(AgentArray& agents) {
        int count = 0;
        if (!ContainerMeta::SerializeCount(&mStream, count, mpAgents, TypeOf<SaveGame::AgentInfo>()) || count == 0)
            return;
        const bool reserve = (int64_t)count * (int64_t)sizeof(SaveGame::AgentInfo) <= ContainerMeta::kMaxReserveBytes;
        SpanReader span = mbAgentsFast ? Rest() : SpanReader();
        const char* from = span.Pos();
        bool inSpan = mbAgentsFast && from;
        // The least bytes an agent takes: two String lengths, the floats, the bool and the symbol.
        constexpr uint64_t kLeastAgentBytes = 4 + 12 + 16 + 1 + 4 + 8;
        // An empty array whose agents the bytes can hold makes them all at once;
        // those a failure leaves unmade go again below.
        const bool whole =
            reserve && inSpan && agents.GetSize() == 0 && (uint64_t)count * kLeastAgentBytes <= span.Left();
        if (whole) agents.AllocateElements(count);
        else if (reserve) agents.Resize(count);
        int i = 0;
        for (; i < count && !mStream.GetErrorBits(); ++i) {
            SaveGame::AgentInfo& info = whole ? agents[i] : agents.Push_Back();
            if (inSpan) {
                if (SpanAgent(span, info)) continue;
                // Read again through the stream, which reports what is wrong; the
                // stream first moves past the agents the span read.
                Consumed(span, from);
                span = SpanReader(from, from);
                info = SaveGame::AgentInfo();
                inSpan = false;
            }
            Consumed(span, from);
            if (mbAgentsFast) ReadAgent(info);
            else PerformMetaSerialize(&mStream, &info);
        }
        if (whole) agents.Clear(i);   // as many as were begun
        if (inSpan) Consumed(span, from);
    }

    // One agent from the span, all or nothing: false leaves the span where the agent began.
    bool SpanAgent(SpanReader& span, SaveGame::AgentInfo& info) {
        const char* past = mbSavedBlocks ? (mbDebugStrings ? AgentAt<true, true>(span.Pos(), span.End(), info)
                                                           : AgentAt<true, false>(span.Pos(), span.End(), info))
                                         : (mbDebugStrings ? AgentAt<false, true>(span.Pos(), span.End(), info)
                                                           : AgentAt<false, false>(span.Pos(), span.End(), info));
        if (!past) return false;
        span = SpanReader(past, span.End());
        return true;
    }

    // What a member may read from p: its block's content [in, inEnd), or the rest.
    [[gnu::always_inline]] static bool Open(bool blocked, const char* p, const char* end, const char*& in,
                                            const char*& inEnd) {
        if (!blocked) {
            in = p;
            inEnd = end;
            return true;
        }
        inEnd = SpanBytes::Block(p, end, in);
        return inEnd != nullptr;
    }

    // The agent's members from p, with the stream's checks on bare pointers:
    // just past the agent, or null. A member in a block moves past the whole
    // block, whatever it read of it. kSaved: the blocks as saves have them.
    template <bool kSaved, bool kDebug>
    const char* AgentAt(const char* p, const char* end, SaveGame::AgentInfo& info) const {
        using namespace SpanBytes;
        const bool* const blocked = kSaved ? kSavedBlocks : mAgentBlocked;
        const char* in = nullptr;
        const char* inEnd = nullptr;
        const char* at = nullptr;
        const char* read = nullptr;
        uint32_t len = 0;
        if (!Open(blocked[0], p, end, in, inEnd) || !(read = StringBytes(in, inEnd, at, len))) return nullptr;
        info.mAgentName.clear();
        info.mAgentName.append(at, len);
        p = blocked[0] ? inEnd : read;
        if (!Open(blocked[1], p, end, in, inEnd) || inEnd - in < 12) return nullptr;
        std::memcpy(&info.mPosition.x, in, 12);
        p = blocked[1] ? inEnd : in + 12;
        if (!Open(blocked[2], p, end, in, inEnd) || inEnd - in < 16) return nullptr;
        std::memcpy(&info.mQuaternion.x, in, 16);
        p = blocked[2] ? inEnd : in + 16;
        if (!Open(blocked[3], p, end, in, inEnd) || inEnd == in) return nullptr;
        info.mbAttached = *in == '1';
        p = blocked[3] ? inEnd : in + 1;
        if (!Open(blocked[4], p, end, in, inEnd) || !(read = StringBytes(in, inEnd, at, len))) return nullptr;
        info.mAttachedToAgent.clear();
        info.mAttachedToAgent.append(at, len);
        p = blocked[4] ? inEnd : read;
        if (!Open(blocked[5], p, end, in, inEnd) || inEnd - in < 8) return nullptr;
        read = SymbolText<kDebug>(in + 8, inEnd);
        if (!read) return nullptr;
        info.mAttachedToNode.SetCRC(U64(in));
        return blocked[5] ? inEnd : read;
    }

    void ReadAgent(SaveGame::AgentInfo& info) {
        const uint32_t* f = mAgentFlags;
        Member(f[0], mpString, [&] { mStream.serialize_String(info.mAgentName); });
        Member(f[1], mpVector3, [&] {
            for (float* v : {&info.mPosition.x, &info.mPosition.y, &info.mPosition.z}) mStream.serialize_float(*v);
        });
        Member(f[2], mpQuaternion, [&] {
            Quaternion& q = info.mQuaternion;
            for (float* v : {&q.x, &q.y, &q.z, &q.w}) mStream.serialize_float(*v);
        });
        Member(f[3], mpBool, [&] { mStream.serialize_bool(info.mbAttached); });
        Member(f[4], mpString, [&] { mStream.serialize_String(info.mAttachedToAgent); });
        Member(f[5], mpSymbol, [&] { mStream.serialize_Symbol(info.mAttachedToNode); });
    }

    void ReadNames(NameSet& names) {
        int count = 0;
        if (!ContainerMeta::SerializeCount(&mStream, count, mpNames, mpString)) return;
        NameSet spare;
        if (count > 0) SpareNames::Get().Take(spare);
        // Saves store the names in order: each goes at the end, in a spare node when there is one.
        auto add = [&](const char* at, uint32_t len) {
            if (spare.empty()) return (void)names.emplace_hint(names.end(), at, len);
            auto node = spare.extract(spare.begin());
            node.value().clear();
            node.value().append(at, len);
            names.insert(names.end(), std::move(node));
        };
        SpanReader span = Rest();
        const char* from = span.Pos();
        int i = 0;
        if (from && names.empty() && !spare.empty()) i = Overwrite(names, spare, span, count);
        for (uint32_t len = 0; from && i < count; ++i) {
            // A name that does not fit is read again by the stream from its start, which reports it.
            SpanReader r = span;
            const char* at = r.StringBytes(len);
            if (!at) break;
            span = r;
            add(at, len);
        }
        Consumed(span, from);
        for (; i < count && !mStream.GetErrorBits(); ++i) {
            String name;
            mStream.serialize_String(name);
            if (mStream.GetErrorBits()) break;
            add(name.data(), (uint32_t)name.size());
        }
        SpareNames::Get().Give(spare);
    }

    // While the names come in ascending order, as saves store them, they are
    // written over the spare tree's own names in its order: the tree keeps its
    // shape and stays ordered, and no node is unlinked or linked. The names
    // become that tree, less the nodes not written over, which go back to the
    // spare; the span stops before the first name not taken this way. The
    // count taken.
    static int Overwrite(NameSet& names, NameSet& spare, SpanReader& span, int count) {
        names.swap(spare);
        auto it = names.begin();
        const String* previous = nullptr;
        int taken = 0;
        for (; taken < count && it != names.end(); ++taken, ++it) {
            SpanReader r = span;
            uint32_t len = 0;
            const char* at = r.StringBytes(len);
            if (!at || (previous && !(std::string_view(*previous) < std::string_view(at, len)))) break;
            // Written in place: the order it was placed by still holds.
            String& name = const_cast<String&>(*it);
            name.clear();
            name.append(at, len);
            previous = &name;
            span = r;
        }
        // Unlinked by position alone: no name of theirs is compared.
        while (it != names.end()) spare.insert(spare.end(), names.extract(it++));
        return taken;
    }

    MetaStream& mStream;
    // The member types, for the block checks and their reports.
    const MetaClassDescription* mpString = TypeOf<String>();
    const MetaClassDescription* mpVector3 = TypeOf<Vector3>();
    const MetaClassDescription* mpQuaternion = TypeOf<Quaternion>();
    const MetaClassDescription* mpBool = TypeOf<bool>();
    const MetaClassDescription* mpSymbol = TypeOf<Symbol>();
    const MetaClassDescription* mpAgents = TypeOf<AgentArray>();
    const MetaClassDescription* mpNames = TypeOf<NameSet>();
    bool mbAgentsFast = false;
    bool mbDebugStrings = true;
    bool mAgentBlocked[kAgentMembers] = {};
    // The blocks of a saved agent: the two Strings have theirs, the rest not.
    static constexpr bool kSavedBlocks[kAgentMembers] = {true, false, false, false, true, false};
    bool mbSavedBlocks = false;
    uint32_t mHeadFlags[kHeadMembers] = {};
    uint32_t mAgentFlags[kAgentMembers] = {};
};

// Writes what the member walk would, byte for byte (the same version records
// in the same order, blocks and values), minus the walk.
class HeadWriter {
public:
    explicit HeadWriter(MetaStream& stream) : mStream(stream) {}

    // False when the compiled members are not the expected ones: the walk writes then.
    bool Start() {
        return CompiledFlags(TypeOf<SaveGame>(), kHead, mHeadFlags) &&
               CompiledFlags(TypeOf<SaveGame::AgentInfo>(), kAgent, mAgentFlags);
    }

    void Write(const SaveGame& game) {
        const AgentArray& agents = game.mAgentInfo;
        Write(game, agents.GetSize(), [&](int i) { return FieldsOf(agents[i]); });
    }
    // fields(i) gives the i-th of count agents.
    template <class Fields>
    void Write(const SaveGame& game, int count, Fields&& fields) {
        mStream.AddVersionInfo(TypeOf<SaveGame>());
        Member(mHeadFlags[0], mpString, [&] { Str(game.mLuaDoFile); });
        Member(mHeadFlags[1], mpAgents, [&] { WriteAgents(count, fields); });
        Member(mHeadFlags[2], mpNames, [&] { WriteNames(game.mRuntimePropNames); });
        Member(mHeadFlags[3], mpNames, [&] { WriteNames(game.mAdditionalPropNames); });
    }

    static SaveGame::AgentFields FieldsOf(const SaveGame::AgentInfo& info) {
        return {&info.mAgentName,  &info.mPosition,        &info.mQuaternion,
                info.mbAttached,   &info.mAttachedToAgent, info.mAttachedToNode};
    }

private:
    template <class F>
    void Member(uint32_t flags, const MetaClassDescription* type, F&& write) {
        const bool blocked = mStream.HasBlocking() && !(flags & MetaMemberFlag_NoBlock);
        if (blocked) mStream.BeginBlock();
        write();
        if (blocked) mStream.EndBlock(type);
    }
    void Str(const String& s) { mStream.serialize_String(const_cast<String&>(s)); }
    void Floats(const float* f, int n) {
        for (int i = 0; i < n; ++i) mStream.serialize_float(const_cast<float&>(f[i]));
    }

    template <class Fields>
    void WriteAgents(int count, Fields& fields) {
        mStream.serialize_int(count);
        if (count == 0) return;
        mStream.AddVersionInfo(TypeOf<SaveGame::AgentInfo>());
        const bool debug = mStream.HasDebugStrings();
        bool blocked[kAgentMembers];
        size_t blocks = 0;
        for (int i = 0; i < kAgentMembers; ++i) {
            blocked[i] = mStream.HasBlocking() && !(mAgentFlags[i] & MetaMemberFlag_NoBlock);
            blocks += blocked[i] ? 4 : 0;
        }
        for (int a = 0; a < count; ++a) {
            const SaveGame::AgentFields info = fields(a);
            // Each agent in one piece of the stream's buffer, sized first.
            const std::string_view node = debug ? info.mAttachedToNode.GetToolStringView() : std::string_view();
            const size_t size = blocks + SpanWriter::StringSize(info.mpName->size()) + 12 + 16 + 1 +
                                SpanWriter::StringSize(info.mpAttachedToAgent->size()) +
                                SpanWriter::SymbolSize(node, debug);
            char* at = size <= size_t(INT32_MAX) ? mStream.WriteSpace(int(size)) : nullptr;
            if (!at) {
                WriteAgent(info);
                continue;
            }
            SpanWriter w(at);
            auto member = [&](int i, auto&& write) {
                char* block = blocked[i] ? w.BeginBlock() : nullptr;
                write();
                if (block) w.EndBlock(block);
            };
            member(0, [&] { w.String(*info.mpName); });
            member(1, [&] { w.Floats(&info.mpPosition->x, 3); });
            member(2, [&] { w.Floats(&info.mpQuaternion->x, 4); });
            member(3, [&] { w.Bool(info.mbAttached); });
            member(4, [&] { w.String(*info.mpAttachedToAgent); });
            member(5, [&] { w.Symbol(info.mAttachedToNode.GetCRC(), node, debug); });
            mStream.Wrote(int(w.Written()));
        }
    }

    // Through the stream's primitives: an agent too large for one buffer.
    void WriteAgent(const SaveGame::AgentFields& info) {
        const uint32_t* f = mAgentFlags;
        Member(f[0], mpString, [&] { Str(*info.mpName); });
        Member(f[1], mpVector3, [&] { Floats(&info.mpPosition->x, 3); });
        Member(f[2], mpQuaternion, [&] { Floats(&info.mpQuaternion->x, 4); });
        Member(f[3], mpBool, [&] {
            bool attached = info.mbAttached;
            mStream.serialize_bool(attached);
        });
        Member(f[4], mpString, [&] { Str(*info.mpAttachedToAgent); });
        Member(f[5], mpSymbol, [&] {
            Symbol node = info.mAttachedToNode;
            mStream.serialize_Symbol(node);
        });
    }

    void WriteNames(const NameSet& names) {
        int count = (int)names.size();
        mStream.serialize_int(count);
        for (const String& name : names) {
            const size_t size = SpanWriter::StringSize(name.size());
            char* at = size <= size_t(INT32_MAX) ? mStream.WriteSpace(int(size)) : nullptr;
            if (!at) {
                Str(name);
                continue;
            }
            SpanWriter w(at);
            w.String(name);
            mStream.Wrote(int(w.Written()));
        }
    }

    MetaStream& mStream;
    const MetaClassDescription* mpString = TypeOf<String>();
    const MetaClassDescription* mpVector3 = TypeOf<Vector3>();
    const MetaClassDescription* mpQuaternion = TypeOf<Quaternion>();
    const MetaClassDescription* mpBool = TypeOf<bool>();
    const MetaClassDescription* mpSymbol = TypeOf<Symbol>();
    const MetaClassDescription* mpAgents = TypeOf<AgentArray>();
    const MetaClassDescription* mpNames = TypeOf<NameSet>();
    uint32_t mHeadFlags[kHeadMembers] = {};
    uint32_t mAgentFlags[kAgentMembers] = {};
};

}  // namespace

void SaveGame::RecycleNames(Set<String>& names) { SpareNames::Get().Give(names); }

bool SaveGame::IsCompiledLayout(const MetaStream& stream) {
    uint32_t flags[kHeadMembers];
    return StoredAsCompiled(stream, TypeOf<SaveGame>(), kHead, flags);
}

bool SaveGame::AgentsInCompiledLayout(const MetaStream& stream) {
    uint32_t flags[kAgentMembers];
    return StoredAsCompiled(stream, TypeOf<AgentInfo>(), kAgent, flags);
}

// Whether it read well shows in the stream's error bits.
MetaOpResult SaveGame::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                               const MetaMemberDescription* pContext, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    if (stream && stream->IsRead()) {
        HeadReader reader(*stream);
        if (reader.Start()) {
            reader.Read(*static_cast<SaveGame*>(pObj));
            return eMetaOp_Succeed;
        }
    } else if (stream && stream->IsWrite()) {
        HeadWriter writer(*stream);
        if (writer.Start()) {
            writer.Write(*static_cast<const SaveGame*>(pObj));
            return eMetaOp_Succeed;
        }
    }
    Meta::MetaOperation_Serialize(pObj, pDesc, pContext, pUserData);
    return eMetaOp_Succeed;
}

bool SaveGame::WriteHead(MetaStream& stream, SaveGame& game, const AgentSource& agents) {
    if (!stream.IsWrite()) return false;
    HeadWriter writer(stream);
    if (writer.Start()) {
        const int count = std::max(agents.mCount, 0);
        writer.Write(game, count, [&](int i) {
            AgentFields fields;
            agents.mpFields(agents.mpContext, i, fields);
            return fields;
        });
        return true;
    }
    game.mAgentInfo.Clear();
    for (int i = 0; i < agents.mCount; ++i) {
        AgentFields fields;
        agents.mpFields(agents.mpContext, i, fields);
        AgentInfo& info = game.mAgentInfo.Push_Back();
        info.mAgentName = *fields.mpName;
        info.mPosition = *fields.mpPosition;
        info.mQuaternion = *fields.mpQuaternion;
        info.mbAttached = fields.mbAttached;
        info.mAttachedToAgent = *fields.mpAttachedToAgent;
        info.mAttachedToNode = fields.mAttachedToNode;
    }
    return PerformMetaSerialize(&stream, &game);
}

void SaveGame::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "save";
    META_MEMBER(pDesc, SaveGame, mLuaDoFile);
    META_MEMBER(pDesc, SaveGame, mAgentInfo);
    META_MEMBER(pDesc, SaveGame, mRuntimePropNames);
    META_MEMBER(pDesc, SaveGame, mAdditionalPropNames);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}

static void RegisterSaveGameTypes() {
    MetaClassDescription_Typed<SaveGame>::GetMetaClassDescription();
    MetaClassDescription_Typed<SaveGame::AgentInfo>::GetMetaClassDescription();
}

void SaveGame_RegisterTypes() {
    RegisterSaveGameTypes();
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration(&RegisterSaveGameTypes);
}
