// Save games: what a save keeps and how the file is laid out, save -> load
// round trips of runtime sets and agent poses, saves that are refused before
// the running game is touched, writes that fail one by one, the picture
// trailer, and the incremental save names.
#include "GameRulesFixture.h"
#include "PrimitiveBytes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaOperations.h"
#include "Render/Q5Texture.h"
#include "ScriptAPI/SaveGameNames.h"

namespace {

class SaveGameTest : public GameRulesFixture {
protected:
    // The save as a reader sees it: the head, then each stored set in order.
    struct Parsed {
        SaveGame game;
        std::vector<std::map<std::string, int>> setInts;   // int keys of each set, by key text
        int rest = -1;                                     // bytes after the last set
    };
    bool Parse(const String& file, Parsed& out, std::initializer_list<const char*> intKeys) {
        MetaStream stream;
        if (!stream.Open(file, MetaStream::eMetaStream_Read)) return false;
        PerformMetaSerialize(&stream, &out.game);
        for (size_t i = 0; i < out.game.mRuntimePropNames.size(); ++i) {
            PropertySet set;
            PerformMetaSerialize(&stream, &set);
            std::map<std::string, int> ints;
            for (const char* key : intKeys) {
                int v = 0;
                if (set.GetKeyValue(Symbol(key), v, PropertySet::eSearchLocal)) ints[key] = v;
            }
            out.setInts.push_back(ints);
        }
        out.rest = stream.GetBytesRemaining();
        return stream.Close();
    }
    Handle<PropertySet> Cached(const String& name) {
        return Handle<PropertySet>(mpCache->AddCachedObject(name, new PropertySet()));
    }
};

TEST_F(SaveGameTest, ASaveKeepsTheRuntimeSetsWithStateInAscendingOrderThen255Zeros) {
    Runtime("b set")->SetKeyValue(Symbol("N"), 2);
    Runtime("a set")->SetKeyValue(Symbol("N"), 1);
    Runtime("empty set");
    PropertySet* never = Runtime("never");
    never->SetKeyValue(Symbol("N"), 9);
    never->mPropertyFlags |= PropertySet::eNeverSaved;
    Handle<PropertySet> scene = Cached("scene props");
    scene->SetKeyValue(Scene::kSceneStartVisibilityKey, true);
    scene->SetKeyValue(Symbol("Inherited"), 5);
    auto withScene = [&](const char* name) {
        PropertySet* set = Runtime(name);
        set->AddParent(scene, false);
        return set;
    };
    withScene("visible as started")->SetKeyValue(Symbol("Runtime: Visible"), true);
    withScene("hidden since")->SetKeyValue(Symbol("Runtime: Visible"), false);
    withScene("one other key")->SetKeyValue(Symbol("Game Selectable"), false);
    withScene("redundant")->SetKeyValue(Symbol("Inherited"), 5);
    Cached("not runtime")->SetKeyValue(Symbol("N"), 3);
    ScriptManager::sMostRecentFile = "start.lua";

    ASSERT_TRUE(SaveLoadManager::Save("folder/Slot One.txt"));
    EXPECT_TRUE(UserFileExists("Slot One.save"));
    EXPECT_FALSE(UserFileExists("Slot One.save.tmp"));
    EXPECT_EQ(mConsole.Channel("FileSystem").back(),
              "Created \"" + (mRoot / "user" / "Slot One.save").string() + "\".");
    const std::string bytes = ReadUserFile("Slot One.save");
    ASSERT_GT(bytes.size(), 255u);
    EXPECT_EQ(bytes.substr(bytes.size() - 255), std::string(255, '\0'));

    Parsed p;
    ASSERT_TRUE(Parse("Slot One.save", p, {"N"}));
    EXPECT_EQ(p.game.mLuaDoFile, "start.lua");
    const std::vector<String> names(p.game.mRuntimePropNames.begin(), p.game.mRuntimePropNames.end());
    // The one local key of "one other key" is not the visibility: it is kept.
    EXPECT_EQ(names, (std::vector<String>{"a set", "b set", "hidden since", "one other key"}));
    EXPECT_TRUE(p.game.mAdditionalPropNames.empty());
    ASSERT_EQ(p.setInts.size(), 4u);
    EXPECT_EQ(p.setInts[0].at("N"), 1);
    EXPECT_EQ(p.setInts[1].at("N"), 2);
    EXPECT_EQ(p.rest, 255);
    // Parents are not stored, and the sets have theirs back.
    EXPECT_EQ(Runtime("hidden since")->GetParentList().size(), 1u);
}

// The head of a save read byte by byte after the stream header: strings and
// containers in a block (a u32 size counting itself), strings as a u32 length
// and bytes, containers as a u32 count and their elements.
class Bytes {
public:
    Bytes(const std::string& data, size_t at) : mData(data), mAt(at) {}
    uint32_t U32() {
        uint32_t v = 0;
        if (mAt + 4 <= mData.size()) std::memcpy(&v, mData.data() + mAt, 4);
        mAt += 4;
        return v;
    }
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string Str() {
        const uint32_t n = U32();
        std::string s = mAt + n <= mData.size() ? mData.substr(mAt, n) : std::string();
        mAt += n;
        return s;
    }
    char Byte() { return mAt < mData.size() ? mData[mAt++] : '\0'; }
    // A block's content through fn; the block must end where its size says.
    template <class F>
    void Block(F&& fn) {
        const size_t start = mAt;
        const uint32_t size = U32();
        fn();
        EXPECT_EQ(mAt, start + size);
        mAt = start + size;
    }
    size_t At() const { return mAt; }

private:
    const std::string& mData;
    size_t mAt;
};

TEST_F(SaveGameTest, TheHeadOfASaveReadsByteByByte) {
    Agent* hero = MakeAgent("Hero");
    hero->GetNode()->SetLocalPosition(Vector3(1, 2, 3));
    Runtime("b set")->SetKeyValue(Symbol("N"), 2);
    Runtime("a set")->SetKeyValue(Symbol("N"), 1);
    Runtime("Hero runtime");
    ScriptManager::sMostRecentFile = "start.lua";
    ASSERT_TRUE(SaveLoadManager::Save("bytes"));
    const std::string data = ReadUserFile("bytes.save");
    size_t headerEnd = 0;
    {
        MetaStream probe;
        ASSERT_TRUE(probe.Open("bytes.save", MetaStream::eMetaStream_Read));
        headerEnd = (size_t)probe.Tell();
        probe.Close();
    }
    Bytes b(data, headerEnd);
    b.Block([&] { EXPECT_EQ(b.Str(), "start.lua"); });
    b.Block([&] {
        ASSERT_EQ(b.U32(), 1u);
        b.Block([&] { EXPECT_EQ(b.Str(), "Hero"); });
        // Numbers, bools, symbols and the math types go without a block.
        for (float want : {1.0f, 2.0f, 3.0f}) EXPECT_EQ(b.F32(), want);
        for (float want : {0.0f, 0.0f, 0.0f, 1.0f}) EXPECT_EQ(b.F32(), want);
        EXPECT_EQ(b.Byte(), '0');
        b.Block([&] { EXPECT_EQ(b.Str(), ""); });
        b.U32();   // the empty symbol's 8 bytes and its text
        b.U32();
        EXPECT_EQ(b.Str(), "");
    });
    b.Block([&] {
        ASSERT_EQ(b.U32(), 2u);
        EXPECT_EQ(b.Str(), "a set");
        EXPECT_EQ(b.Str(), "b set");
    });
    b.Block([&] { EXPECT_EQ(b.U32(), 0u); });
    // Then the two sets and the padding.
    EXPECT_GT(data.size(), b.At() + 255);
}

// The save with the stored layout CRC of one type changed, as a save written
// by a build whose layout of it differs: u32 magic, version, flags and count,
// then records {u64 type, u32 CRC, u32 count, members {String, u64, u32}}.
std::string WithOtherLayout(std::string bytes, const MetaClassDescription* type) {
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const uint32_t records = u32(12);
    size_t at = 16;
    for (uint32_t r = 0; r < records && at + 16 <= bytes.size(); ++r) {
        uint64_t symbol = 0;
        std::memcpy(&symbol, bytes.data() + at, 8);
        if (symbol == type->mHash) bytes[at + 8] ^= 0x5a;
        const uint32_t members = u32(at + 12);
        at += 16;
        for (uint32_t m = 0; m < members; ++m) at += 4 + u32(at) + 12;
    }
    return bytes;
}

TEST_F(SaveGameTest, HeadsInTheCompiledLayoutAndInAnotherReadTheSame) {
    Agent* hero = MakeAgent("Hero");
    Agent* sword = MakeAgent("Sword");
    Ptr<Node> hand = Node::Allocate();
    hand->mName = Symbol("hand");
    hand->AttachTo(hero->GetNode(), false);
    hero->GetNode()->SetLocalPosition(Vector3(1, 2, 3));
    Quaternion turn;
    turn.SetEuler(0.5f, 1.0f, 0.0f);
    hero->GetNode()->SetLocalQuaternion(turn);
    sword->GetNode()->AttachTo(hand, false);
    sword->GetNode()->SetLocalPosition(Vector3(0.5f, 0, -1));
    hero->GetPropertySet()->SetKeyValue(Symbol("Health"), 3);
    sword->GetPropertySet()->SetKeyValue(Symbol("Sharp"), true);
    AddGameFile("start.lua", "-- the game\n");
    ScriptManager::sMostRecentFile = "start.lua";
    ASSERT_TRUE(SaveLoadManager::Save("layouts"));
    const std::string saved = ReadUserFile("layouts.save");
    hand->UnAttach(false);

    auto same = [](const SaveGame& a, const SaveGame& b) {
        if (a.mLuaDoFile != b.mLuaDoFile || a.mRuntimePropNames != b.mRuntimePropNames ||
            a.mAdditionalPropNames != b.mAdditionalPropNames || a.mAgentInfo.GetSize() != b.mAgentInfo.GetSize())
            return false;
        for (int i = 0; i < a.mAgentInfo.GetSize(); ++i) {
            const SaveGame::AgentInfo &x = a.mAgentInfo[i], &y = b.mAgentInfo[i];
            if (x.mAgentName != y.mAgentName || !(x.mPosition == y.mPosition) ||
                std::memcmp(&x.mQuaternion, &y.mQuaternion, sizeof(Quaternion)) != 0 ||
                x.mbAttached != y.mbAttached || x.mAttachedToAgent != y.mAttachedToAgent ||
                x.mAttachedToNode != y.mAttachedToNode)
                return false;
        }
        return true;
    };
    const MetaClassDescription* head = MetaClassDescription_Typed<SaveGame>::GetMetaClassDescription();
    const MetaClassDescription* agent = MetaClassDescription_Typed<SaveGame::AgentInfo>::GetMetaClassDescription();
    struct Variant {
        const char* what;
        bool headAsCompiled, agentsAsCompiled;
    } variants[] = {
        {"as written", true, true},
        {"agents in another layout", true, false},
        {"head in another layout", false, true},
        {"both in another layout", false, false},
    };
    SaveGame written;
    for (const Variant& v : variants) {
        std::string bytes = saved;
        if (!v.headAsCompiled) bytes = WithOtherLayout(bytes, head);
        if (!v.agentsAsCompiled) bytes = WithOtherLayout(bytes, agent);
        WriteUserFile("variant.save", bytes);
        MetaStream stream;
        ASSERT_TRUE(stream.Open("variant.save", MetaStream::eMetaStream_Read)) << v.what;
        const size_t headStart = (size_t)stream.Tell();
        EXPECT_EQ(SaveGame::IsCompiledLayout(stream), v.headAsCompiled) << v.what;
        EXPECT_EQ(SaveGame::AgentsInCompiledLayout(stream), v.agentsAsCompiled) << v.what;
        SaveGame game;
        PerformMetaSerialize(&stream, &game);
        EXPECT_EQ(stream.GetErrorBits(), 0) << v.what;
        stream.Close();
        if (v.headAsCompiled && v.agentsAsCompiled) written = game;
        EXPECT_TRUE(same(game, written)) << v.what;

        // Cut inside the script name, the first agent, the second agent and the set names.
        for (size_t cut : {6, 30, 110, 180}) {
            WriteUserFile("cut.save", bytes.substr(0, headStart + cut));
            MetaStream cutStream;
            ASSERT_TRUE(cutStream.Open("cut.save", MetaStream::eMetaStream_Read)) << v.what << cut;
            SaveGame partial;
            PerformMetaSerialize(&cutStream, &partial);
            EXPECT_NE(cutStream.GetErrorBits(), 0) << v.what << " cut at " << cut;
            cutStream.Close();
        }
    }
    // Any byte of the head changed: the compiled layout's reader and the
    // member walk agree on whether it reads and on what it reads.
    {
        MetaStream probe;
        ASSERT_TRUE(probe.Open("layouts.save", MetaStream::eMetaStream_Read));
        const size_t headStart = (size_t)probe.Tell();
        SaveGame game;
        PerformMetaSerialize(&probe, &game);
        const size_t headEnd = (size_t)probe.Tell();
        probe.Close();
        auto read = [&](const std::string& bytes, SaveGame& game) {
            WriteUserFile("changed.save", bytes);
            MetaStream stream;
            EXPECT_TRUE(stream.Open("changed.save", MetaStream::eMetaStream_Read));
            PerformMetaSerialize(&stream, &game);
            const bool ok = stream.GetErrorBits() == 0;
            stream.Close();
            return ok;
        };
        int agreed = 0;
        for (size_t at = headStart; at < headEnd; ++at)
            for (int delta : {1, -1, 0x40}) {
                std::string changed = saved;
                changed[at] = char(changed[at] + delta);
                SaveGame compiled, walked;
                const bool fast = read(changed, compiled);
                const bool walk = read(WithOtherLayout(WithOtherLayout(changed, head), agent), walked);
                EXPECT_EQ(fast, walk) << "byte " << at - headStart << " delta " << delta;
                if (fast && walk) {
                    EXPECT_TRUE(same(compiled, walked)) << "byte " << at - headStart << " delta " << delta;
                }
                agreed += fast && walk ? 1 : 0;
            }
        EXPECT_GT(agreed, 0);
    }

    ASSERT_EQ(written.mAgentInfo.GetSize(), 2);
    EXPECT_EQ(written.mLuaDoFile, "start.lua");
    EXPECT_EQ(written.mAgentInfo[0].mAgentName, "Hero");
    EXPECT_EQ(written.mAgentInfo[0].mPosition, Vector3(1, 2, 3));
    EXPECT_EQ(std::memcmp(&written.mAgentInfo[0].mQuaternion, &turn, sizeof turn), 0);
    EXPECT_EQ(written.mAgentInfo[1].mAttachedToAgent, "Hero");
    EXPECT_EQ(written.mAgentInfo[1].mAttachedToNode, Symbol("hand"));
    EXPECT_EQ(written.mAgentInfo[1].mPosition, Vector3(0.5f, 0, -1));
    EXPECT_EQ(written.mRuntimePropNames, (Set<String>{"hero runtime", "sword runtime"}));   // as the cache keeps them

    // A save in another layout loads whole through the member walk.
    hero->GetPropertySet()->SetKeyValue(Symbol("Health"), 1);
    WriteUserFile("other.save", WithOtherLayout(WithOtherLayout(saved, head), agent));
    SaveLoadManager::Load("other");
    ASSERT_TRUE(SaveLoadManager::Update());
    EXPECT_EQ(ScriptManager::smLoadFile, "start.lua");
    int health = 0;
    EXPECT_TRUE(Runtime("Hero runtime")->GetKeyValue(Symbol("Health"), health, PropertySet::eSearchLocal));
    EXPECT_EQ(health, 3);
    ASSERT_EQ(SaveLoadManager::sLoadGame.mAgentInfo.GetSize(), 2);
    EXPECT_EQ(SaveLoadManager::sLoadGame.mAgentInfo[1].mAttachedToNode, Symbol("hand"));
}

// The head is written without the member walk: the same bytes as the walk
// writes, version records included, on streams with and without blocks and
// symbol texts.
TEST_F(SaveGameTest, TheHeadIsWrittenAsTheMemberWalkWritesIt) {
    const bool keptTexts = Symbol::KeepsDebugStrings();
    Symbol::SetKeepDebugStrings(true);
    SaveGame full;
    full.mLuaDoFile = "start.lua";
    for (int i = 0; i < 3; ++i) {
        SaveGame::AgentInfo& a = full.mAgentInfo.Push_Back();
        a.mAgentName = i == 2 ? String() : String::Format("Agent with a rather long name %d", i);
        a.mPosition = Vector3(float(i), -1.5f, 1e30f);
        a.mQuaternion.SetEuler(0.5f * float(i), 1.0f, 0.0f);
        a.mbAttached = i > 0;
        if (i == 1) {
            a.mAttachedToAgent = "Agent 0";
            a.mAttachedToNode = Symbol("hand");
        }
        if (i == 2) a.mAttachedToNode.SetCRC(0x1234);   // a node name without its text
        a.mbRestored = true;                             // never stored
    }
    full.mRuntimePropNames = {"a set", "b set", String(40, 'x')};
    full.mAdditionalPropNames = {"extra"};
    SaveGame agentsOnly;
    agentsOnly.mAgentInfo.Push_Back().mAgentName = "Solo";
    const SaveGame empty;

    auto written = [](bool blocking, bool debug, auto&& write) {
        FlaggedMemoryFile file(blocking, debug, "head.save");
        return WrittenBytes(file, write);
    };
    MetaClassDescription* head = MetaClassDescription_Typed<SaveGame>::GetMetaClassDescription();
    const struct {
        const char* what;
        const SaveGame* game;
    } games[] = {{"full", &full}, {"agents only", &agentsOnly}, {"empty", &empty}};
    for (const auto& g : games)
        for (bool blocking : {true, false})
            for (bool debug : {true, false}) {
                SaveGame* game = const_cast<SaveGame*>(g.game);
                const std::string fast = written(blocking, debug, [&](MetaStream& s) {
                    EXPECT_TRUE(PerformMetaSerialize(&s, game));
                    PropertySet after;   // what follows the head still finds its place
                    after.SetKeyValue(Symbol("N"), 1);
                    PerformMetaSerialize(&s, &after);
                });
                const std::string walk = written(blocking, debug, [&](MetaStream& s) {
                    EXPECT_EQ(Meta::MetaOperation_Serialize(game, head, nullptr, &s), eMetaOp_Succeed);
                    PropertySet after;
                    after.SetKeyValue(Symbol("N"), 1);
                    PerformMetaSerialize(&s, &after);
                });
                EXPECT_EQ(fast, walk) << g.what << " blocking " << blocking << " debug " << debug;
                // The agents handed over one by one, the head's own array left empty.
                const std::string given = written(blocking, debug, [&](MetaStream& s) {
                    SaveGame rest = *game;
                    rest.mAgentInfo.Clear();
                    const SaveGame::AgentSource agents{
                        game->mAgentInfo.GetSize(), game, [](const void* c, int i, SaveGame::AgentFields& f) {
                            const SaveGame::AgentInfo& a = static_cast<const SaveGame*>(c)->mAgentInfo[i];
                            f = {&a.mAgentName,    &a.mPosition,        &a.mQuaternion,
                                 a.mbAttached,     &a.mAttachedToAgent, a.mAttachedToNode};
                        }};
                    EXPECT_TRUE(SaveGame::WriteHead(s, rest, agents));
                    PropertySet after;
                    after.SetKeyValue(Symbol("N"), 1);
                    PerformMetaSerialize(&s, &after);
                });
                EXPECT_EQ(given, walk) << g.what << " blocking " << blocking << " debug " << debug;
            }
    Symbol::SetKeepDebugStrings(keptTexts);
}

// A save of a game in several states, and a second save of each state, is the
// head, then each stored set as the stream's primitives write it (version,
// flags, no parents, the keys in ascending order, each its symbol, its type's
// symbol and a block with the value as its type writes it), then the padding.
TEST_F(SaveGameTest, ASaveIsItsHeadItsSetsThroughThePrimitivesAndThePadding) {
    const bool keptTexts = Symbol::KeepsDebugStrings();
    Symbol::SetKeepDebugStrings(true);
    Agent* hero = MakeAgent("Hero");
    Agent* lamp = MakeAgent("Lamp");
    MakeAgent("Stranger");
    lamp->GetNode()->AttachTo(hero->GetNode(), false);
    hero->GetNode()->SetLocalPosition(Vector3(1, 2, 3));
    Handle<PropertySet> scene = Cached("scene props");
    scene->SetKeyValue(Symbol("Inherited"), 5);
    Transform moved;
    moved.mTrans = Vector3(4, 5, 6);
    Symbol late;
    late.SetCRC(0x5eed0001);
    auto fill = [&] {
        hero->GetPropertySet()->SetKeyValue(Symbol("Coins"), 12);
        hero->GetPropertySet()->SetKeyValue(Symbol("Title"), String("the one who saves"));
        hero->GetPropertySet()->SetKeyValue(Symbol("Runtime: Visible"), false);
        lamp->GetPropertySet()->SetKeyValue(Symbol("Lit"), true);
        lamp->GetPropertySet()->SetKeyValue(Symbol("Glow"), Color(1, 0.5f, 0.25f, 1));
        PropertySet* room = Runtime("room");
        room->AddParent(scene, false);
        room->SetKeyValue(Symbol("Door"), Symbol("open"));
        room->SetKeyValue(Symbol("Where"), moved);   // not a plain type
        room->SetKeyValue(late, 2.5);
        PropertySet* many = Runtime("many");
        for (int i = 0; i < 20; ++i) many->SetKeyValue(Symbol(String::Format("key %d", i)), i);
    };
    // The file's body, past the stream header.
    auto body = [&](const std::string& file) {
        MetaStream probe;
        EXPECT_TRUE(probe.Open(file, MetaStream::eMetaStream_Read));
        const std::string bytes = ReadUserFile(file);
        return bytes.substr(std::min(bytes.size(), (size_t)probe.Tell()));
    };
    const std::function<void()> states[] = {
        fill,
        // Values changed in place, a key text learned, a key of another type.
        [&] {
            *hero->GetPropertySet()->GetKeyValuePtr<int>(Symbol("Coins"), PropertySet::eSearchLocal) = 13;
            Symbol::RegisterDebugString(late.GetCRC(), "learned after a save");
            Runtime("room")->SetKeyValue(Symbol("Door"), String("ajar"));
        },
        // A set gone quiet and a new one.
        [&] {
            Runtime("many")->ClearKeys(true);
            Runtime("new")->SetKeyValue(Symbol("Fresh"), 1.0f);
        },
    };
    for (size_t state = 0; state < std::size(states); ++state) {
        states[state]();
        for (int save = 0; save < 2; ++save) {
            const std::string label = "state " + std::to_string(state) + " save " + std::to_string(save);
            ASSERT_TRUE(SaveLoadManager::Save("slot")) << label;
            Parsed p;
            ASSERT_TRUE(Parse("slot.save", p, {})) << label;
            MetaStream expected;
            ASSERT_TRUE(expected.Open("expected.save", MetaStream::eMetaStream_Write));
            PerformMetaSerialize(&expected, &p.game);
            for (const String& name : p.game.mRuntimePropNames) {
                const PropertySet& set = *Runtime(name);
                int version = PropertySet::kPropVersion, parents = 0;
                uint32_t flags = set.mPropertyFlags & PropertySet::ePersistentFlags;
                expected.serialize_int(version);
                expected.serialize_uint32(flags);
                expected.serialize_int(parents);
                WriteKeysByPrimitives(expected, set);
            }
            char padding[SaveLoadManager::kPaddingBytes] = {};
            expected.serialize_bytes(padding, sizeof padding);
            StreamBytes bytes;
            ASSERT_TRUE(expected.Close(bytes));
            WriteUserFile("expected.save", std::string(bytes.begin(), bytes.end()));
            EXPECT_EQ(body("slot.save"), body("expected.save")) << label;
        }
    }
    EXPECT_EQ(Runtime("room")->GetParentList().size(), 1u);
    Symbol::SetKeepDebugStrings(keptTexts);
}

// Names read after a load's names were handed back reuse those nodes; what
// is read is the stored names as a set, whatever the spare nodes held and
// whatever order the file has them in.
TEST_F(SaveGameTest, NamesReadIntoRecycledNodesAreTheStoredNames) {
    using Names = std::vector<String>;
    const String longA(40, 'x'), longB(41, 'y');
    const struct {
        const char* what;
        Names spare, stored;
    } cases[] = {
        {"as many as the spare", {"aa", "bb", "cc"}, {"aa", "bb", "cc"}},
        {"other names, as many", {"aa", "bb", "cc"}, {"dd", "ee", "ff"}},
        {"fewer than the spare", {"aa", "bb", "cc", "dd", "ee"}, {"bb", "cc"}},
        {"more than the spare", {"zz"}, {"aa", "bb", "cc"}},
        {"longer than the spare's", {"a", "b"}, {longA, longB}},
        {"out of order", {"aa", "bb", "cc", "dd"}, {"bb", "aa", "dd", "cc"}},
        {"repeated", {"aa", "bb", "cc"}, {"aa", "aa", "cc"}},
        {"repeated last", {"aa", "bb"}, {"aa", "bb", "bb", "cc"}},
        {"none", {"aa"}, {}},
    };
    for (const auto& c : cases) {
        // Written with stand-ins of the same lengths in ascending order, then
        // the stored names put over them in the file.
        SaveGame head;
        Names standIns;
        for (size_t i = 0; i < c.stored.size(); ++i) standIns.push_back(String(c.stored[i].size(), char('A' + i)));
        for (const String& name : standIns) head.mRuntimePropNames.insert(name);
        FileMemory file;
        {
            MetaStream out;
            ASSERT_TRUE(out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) << c.what;
            ASSERT_TRUE(PerformMetaSerialize(&out, &head)) << c.what;
            ASSERT_TRUE(out.Close()) << c.what;
        }
        std::string bytes(file.FileSize(), '\0');
        file.Seek(0, eSeek_Begin);
        file.Read(bytes.data(), (int)bytes.size());
        for (size_t i = 0; i < c.stored.size(); ++i) {
            const size_t at = bytes.find(standIns[i]);
            ASSERT_NE(at, std::string::npos) << c.what;
            bytes.replace(at, standIns[i].size(), c.stored[i]);
        }
        WriteUserFile("names.save", bytes);
        const std::set<std::string> want(c.stored.begin(), c.stored.end());
        // Twice: the second read takes the nodes the first one left over.
        for (int round = 0; round < 2; ++round) {
            Set<String> spare(c.spare.begin(), c.spare.end());
            SaveGame::RecycleNames(spare);
            EXPECT_TRUE(spare.empty()) << c.what;
            MetaStream in;
            ASSERT_TRUE(in.Open("names.save", MetaStream::eMetaStream_Read)) << c.what;
            SaveGame game;
            PerformMetaSerialize(&in, &game);
            EXPECT_EQ(in.GetErrorBits(), 0) << c.what;
            in.Close();
            const Set<String>& got = game.mRuntimePropNames;
            EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want) << c.what << " round " << round;
            EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << c.what;
            // Found by the tree's own search, so the nodes are where their names belong.
            for (const std::string& name : want) EXPECT_EQ(got.count(String(name)), 1u) << c.what << " " << name;
            EXPECT_EQ(got.count(String("absent")), 0u) << c.what;
        }
    }
    // What is left spare is not anyone's names.
    Set<String> drained;
    SaveGame::RecycleNames(drained);
}

// A name whose length runs past the names' block is refused as the member walk
// refuses it, even when its bytes would read as a shorter name from further on.
TEST_F(SaveGameTest, ANameLongerThanItsBlockIsRefusedInEitherLayout) {
    const String tricky("\x02\0\0\0ab", 6);   // from its fifth byte on, a String "ab"
    SaveGame head;
    head.mRuntimePropNames = {tricky, "aa set"};
    FileMemory file;
    {
        MetaStream out;
        ASSERT_TRUE(out.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&out, &head));
        ASSERT_TRUE(out.Close());
    }
    std::string bytes(file.FileSize(), '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), (int)bytes.size());
    const size_t at = bytes.find(std::string("\x06\0\0\0", 4) + tricky);
    ASSERT_NE(at, std::string::npos);
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(&bytes[at], &huge, 4);
    const MetaClassDescription* type = MetaClassDescription_Typed<SaveGame>::GetMetaClassDescription();
    for (bool compiled : {true, false}) {
        WriteUserFile("names.save", compiled ? bytes : WithOtherLayout(bytes, type));
        MetaStream in;
        ASSERT_TRUE(in.Open("names.save", MetaStream::eMetaStream_Read));
        EXPECT_EQ(SaveGame::IsCompiledLayout(in), compiled);
        SaveGame game;
        PerformMetaSerialize(&in, &game);
        EXPECT_NE(in.GetErrorBits(), 0) << "compiled layout " << compiled;
        in.Close();
    }
}

// A damaged agent after good ones is refused: the reader must not start that
// agent again from the first agent's bytes.
TEST_F(SaveGameTest, ADamagedAgentAfterGoodOnesIsRefused) {
    for (const char* name : {"Alice", "Bob", "Carol"}) MakeAgent(name);
    AddGameFile("start.lua", "-- the game\n");
    ScriptManager::sMostRecentFile = "start.lua";
    ASSERT_TRUE(SaveLoadManager::Save("agents"));
    std::string bytes = ReadUserFile("agents.save");
    const size_t at = bytes.find("Carol");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 4u);
    const uint32_t huge = 0x7FFFFFF0u;   // the name's length, far past its block
    std::memcpy(&bytes[at - 4], &huge, 4);
    WriteUserFile("damaged.save", bytes);
    SaveGame game;
    std::vector<std::unique_ptr<PropertySet>> sets;
    EXPECT_FALSE(SaveLoadManager::ReadSaveFile("damaged.save", game, sets));
    MetaStream stream;
    ASSERT_TRUE(stream.Open("damaged.save", MetaStream::eMetaStream_Read));
    SaveGame streamed;
    PerformMetaSerialize(&stream, &streamed);
    EXPECT_NE(stream.GetErrorBits(), 0);
    stream.Close();
}

TEST_F(SaveGameTest, ASaveWithoutStateHoldsTheHeadAndThePaddingOnly) {
    ASSERT_TRUE(SaveLoadManager::Save("quiet"));
    Parsed p;
    ASSERT_TRUE(Parse("quiet.save", p, {}));
    EXPECT_TRUE(p.game.mRuntimePropNames.empty());
    EXPECT_TRUE(p.game.mAgentInfo.IsEmpty());
    EXPECT_EQ(p.rest, 255);
}

TEST_F(SaveGameTest, AgentsOfExcludedScenesTransientAgentsAndStrangersAreNotSaved) {
    Handle<PropertySet> cls = Cached("class.prop");
    Scene room, secret;
    room.SetName("room");
    secret.SetName("secret");
    secret.SetExcludeFromSaveGames(true);
    for (const char* n : {"Guard", "Ghost"}) room.AddAgent(n, cls);
    secret.AddAgent("Spy", cls);
    std::vector<Ptr<Agent>> inScenes = {Agent::AllocateAgent("Guard", &room), Agent::AllocateAgent("Ghost", &room),
                                        Agent::AllocateAgent("Stranger", &room), Agent::AllocateAgent("Spy", &secret)};
    inScenes[1]->mhProps = SaveLoadManager::GetRuntimeProperties("ghost props");
    inScenes[1]->GetPropertySet()->SetKeyValue(Scene::kSceneTransientKey, true);
    MakeAgent("Loner");
    ASSERT_TRUE(SaveLoadManager::Save("who"));
    for (Ptr<Agent>& a : inScenes) Agent::FreeAgent(a);
    Parsed p;
    ASSERT_TRUE(Parse("who.save", p, {}));
    std::vector<String> saved;
    for (const SaveGame::AgentInfo& info : p.game.mAgentInfo) saved.push_back(info.mAgentName);
    EXPECT_EQ(saved, (std::vector<String>{"Guard", "Loner"}));
}

TEST_F(SaveGameTest, LoadRestoresRuntimeSetsAndPosesAgentsOnceAsTheyAppear) {
    Agent* hero = MakeAgent("Hero");
    Agent* sword = MakeAgent("Sword");
    Agent* hat = MakeAgent("Hat");
    Ptr<Node> head = Node::Allocate();
    head->mName = Symbol("head");
    head->AttachTo(hero->GetNode(), false);
    hero->GetNode()->SetLocalPosition(Vector3(1, 2, 3));
    Quaternion turn;
    turn.SetEuler(0.0f, 1.0f, 0.0f);
    hero->GetNode()->SetLocalQuaternion(turn);
    sword->GetNode()->AttachTo(hero->GetNode(), false);
    sword->GetNode()->SetLocalPosition(Vector3(0.5f, 0, 0));
    hat->GetNode()->AttachTo(head, false);
    hero->GetPropertySet()->SetKeyValue(Symbol("Health"), 3);
    Logic()->SetKeyValue(Symbol("Score"), 7);
    AddGameFile("start.lua", "-- the game\n");
    ScriptManager::sMostRecentFile = "start.lua";
    ASSERT_TRUE(SaveLoadManager::Save("slot"));
    {
        Parsed p;
        ASSERT_TRUE(Parse("slot.save", p, {}));
        ASSERT_EQ(p.game.mAgentInfo.GetSize(), 3);
        EXPECT_EQ(p.game.mAgentInfo[1].mAttachedToAgent, "Hero");
        EXPECT_EQ(p.game.mAgentInfo[1].mAttachedToNode, Symbol::EmptySymbol);
        EXPECT_EQ(p.game.mAgentInfo[2].mAttachedToNode, Symbol("head"));
        EXPECT_FALSE(p.game.mAgentInfo[0].mbAttached);
    }

    // The game goes on, then loads.
    hero->GetPropertySet()->SetKeyValue(Symbol("Health"), 1);
    Logic()->SetKeyValue(Symbol("Score"), 0);
    Logic()->SetKeyValue(Symbol("Later"), 1);
    head->UnAttach(false);
    FreeAgents();
    SaveLoadManager::Load("slot");
    ASSERT_TRUE(SaveLoadManager::Update());
    EXPECT_EQ(ScriptManager::smLoadFile, "start.lua");
    EXPECT_TRUE(ScriptManager::smLoadFileFromLoadGame);
    int v = 0;
    EXPECT_TRUE(Runtime("Hero runtime")->GetKeyValue(Symbol("Health"), v, PropertySet::eSearchLocal));
    EXPECT_EQ(v, 3);
    EXPECT_TRUE(Logic()->GetKeyValue(Symbol("Score"), v, PropertySet::eSearchLocal));
    EXPECT_EQ(v, 7);
    EXPECT_FALSE(Logic()->ExistKey(Symbol("Later"), true));

    // The restored script makes Hero first; Sword and Hat come two frames later.
    hero = MakeAgent("Hero");
    head = Node::Allocate();
    head->mName = Symbol("head");
    head->AttachTo(hero->GetNode(), false);
    SaveLoadManager::RestoreAgents();
    EXPECT_EQ(hero->GetNode()->mLocalTransform.mTrans, Vector3(1, 2, 3));
    hero->GetNode()->SetLocalPosition(Vector3(9, 9, 9));
    SaveLoadManager::RestoreAgents();
    EXPECT_EQ(hero->GetNode()->mLocalTransform.mTrans, Vector3(9, 9, 9));   // posed once only
    sword = MakeAgent("Sword");
    hat = MakeAgent("Hat");
    SaveLoadManager::RestoreAgents();
    EXPECT_EQ(sword->GetNode()->GetParent(), hero->GetNode());
    EXPECT_EQ(sword->GetNode()->mLocalTransform.mTrans, Vector3(0.5f, 0, 0));
    EXPECT_EQ(hat->GetNode()->GetParent(), head.get());
    head->UnAttach(false);
}

// Sets read from the save's bytes in place and sets read through the stream
// (a key of a type read only there) come back alike, beside each other.
TEST_F(SaveGameTest, SetsOfEveryKindOfKeyComeBackFromASave) {
    const String text("a text longer than any inline string");
    PropertySet* plain = Runtime("plain");
    PropertySet* mixed = Runtime("mixed");
    for (PropertySet* set : {plain, mixed}) {
        set->SetKeyValue(Symbol("N"), 4);
        set->SetKeyValue(Symbol("Text"), text);
        set->SetKeyValue(Symbol("Where"), Vector3(1, 2, 3));
    }
    mixed->SetKeyValue(Symbol("Big"), 1ll << 40);
    ASSERT_TRUE(SaveLoadManager::Save("kinds"));
    for (PropertySet* set : {plain, mixed}) {
        set->SetKeyValue(Symbol("N"), 0);
        set->SetKeyValue(Symbol("Later"), true);
    }
    SaveLoadManager::Load("kinds");
    ASSERT_TRUE(SaveLoadManager::Update());
    for (const char* name : {"plain", "mixed"}) {
        PropertySet* set = Runtime(name);
        int n = 0;
        EXPECT_TRUE(set->GetKeyValue(Symbol("N"), n, PropertySet::eSearchLocal) && n == 4) << name;
        const String* t = set->GetKeyValuePtr<String>(Symbol("Text"), PropertySet::eSearchLocal);
        EXPECT_TRUE(t && *t == text) << name;
        const Vector3* v = set->GetKeyValuePtr<Vector3>(Symbol("Where"), PropertySet::eSearchLocal);
        EXPECT_TRUE(v && *v == Vector3(1, 2, 3)) << name;
        EXPECT_FALSE(set->ExistKey(Symbol("Later"), true)) << name;
        EXPECT_EQ(set->GetNumKeys(), std::string(name) == "mixed" ? 4 : 3) << name;
    }
    const long long* big = Runtime("mixed")->GetKeyValuePtr<long long>(Symbol("Big"), PropertySet::eSearchLocal);
    EXPECT_TRUE(big && *big == 1ll << 40);
}

// Saves naming other sets, with other keys and types in the sets that stay
// through the teardown, loaded in turn: each load holds its own save's state
// and names, nothing of the load before.
TEST_F(SaveGameTest, DifferentSavesLoadedInTurnEachRestoreTheirOwnState) {
    const char* names[] = {"a runtime", "b runtime", "c runtime", "d runtime"};
    std::vector<Handle<PropertySet>> held;
    for (const char* name : names) held.push_back(SaveLoadManager::GetRuntimeProperties(name));
    auto set = [&](int i) { return held[size_t(i)].GetObject(); };
    // Every held set's keys, types and values, as text.
    auto state = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) {
            std::set<Symbol> keys;
            set(i)->GetKeys(keys, false);
            std::string line = names[i];
            for (const Symbol& key : keys) {
                MetaClassDescription* desc = set(i)->GetKeyMetaClassDescription(key);
                const void* value = set(i)->GetBlindKeyValue(key, false);
                line += " " + std::to_string(key.GetCRC()) + ":" + desc->GetToolDescriptionName() + "=" +
                        (desc == MetaClassDescription_Typed<String>::GetMetaClassDescription()
                             ? std::string(*static_cast<const String*>(value))
                             : std::string(static_cast<const char*>(value), desc->mClassSize));
            }
            out.push_back(line);
        }
        return out;
    };
    set(0)->SetKeyValue(Symbol("N"), 1);
    set(0)->SetKeyValue(Symbol("Text"), String("the first save's text, longer than inline"));
    set(1)->SetKeyValue(Symbol("N"), 2);
    set(2)->SetKeyValue(Symbol("Flag"), true);
    ASSERT_TRUE(SaveLoadManager::Save("first"));
    const std::vector<std::string> first = state();
    for (int i = 0; i < 4; ++i) set(i)->ClearKeys(true);
    set(1)->SetKeyValue(Symbol("N"), String("two"));
    set(1)->SetKeyValue(Symbol("Text"), String("short"));
    set(1)->SetKeyValue(Symbol("Count"), 1ll << 40);   // read through the stream
    set(2)->SetKeyValue(Symbol("Flag"), false);
    set(3)->SetKeyValue(Symbol("Where"), Vector3(1, 2, 3));
    // As many sets as the first save, not the same ones.
    ASSERT_TRUE(SaveLoadManager::Save("second"));
    const std::vector<std::string> second = state();
    // Fewer sets than the save before.
    set(2)->ClearKeys(true);
    set(3)->SetKeyValue(Symbol("Where"), Vector3(4, 5, 6));
    ASSERT_TRUE(SaveLoadManager::Save("third"));
    const std::vector<std::string> third = state();

    struct Case {
        const char*                     mSave;
        const std::vector<std::string>* mState;
        Set<String>                     mNames;
    };
    const Case cases[] = {
        {"first", &first, {"a runtime", "b runtime", "c runtime"}},
        {"second", &second, {"b runtime", "c runtime", "d runtime"}},
        {"third", &third, {"b runtime", "d runtime"}},
        {"second", &second, {"b runtime", "c runtime", "d runtime"}},
        {"first", &first, {"a runtime", "b runtime", "c runtime"}},
        {"third", &third, {"b runtime", "d runtime"}},
    };
    for (const Case& c : cases) {
        set(0)->SetKeyValue(Symbol("Between"), 5);   // the running game moves on between loads
        ConsoleCapture log;
        SaveLoadManager::Load(c.mSave);
        ASSERT_TRUE(SaveLoadManager::Update()) << c.mSave;
        EXPECT_EQ(state(), *c.mState) << c.mSave;
        EXPECT_EQ(SaveLoadManager::sLoadGame.mRuntimePropNames, c.mNames) << c.mSave;
        // One line per restored set, in name order, at level 5 without a channel.
        std::vector<std::string> restored;
        for (const ConsoleBase::Line& l : log.mRecords)
            if (l.mLevel == 5 && l.mChannel.empty()) restored.push_back(l.mText);
        std::vector<std::string> expected;
        for (const String& name : c.mNames) expected.push_back("Restored from save game:  " + name);
        EXPECT_EQ(restored, expected) << c.mSave;
    }
}

TEST_F(SaveGameTest, NewGameTearsDownAndSchedulesTheScriptWithoutReadingAFile) {
    Runtime("state")->SetKeyValue(Symbol("N"), 1);
    Handle<PropertySet> held = SaveLoadManager::GetRuntimeProperties("state");
    for (const char* name : {"begin.lua", "begin.lua"}) {
        SaveLoadManager::NewGame(name);
        ASSERT_TRUE(SaveLoadManager::Update());
        EXPECT_EQ(ScriptManager::smLoadFile, "begin.lua");
        EXPECT_FALSE(ScriptManager::smLoadFileFromLoadGame);
    }
    EXPECT_EQ(held->GetNumKeys(), 0);
    EXPECT_FALSE(SaveLoadManager::Update());   // nothing pending
}

// A save file made by hand, with whatever head and sets the case wants.
std::string HandMadeSave(SaveGame& game, std::vector<PropertySet*> sets) {
    FileMemory* memory = new FileMemory();
    memory->Open("hand.save", eFileMode_Write, 0);
    std::string bytes;
    {
        MetaStream stream;
        if (stream.Open(Ptr<FileInterface>(memory), MetaStream::eMetaStream_Write)) {
            PerformMetaSerialize(&stream, &game);
            for (PropertySet* s : sets) PerformMetaSerialize(&stream, s);
            char zeros[255] = {};
            stream.serialize_bytes(zeros, 255);
            stream.Close();
        }
        bytes.resize((size_t)memory->FileSize());
        memory->Seek(0, eSeek_Begin);
        memory->Read(bytes.data(), (int)bytes.size());
    }
    delete memory;
    return bytes;
}

TEST_F(SaveGameTest, ADamagedOrHostileSaveLeavesTheRunningGameAsItWas) {
    AddGameFile("start.lua", "-- the game\n");
    AddGameFile("class.prop", "not read here");
    WriteUserFile("planted.lua", "os.exit()\n");
    Handle<PropertySet> prefs = Cached("game_prefs.prop");
    prefs->SetKeyValue(Symbol("Volume"), 1);
    PropertySet* state = Runtime("state");
    state->SetKeyValue(Symbol("N"), 1);
    ASSERT_TRUE(SaveLoadManager::Save("good"));
    const std::string good = ReadUserFile("good.save");
    state->SetKeyValue(Symbol("N"), 2);

    PropertySet withKey;
    withKey.SetKeyValue(Symbol("Volume"), 0);
    PropertySet withParent;
    withParent.AddParent(prefs, false);
    struct Case {
        const char* what;
        std::string bytes;   // empty: no file
    };
    auto save = [&](const char* script, std::initializer_list<const char*> names, std::vector<PropertySet*> sets,
                    const char* additional = nullptr) {
        SaveGame g;
        g.mLuaDoFile = script;
        for (const char* n : names) g.mRuntimePropNames.insert(n);
        if (additional) g.mAdditionalPropNames.insert(additional);
        return HandMadeSave(g, std::move(sets));
    };
    const Case cases[] = {
        {"missing", ""},
        {"not a meta stream", "hello, world"},
        {"cut short", good.substr(0, good.size() - 255 - 8)},
        {"script from the user folder", save("planted.lua", {}, {})},
        {"script with a path", save("../data/start.lua", {}, {})},
        {"script that does not exist", save("gone.lua", {}, {})},
        {"not a script", save("start.txt", {}, {})},
        {"overwrites the preferences", save("start.lua", {"game_prefs.prop"}, {&withKey})},
        {"takes the name of a game resource", save("start.lua", {"class.prop"}, {&withKey})},
        {"additional sets", save("start.lua", {}, {&withKey}, "game_prefs.prop")},
        {"a set with parents", save("start.lua", {"state"}, {&withParent})},
    };
    for (const Case& c : cases) {
        if (UserFileExists("bad.save")) std::filesystem::remove(mRoot / "user" / "bad.save");
        if (!c.bytes.empty()) WriteUserFile("bad.save", c.bytes);
        else mpUser->Init(mpUser->GetDirectoryName(), false, eFileType_Ordinary);
        mConsole.Clear();
        SaveLoadManager::Load("bad");
        EXPECT_FALSE(SaveLoadManager::Update()) << c.what;
        EXPECT_TRUE(ScriptManager::smLoadFile.empty()) << c.what;
        int n = 0, volume = 0;
        EXPECT_TRUE(state->GetKeyValue(Symbol("N"), n, PropertySet::eSearchLocal)) << c.what;
        EXPECT_EQ(n, 2) << c.what;
        EXPECT_TRUE(prefs->GetKeyValue(Symbol("Volume"), volume, PropertySet::eSearchLocal)) << c.what;
        EXPECT_EQ(volume, 1) << c.what;
        EXPECT_TRUE(mConsole.Contains("the game goes on as it was")) << c.what;
    }
    // The good one still loads.
    SaveLoadManager::Load("good");
    ASSERT_TRUE(SaveLoadManager::Update());
    int n = 0;
    EXPECT_TRUE(state->GetKeyValue(Symbol("N"), n, PropertySet::eSearchLocal));
    EXPECT_EQ(n, 1);
}

// A file that does what the one it wraps does; the folders below change a call or two.
class WrappedFile : public FileInterface {
public:
    explicit WrappedFile(FileInterface* inner) : mpInner(inner) {}
    ~WrappedFile() override { delete mpInner; }
    bool Open(const String& n, int m, FileFlags f) override { return mpInner->Open(n, m, f); }
    bool Close() override { return mpInner->Close(); }
    int Seek(int o, int w) override { return mpInner->Seek(o, w); }
    int Tell() override { return mpInner->Tell(); }
    int64_t FileSize() override { return mpInner->FileSize(); }
    int Read(char* b, int n) override { return mpInner->Read(b, n); }
    int ReadSome(char* b, int n) override { return mpInner->ReadSome(b, n); }
    int Write(const char* b, int n) override { return mpInner->Write(b, n); }
    int Flush() override { return mpInner->Flush(); }

protected:
    FileInterface* mpInner;
};

// A user folder whose files fail at one write (counted from 1), at the flush,
// the close, or the final move.
class FailingDirectory : public DirectoryiPhone {
public:
    int  mFailWrite = 0;
    bool mFailFlush = false, mFailClose = false, mFailReplace = false;
    int  mWrites = 0;

    class File : public WrappedFile {
    public:
        File(FileInterface* inner, FailingDirectory& dir) : WrappedFile(inner), mDir(dir) {}
        bool Close() override { return mpInner->Close() && !mDir.mFailClose; }
        int Write(const char* b, int n) override {
            if (++mDir.mWrites == mDir.mFailWrite) return n / 2;
            return mpInner->Write(b, n);
        }
        int Flush() override { return mDir.mFailFlush ? -1 : mpInner->Flush(); }

    private:
        FailingDirectory& mDir;
    };

    FileInterface* OpenFile(const String& name, int mode) override {
        FileInterface* inner = DirectoryiPhone::OpenFile(name, mode);
        if (!inner || mode == eFileMode_Read) return inner;
        File* file = new File(inner, *this);
        file->SetOwningDirectory(this);
        return file;
    }
    bool ReplaceFile(const String& source, const String& target) override {
        return !mFailReplace && DirectoryiPhone::ReplaceFile(source, target);
    }
};

TEST_F(SaveGameTest, EachFailingWriteKeepsThePreviousSave) {
    AddGameFile("start.lua", "-- the game\n");
    ScriptManager::sMostRecentFile = "start.lua";
    PropertySet* state = Runtime("state");
    state->SetKeyValue(Symbol("N"), 1);
    ASSERT_TRUE(SaveLoadManager::Save("slot"));
    const std::string before = ReadUserFile("slot.save");

    FailingDirectory* failing = new FailingDirectory();
    failing->Init(mpUser->GetDirectoryName(), false, eFileType_Ordinary);
    mpFileSys->RemoveDirectory(mpUser);
    mpFileSys->AddDirectory(failing, true);
    mpFileSys->SetHomeDirectory(FileSysBase::eHome_User, failing);
    delete mpUser;
    mpUser = failing;

    // A first pass counts the writes of a save that succeeds.
    FailingDirectory* dir = failing;
    state->SetKeyValue(Symbol("N"), 2);
    ASSERT_TRUE(SaveLoadManager::Save("other"));
    const int writes = dir->mWrites;
    ASSERT_GE(writes, 1);
    struct Fault {
        int write;
        bool flush, close, replace;
    };
    std::vector<Fault> faults;
    for (int w = 1; w <= writes; ++w) faults.push_back({w, false, false, false});
    faults.push_back({0, true, false, false});
    faults.push_back({0, false, true, false});
    faults.push_back({0, false, false, true});
    for (const Fault& f : faults) {
        dir->mWrites = 0;
        dir->mFailWrite = f.write;
        dir->mFailFlush = f.flush;
        dir->mFailClose = f.close;
        dir->mFailReplace = f.replace;
        mConsole.Clear();
        EXPECT_FALSE(SaveLoadManager::Save("slot")) << "write " << f.write;
        EXPECT_TRUE(mConsole.Contains("the previous save is kept")) << "write " << f.write;
        EXPECT_EQ(ReadUserFile("slot.save"), before) << "write " << f.write;
        EXPECT_FALSE(UserFileExists("slot.save.tmp")) << "write " << f.write;
    }
    dir->mFailWrite = 0;
    dir->mFailFlush = dir->mFailClose = dir->mFailReplace = false;
    SaveLoadManager::Load("slot");
    ASSERT_TRUE(SaveLoadManager::Update());
    int n = 0;
    EXPECT_TRUE(state->GetKeyValue(Symbol("N"), n, PropertySet::eSearchLocal));
    EXPECT_EQ(n, 1);
}

// A user folder whose files hand out at most a few bytes per read call, as a
// file system may before a file's end.
class PiecemealDirectory : public DirectoryiPhone {
public:
    static constexpr int kPiece = 97;

    class File : public WrappedFile {
    public:
        using WrappedFile::WrappedFile;
        int ReadSome(char* b, int n) override { return mpInner->ReadSome(b, std::min(n, kPiece)); }
    };

    FileInterface* OpenFile(const String& name, int mode) override {
        FileInterface* inner = DirectoryiPhone::OpenFile(name, mode);
        if (!inner || mode != eFileMode_Read) return inner;
        File* file = new File(inner);
        file->SetOwningDirectory(this);
        return file;
    }
};

// Saves far larger and far smaller than the one read before, and a save with
// bytes after it, come back whole, whether a read call gives the whole file
// or a few bytes of it.
TEST_F(SaveGameTest, SavesOfAnySizeAreReadWholeHoweverTheFileHandsOutItsBytes) {
    PropertySet* state = Runtime("state");
    for (const bool piecemeal : {false, true}) {
        if (piecemeal) {
            PiecemealDirectory* dir = new PiecemealDirectory();
            dir->Init(mpUser->GetDirectoryName(), false, eFileType_Ordinary);
            mpFileSys->RemoveDirectory(mpUser);
            mpFileSys->AddDirectory(dir, true);
            mpFileSys->SetHomeDirectory(FileSysBase::eHome_User, dir);
            delete mpUser;
            mpUser = dir;
        }
        struct Case {
            size_t      mTextBytes;
            const char* mAfter;   // bytes appended to the file after the save
        };
        const Case cases[] = {{10, ""}, {200000, ""}, {10, ""}, {5000, ""}, {30000, "tail"},
                              {10, "not a save's end"}, {300, ""}};
        int round = 0;
        for (const Case& c : cases) {
            const std::string what = std::string(piecemeal ? "piecemeal " : "") + std::to_string(c.mTextBytes) +
                                     " + " + std::to_string(std::strlen(c.mAfter));
            std::string text(c.mTextBytes, 'a');
            for (size_t i = 0; i < text.size(); i += 7) text[i] = char('b' + round % 20);
            ++round;
            state->SetKeyValue(Symbol("Text"), String(text.c_str()));
            ASSERT_TRUE(SaveLoadManager::Save("sized")) << what;
            if (*c.mAfter) WriteUserFile("sized.save", ReadUserFile("sized.save") + c.mAfter);
            state->SetKeyValue(Symbol("Text"), String("changed"));
            SaveLoadManager::Load("sized");
            ASSERT_TRUE(SaveLoadManager::Update()) << what;
            String loaded;
            EXPECT_TRUE(state->GetKeyValue(Symbol("Text"), loaded, PropertySet::eSearchLocal)) << what;
            EXPECT_EQ(std::string(loaded), text) << what;
        }
    }
}

// A save over an old one keeps the old file's access bits.
TEST_F(SaveGameTest, ASaveOverAnOldOneKeepsItsAccessBits) {
    Runtime("state")->SetKeyValue(Symbol("N"), 1);
    const std::string path = (mRoot / "user" / "kept.save").string();
    ASSERT_TRUE(SaveLoadManager::Save("kept"));
    for (const mode_t bits : {0600u, 0640u, 0604u}) {
        ASSERT_EQ(chmod(path.c_str(), bits), 0);
        ASSERT_TRUE(SaveLoadManager::Save("kept")) << bits;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, bits);
        EXPECT_FALSE(UserFileExists("kept.save.tmp")) << bits;
    }
}

// Saves made one after another while the sets are renamed, emptied or added:
// each set's record follows its current name in the file.
TEST_F(SaveGameTest, EachSaveWritesTheSetsUnderTheirCurrentNames) {
    std::map<std::string, int> expected = {{"b set", 2}, {"c set", 3}, {"d set", 4}};
    for (const auto& [name, n] : expected) Runtime(name.c_str())->SetKeyValue(Symbol("N"), n);
    const struct { const char* from; const char* to; } steps[] = {
        {nullptr, nullptr},     // the same sets again
        {"b set", "e set"},     // the first now sorts last
        {"e set", "a set"},     // and first again
        {"d set", "0 set"},     // the last sorts first
        {"c set", ""},          // emptied: no longer saved
        {"", "f set"},          // a new one
    };
    for (const auto& step : steps) {
        if (step.from && *step.to && *step.from) {
            ASSERT_TRUE(mpCache->RenameCachedObject(step.from, step.to)) << step.from;
            expected[step.to] = expected[step.from];
            expected.erase(step.from);
        } else if (step.from && *step.from) {
            Runtime(step.from)->ClearKeys(true);
            expected.erase(step.from);
        } else if (step.from) {
            Runtime(step.to)->SetKeyValue(Symbol("N"), 6);
            expected[step.to] = 6;
        }
        const std::string label = step.from ? std::string(step.from) + " -> " + step.to : "again";
        ASSERT_TRUE(SaveLoadManager::Save("renamed")) << label;
        Parsed p;
        ASSERT_TRUE(Parse("renamed.save", p, {"N"})) << label;
        std::map<std::string, int> saved;
        size_t i = 0;
        for (const String& name : p.game.mRuntimePropNames) saved[name] = p.setInts[i++]["N"];
        EXPECT_EQ(saved, expected) << label;
    }
}

TEST_F(SaveGameTest, ThePictureTrailerIsReadOnlyWithinTheFile) {
    // A 1000 x 10 back buffer, made 250 x 2 (the sides keep their proportion).
    std::vector<unsigned char> rgba(1000 * 10 * 4, 200);
    SaveLoadManager::sPictureStream = SaveLoadManager::MakePictureStream(rgba, 1000, 10);
    ASSERT_FALSE(SaveLoadManager::sPictureStream.empty());
    EXPECT_TRUE(SaveLoadManager::MakePictureStream(rgba, 1000, 20).empty());   // fewer pixels than the size says
    ASSERT_TRUE(SaveLoadManager::Save("pictured"));
    Handle<Q5Texture> picture = SaveLoadManager::GetSaveGameImage("pictured");
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_EQ(picture->mWidth, 250u);
    EXPECT_EQ(picture->mHeight, 2u);
    const std::string bytes = ReadUserFile("pictured.save");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x45\x56\x41\x53", 4));

    SaveLoadManager::sPictureStream.clear();
    ASSERT_TRUE(SaveLoadManager::Save("plain"));
    EXPECT_TRUE(SaveLoadManager::GetSaveGameImage("plain").IsEmpty());
    const std::string plain = ReadUserFile("plain.save");
    auto trailer = [](int32_t offset) {
        std::string t(8, '\0');
        for (int i = 0; i < 4; ++i) {
            t[i] = char(uint32_t(offset) >> (8 * i));
            t[4 + i] = "\x45\x56\x41\x53"[i];
        }
        return t;
    };
    for (int32_t offset : {-8, 0, int32_t(plain.size() + 8), int32_t(plain.size() + 1000000), INT32_MAX, 16}) {
        WriteUserFile("odd.save", plain + trailer(offset));
        EXPECT_TRUE(SaveLoadManager::GetSaveGameImage("odd").IsEmpty()) << offset;
    }
    WriteUserFile("tiny.save", "EVAS");
    EXPECT_TRUE(SaveLoadManager::GetSaveGameImage("tiny").IsEmpty());
    EXPECT_TRUE(SaveLoadManager::GetSaveGameImage("absent").IsEmpty());
    // The record made for a request stays, locked; a texture the game had cached keeps its lock state.
    HandleObjectInfo* made = mpCache->FindCachedObject("absent.d3dtx");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->IsUnloadable());
    HandleObjectInfo* art = mpCache->AddCachedObject("art.d3dtx", new Q5Texture());
    ASSERT_NE(art, nullptr);
    ASSERT_TRUE(art->IsUnloadable());
    EXPECT_TRUE(SaveLoadManager::GetSaveGameImage("art").IsEmpty());
    EXPECT_TRUE(art->IsUnloadable());
}

TEST(SaveGameNames, IncrementalNumbersFollowTheHighestExistingFile) {
    struct Row {
        const char* given;
        std::vector<String> existing;
        const char* want;
    } rows[] = {
        {"Chapter - 03.save", {"Chapter - 01.save", "Chapter - 07.save"}, "Chapter - 08.save"},
        {"Chapter", {}, "Chapter - 01.save"},
        {"Chapter - 05", {"Chapter - 02.save"}, "Chapter - 03.save"},
        {"Chapter", {"Chapter - 99.save"}, "Chapter - 100.save"},
        {"Chapter", {"Chapter - xx.save", "Chapter - 04.save", "Chapter.save"}, "Chapter - 05.save"},
        {"Chapter", {"Old Chapter - 12.save"}, "Chapter - 13.save"},
        {"saves/Chapter.txt", {"Chapter - 99999999999999.save"}, "Chapter - 999999999.save"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(NextIncrementalSaveName(IncrementalSaveBase(r.given), r.existing), r.want) << r.given;
    EXPECT_EQ(IncrementalSaveBase("a/b/Chapter - 03 - x.save"), "Chapter");
    const String longBase(600, 'x');
    EXPECT_EQ(NextIncrementalSaveName(longBase, {}), longBase + " - 01.save");
}

}  // namespace
