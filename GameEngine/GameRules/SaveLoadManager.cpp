// Save games: choosing what a save keeps, writing it beside the old file and
// moving it over only when complete, checking a save whole before the running
// game is torn down, re-posing agents, the runtime sets and the picture.
#include "GameRules/SaveLoadManager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "Animation/PlaybackController.h"
#include "ClassicDialog/DialogManager.h"
#include "ClassicDialog/DialogUI.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgUtils.h"
#include "FileSystem/FileMemory.h"
#include "FileSystem/FileSysBase.h"
#include "Foundation/ConsoleBase.h"
#include "Game/GameEngine.h"
#include "Game/GameEngineSystem.h"
#include "Game/Platform.h"
#include "Game/UserSpaceScope.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Scene/Agent.h"
#include "Scene/Scene.h"
#include "Script/ScriptManager.h"

const char* const SaveLoadManager::kImageName = "SaveLoadImage.d3dtx";
String SaveLoadManager::sLoadFileName;
SaveGame SaveLoadManager::sLoadGame;
std::vector<char> SaveLoadManager::sPictureStream;

namespace {

FileSysBase* FileSys() { return FileSysBase::pgFileSys; }

MetaClassDescription* PropertySetType() { return MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription(); }

PropertySet* RuntimeSetOf(HandleObjectInfo* info, const MetaClassDescription* setType = PropertySetType()) {
    if (!info || info == HandleBase::kNotFound || info->mpObjectDescription != setType) return nullptr;
    if (!info->Loaded() || !info->mpObject) return nullptr;
    PropertySet* set = static_cast<PropertySet*>(info->mpObject);
    return (set->mPropertyFlags & PropertySet::eRuntimeProperties) ? set : nullptr;
}

const Symbol& VisibleKey() {
    static const Symbol sKey(Agent::kRuntimeVisibilityKey);
    return sKey;
}

// Whether a save keeps the set (after its redundant keys are gone). A set whose
// one key is its visibility, as the scene starts it, has nothing to keep.
bool WorthSaving(PropertySet* set) {
    set->RemoveRedundantKeys();
    const int keys = set->GetNumKeys();
    if (keys == 0) return false;
    if (keys > 1 || !set->ExistKey(VisibleKey(), false)) return true;
    bool visible = false, startVisible = false;
    return !(set->GetKeyValue(VisibleKey(), visible, PropertySet::eSearchParents) &&
             set->GetKeyValue(Scene::kSceneStartVisibilityKey, startVisible, PropertySet::eSearchParents) &&
             visible == startVisible);
}

bool IsSavedAgent(Agent* agent) {
    Scene* scene = agent->GetScene();
    if (!scene) return true;
    if (!scene->FindAgentInfo(agent->GetNameSymbol())) return false;
    bool transient = false;
    if (PropertySet* props = agent->GetPropertySet())
        props->GetKeyValue(Scene::kSceneTransientKey, transient, PropertySet::eSearchParents);
    return !transient && !(scene->GetFlags() & Scene::eExcludeFromSaveGames);
}

// The agents a save keeps, in the list's order; their fields are read off
// them as the head is written, not copied into the head's array first.
void CollectAgents(std::vector<Agent*>& agents) {
    agents.clear();
    agents.reserve(Agent::msAgentList.size());
    for (Agent* agent : Agent::msAgentList)
        if (agent->GetNode() && IsSavedAgent(agent)) agents.push_back(agent);
}

void SavedAgentFields(const void* context, int index, SaveGame::AgentFields& fields) {
    static const String sNone;
    const Agent* agent = (*static_cast<const std::vector<Agent*>*>(context))[index];
    const Node* node = agent->GetNode();
    fields.mpName = &agent->GetName();
    fields.mpPosition = &node->mLocalTransform.mTrans;
    fields.mpQuaternion = &node->mLocalTransform.mRot;
    Node* parent = node->GetParent();
    fields.mbAttached = parent != nullptr;
    fields.mpAttachedToAgent = &sNone;
    // The owner of a joint is the agent of the first node up that has one.
    Node* owned = parent;
    while (owned && !owned->GetAgent()) owned = owned->GetParent();
    if (Agent* owner = owned ? owned->GetAgent() : nullptr) {
        fields.mpAttachedToAgent = &owner->GetName();
        if (parent != owner->GetNode()) fields.mAttachedToNode = parent->mName;
    }
}

// The sets a save keeps, in the order of their names (the order they are written in).
using SavedSets = std::vector<std::pair<const String*, PropertySet*>>;

// The last save's sets in the order the cache walk met them, and the places
// of that walk in name order. The cache changes little from one save to the
// next: the same records usually come in the same order, and the order found
// last time need only be checked.
struct LastSetOrder {
    std::vector<HandleObjectInfo*> mInfos;
    std::vector<uint32_t>          mByName;   // no two of one name when as long as mInfos

    static LastSetOrder& Get() {
        static LastSetOrder* sOrder = new LastSetOrder();   // never destroyed, as SavedHead
        return *sOrder;
    }
};

// The sets in the last save's name order, when that order still holds
// (strictly ascending, so no name twice).
bool InLastOrder(const LastSetOrder& last, const std::vector<HandleObjectInfo*>& infos, SavedSets& sets) {
    if (infos != last.mInfos || last.mByName.size() != infos.size()) return false;
    SavedSets ordered;
    ordered.reserve(sets.size());
    for (uint32_t i : last.mByName) {
        if (!ordered.empty() && !(*ordered.back().first < *sets[i].first)) return false;
        ordered.push_back(sets[i]);
    }
    sets.swap(ordered);
    return true;
}

void CollectRuntimeSets(SaveGame& game, SavedSets& sets) {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache) return;
    std::vector<HandleObjectInfo*> infos;
    const MetaClassDescription* setType = PropertySetType();   // once, not per record
    for (HandleObjectInfo* info = cache->GetFirstObject(); info != HandleBase::kNotFound;
         info = cache->GetNextObject()) {
        PropertySet* set = RuntimeSetOf(info, setType);
        if (!set || (set->mPropertyFlags & PropertySet::eNeverSaved) || !WorthSaving(set)) continue;
        sets.emplace_back(&info->GetObjectName(), set);
        infos.push_back(info);
    }
    LastSetOrder& last = LastSetOrder::Get();
    if (!InLastOrder(last, infos, sets)) {
        // Sorted, each name goes at the end of the set; of two records of one
        // name the later is kept, as one name is stored once.
        std::vector<uint32_t> byName(sets.size());
        for (uint32_t i = 0; i < byName.size(); ++i) byName[i] = i;
        std::stable_sort(byName.begin(), byName.end(),
                         [&](uint32_t a, uint32_t b) { return *sets[a].first < *sets[b].first; });
        size_t kept = 0;
        for (size_t i = 0; i < byName.size(); ++i) {
            if (i + 1 < byName.size() && *sets[byName[i + 1]].first == *sets[byName[i]].first) continue;
            byName[kept++] = byName[i];
        }
        byName.resize(kept);
        SavedSets ordered;
        ordered.reserve(kept);
        for (uint32_t i : byName) ordered.push_back(sets[i]);
        sets.swap(ordered);
        last.mByName.swap(byName);
        last.mInfos.swap(infos);
    }
    // The names go in ascending order, each into a node of the last save's
    // names; the same names as last time stay as they are.
    Set<String>& names = game.mRuntimePropNames;
    if (names.size() == sets.size() &&
        std::equal(names.begin(), names.end(), sets.begin(), [](const String& n, const auto& e) { return n == *e.first; }))
        return;
    Set<String> spare;
    spare.swap(names);
    for (const auto& entry : sets) {
        if (spare.empty()) {
            names.emplace_hint(names.end(), *entry.first);
            continue;
        }
        auto node = spare.extract(spare.begin());
        node.value() = *entry.first;
        names.insert(names.end(), std::move(node));
    }
}

// The head of the last save: its agents' storage and its name nodes serve the next one.
SaveGame& SavedHead() {
    static SaveGame* sGame = new SaveGame();   // never destroyed: saves may run in static teardown
    return *sGame;
}

// A set written by its own serialize, as the type's dispatch would find it
// (a save writes hundreds of sets, and the lookup is a good part of a small one).
bool SerializeSet(MetaStream& stream, PropertySet* set) {
    return PropertySet::MetaOperation_Serialize(set, PropertySetType(), nullptr, &stream) == eMetaOp_Succeed;
}

// The set as a save stores it: without its parents.
bool WriteSet(MetaStream& stream, PropertySet* set) {
    if (set->GetParentList().empty()) return SerializeSet(stream, set);
    const std::vector<HandleLock<PropertySet>> parents = set->GetParentList();
    set->ClearParents();
    const bool ok = SerializeSet(stream, set);
    for (const HandleLock<PropertySet>& parent : parents) set->AddParent(parent, false);
    return ok;
}

constexpr size_t kKeptSaveBytes = size_t(8) << 20;

// The composing buffer stays for the next save, which has about the same size;
// a rare large save's is not kept.
void ReleaseIfLarge(StreamBytes& bytes) {
    if (bytes.capacity() > kKeptSaveBytes) StreamBytes().swap(bytes);
}

// The whole file in memory: the stream (head, sets, padding), then the picture
// and its trailer when there is one. The additional sets are never filled
// here: only the runtime sets are written.
bool ComposeSaveFile(const String& name, SaveGame& game, const std::vector<Agent*>& agents, const SavedSets& sets,
                     StreamBytes& bytes) {
    MetaStream stream;
    if (!stream.Open(name, MetaStream::eMetaStream_Write)) return false;
    const SaveGame::AgentSource source{int(agents.size()), &agents, &SavedAgentFields};
    bool ok = SaveGame::WriteHead(stream, game, source);
    for (const auto& entry : sets) ok = WriteSet(stream, entry.second) && ok;
    char padding[SaveLoadManager::kPaddingBytes] = {};
    stream.serialize_bytes(padding, sizeof padding);
    ok = stream.Close(bytes) && ok;
    const std::vector<char>& picture = SaveLoadManager::sPictureStream;
    if (!ok || picture.empty()) return ok;
    const int64_t offset = (int64_t)bytes.size();
    if (offset <= 0 || offset + (int64_t)picture.size() + 8 >= INT32_MAX) return false;
    uint8_t trailer[8];
    const int32_t start = (int32_t)offset;
    const uint32_t magic = SaveLoadManager::kPictureMagic;
    for (int i = 0; i < 4; ++i) {
        trailer[i] = uint8_t(uint32_t(start) >> (8 * i));
        trailer[4 + i] = uint8_t(magic >> (8 * i));
    }
    const size_t at = bytes.size();
    bytes.resize(at + picture.size() + sizeof trailer);
    std::memcpy(bytes.data() + at, picture.data(), picture.size());
    std::memcpy(bytes.data() + at + picture.size(), trailer, sizeof trailer);
    return true;
}

}  // namespace

// ---- Exits and the platform

void SetAllowExits(bool allow) {
    GameEngine::msExitReset.SetAllowExit(allow);
    GameEngine::msExitPower.SetAllowExit(allow);
    GameEngine::msExitChannel.SetAllowExit(allow);
    GameEngine::msExitManual.SetAllowExit(allow);
}

bool SaveLoadManager::PreparePlatformForSave() {
    const bool ready = !Platform::smInstance || Platform::smInstance->SavePrepare();
    if (ready) SetAllowExits(false);
    return ready;
}

void SaveLoadManager::CompletePlatformSave() {
    if (Platform::smInstance) Platform::smInstance->SaveComplete();
    SetAllowExits(true);
}

void SaveLoadManager::Shutdown() { ClearRuntimeProperties(true); }

// ---- Saving

String SaveLoadManager::SaveFilePath(const String& name) {
    String file = name.FileName();
    file.SetExtention("save");
    return (FileSys() ? FileSys()->GetHomeDirName(FileSysBase::eHome_User) : String()) + file;
}

bool SaveLoadManager::Save(const String& name) {
    if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) cache->ManageMemory();
    UserSpaceScope space;
    if (!PreparePlatformForSave()) return false;
    String file = name.FileName();
    file.SetExtention("save");
    const String path = SaveFilePath(name);
    Ptr<FileSys_Directory> home = FileSys() ? FileSys()->GetHomeDir(FileSysBase::eHome_User) : nullptr;
    if (file == ".save" || !home || !ObjCacheMgr::spGlobalObjCache) {
        ConsoleMessage(0, "FileSystem") << "SaveLoadManager::Save: Unable to save \"" << name << "\"\n";
        SetAllowExits(true);
        return false;
    }

    SaveGame& game = SavedHead();
    game.mLuaDoFile = ScriptManager::sMostRecentFile;
    game.mAdditionalPropNames.clear();
    game.mAgentInfo.Clear();
    static std::vector<Agent*> sAgents;
    CollectAgents(sAgents);
    SavedSets sets;
    CollectRuntimeSets(game, sets);

    // One write: a save reaches the disk in as few calls as the file allows.
    // Composed straight after the collection, while the game's objects are
    // still in the cache (making the file pushes them out).
    static StreamBytes sBytes;
    StreamBytes& bytes = sBytes;
    bytes.clear();
    bool ok = ComposeSaveFile(path + ".tmp", game, sAgents, sets, bytes);
    sAgents.clear();

    // Written beside the old save and moved over it once every byte is on the disk.
    const String temp = file + ".tmp";
    FileInterface* out = home->OpenFile(temp, eFileMode_Write);
    if (!out) {
        ReleaseIfLarge(bytes);
        ConsoleMessage(0, "FileSystem") << "SaveLoadManager::Save: Unable to open \"" << path << "\" for writing\n";
        SetAllowExits(true);
        return false;
    }
    ok = ok && out->Write(bytes.data(), (int)bytes.size()) == (int)bytes.size();
    ReleaseIfLarge(bytes);
    ok = out->Flush() == 0 && ok;
    if (ok) ok = home->CloseAndReplaceFile(out, temp, file);
    else home->CloseFile(out);
    if (!ok) {
        home->DeleteFile(temp);
        ConsoleMessage(0, "FileSystem") << "SaveLoadManager::Save: Unable to write \"" << path
                                        << "\"; the previous save is kept\n";
        SetAllowExits(true);
        return false;
    }
    GameEngine::SavePrefs(true);
    ConsoleMessage(0, "FileSystem") << "Created \"" << path << "\".\n";
    CompletePlatformSave();
    return true;
}

// ---- Loading

bool SaveLoadManager::IsAcceptedRestoreScript(const String& name) {
    if (name.empty() || name.HasFilePath() || name.find("..") != String::npos || name.find('\0') != String::npos)
        return false;
    const String ext = name.Extention().Lowered();
    if (ext != "lua" || !FileSys()) return false;
    String enciphered = name;
    enciphered.SetExtention("lenc");
    Ptr<FileSys_Directory> user = FileSys()->GetHomeDir(FileSysBase::eHome_User);
    const String userPath = user ? user->GetDirectoryName().Lowered() : String();
    // The lookup moves the working directory; it is put back.
    Ptr<FileSys_Directory> working = FileSys()->GetWorkingDirectoryPtr();
    bool found = false;
    for (const String& candidate : {name, enciphered}) {
        // Without a folder part the name is its own file name: one search tells
        // whether it exists and where.
        Ptr<FileSys_Directory> dir = FileSys()->FindResourceDirectory(candidate);
        if (dir && (userPath.empty() || !dir->GetDirectoryName().Lowered().StartsWith(userPath))) found = true;
        if (dir) break;
    }
    FileSys()->SetWorkingDirectory(working);
    return found;
}

namespace {

bool Refuse(const String& file, const String& why) {
    ConsoleMessage(0, "FileSystem") << "SaveLoadManager::Update: \"" << file << "\" " << why
                                    << "; the game goes on as it was\n";
    return false;
}

// Names the save may refill: sets that already are runtime sets, or names of
// nothing else, neither a cached object nor a resource a later load would find
// taken by the save's set.
bool IsRuntimeName(const String& name, const Symbol& nameSymbol) {
    if (name.empty()) return false;
    HandleObjectInfo* info =
        ObjCacheMgr::spGlobalObjCache ? ObjCacheMgr::spGlobalObjCache->FindCachedObject(name, nameSymbol) : nullptr;
    static const MetaClassDescription* const sSetType = PropertySetType();   // once, not per name
    if (info && info->mpObjectDescription != sSetType) return false;
    if (info && info->Loaded() && info->mpObject)
        return (static_cast<PropertySet*>(info->mpObject)->mPropertyFlags & PropertySet::eRuntimeProperties) != 0;
    return !ObjCacheMgr::ResourceExists(name);
}

void HandleCorruptFile() {
    if (FileSys()) FileSys()->HandleCorruptFile();
}

}  // namespace

namespace {

// A save's bytes, read from its file in one piece: the stream reads them in
// place, and the runtime sets are refilled from them after the teardown.
class SaveFileBytes : public StreamInterface {
public:
    SaveFileBytes() = default;
    ~SaveFileBytes() override { Spare().Give(std::move(mpBytes), mCapacity); }

    // False when the file cannot be read whole this way (the stream then opens it itself).
    bool Read(const String& name) {
        StreamInterface* file = MetaStream::OpenNamedFile(name, eFileMode_Read);
        if (!file) return false;
        bool ok = !file->GetSymbolTable() && (file->Seek(0, eSeek_Begin) == 0 || file->Tell() == 0);
        if (ok) {
            mDebugStrings = file->HasDebugStrings();
            mBlocking = file->HasBlocking();
            ok = ReadWhole(*file);
        }
        MetaStream::CloseNamedFile(file);
        mName = name;
        return ok;
    }

    int Seek(int offset, int whence) override {
        const int64_t to = whence == eSeek_Begin ? offset : whence == eSeek_Current ? (int64_t)mPos + offset
                                                                                   : (int64_t)mSize - offset;
        mPos = (int)std::clamp<int64_t>(to, 0, mSize);
        return mPos;
    }
    int Tell() override { return mPos; }
    int64_t FileSize() override { return mSize; }
    int Read(char* buffer, int count) override {
        const int n = std::clamp(mSize - mPos, 0, std::max(count, 0));
        if (n > 0) std::memcpy(buffer, mpBytes.get() + mPos, (size_t)n);
        mPos += n;
        return n;
    }
    int Write(const char*, int) override { return 0; }
    String GetFilename() const override { return mName; }
    bool HasDebugStrings() const override { return mDebugStrings; }
    bool HasBlocking() const override { return mBlocking; }
    SymbolTable* GetSymbolTable() const override { return nullptr; }
    const char* GetContiguousBytes(int position, int count, int& got) override {
        got = std::clamp(mSize - position, 0, std::max(count, 0));
        return got > 0 && position >= 0 ? mpBytes.get() + position : (got = 0, nullptr);
    }

private:
    // Room past a file's size, so that a save a little larger than the last
    // still comes in one read.
    static int Slack(int64_t size) { return (int)std::clamp<int64_t>(size / 8, 4096, 1 << 20); }

    // Whether the bytes end as a save ends: its padding, or a picture's trailer.
    bool EndsAsSave() const {
        if (mSize < SaveLoadManager::kPaddingBytes) return false;
        const char* tail = mpBytes.get() + mSize;
        uint32_t magic = 0;
        std::memcpy(&magic, tail - 4, 4);   // the file's bytes are little-endian, as this machine
        if (magic == SaveLoadManager::kPictureMagic) return true;
        const char* padding = tail - SaveLoadManager::kPaddingBytes;
        return padding[0] == 0 && std::memcmp(padding, padding + 1, SaveLoadManager::kPaddingBytes - 1) == 0;
    }

    // The file from its start into the kept buffer. The buffer is as large as
    // the last save read, with room to spare, so a save of about that size
    // comes in one read call and needs no question about its size: a read
    // that stops short with the bytes ending as a save ends is taken as the
    // end. Otherwise the reads go on until one returns nothing, and the file's
    // size is asked only when the buffer fills.
    bool ReadWhole(StreamInterface& file) {
        Spare().Take(mpBytes, mCapacity);
        mSize = 0;
        bool sized = false;
        for (;;) {
            if (mSize == mCapacity) {
                // Full: the file is larger than the buffer, or just as large.
                const int64_t size = sized ? (int64_t)mCapacity * 2 : file.FileSize();
                sized = true;
                const int64_t capacity = std::max<int64_t>(size, mSize) + Slack(size);
                if (size < 0 || capacity >= INT32_MAX) return false;
                // Not zeroed: every byte is read before it is used.
                std::unique_ptr<char[]> grown(new char[(size_t)capacity]);
                if (mSize) std::memcpy(grown.get(), mpBytes.get(), (size_t)mSize);
                mpBytes = std::move(grown);
                mCapacity = (int)capacity;
            }
            const int want = mCapacity - mSize;
            const int got = file.ReadSome(mpBytes.get() + mSize, want);
            if (got < 0) return false;
            if (got == 0) return true;
            mSize += got;
            if (got < want && EndsAsSave()) return true;
        }
    }

    // The buffer of the last save read, kept for the next one: a large
    // allocation per load costs more than reading the file.
    struct SpareBuffer {
        std::mutex              mLock;
        std::unique_ptr<char[]> mpBytes;
        int                     mCapacity = 0;
        static constexpr int    kMaxKept = 4 << 20;

        void Take(std::unique_ptr<char[]>& bytes, int& capacity) {
            std::lock_guard<std::mutex> g(mLock);
            bytes = std::move(mpBytes);
            capacity = bytes ? mCapacity : 0;
            mCapacity = 0;
        }
        void Give(std::unique_ptr<char[]> bytes, int capacity) {
            if (!bytes || capacity > kMaxKept) return;
            std::lock_guard<std::mutex> g(mLock);
            if (capacity > mCapacity) {
                mpBytes = std::move(bytes);
                mCapacity = capacity;
            }
        }
    };
    static SpareBuffer& Spare() {
        static SpareBuffer* sSpare = new SpareBuffer();   // never destroyed: loads may run in static teardown
        return *sSpare;
    }

    std::unique_ptr<char[]> mpBytes;
    int    mCapacity = 0;
    int    mSize = 0;
    int    mPos = 0;
    String mName;
    bool   mDebugStrings = true;
    bool   mBlocking = true;
};

// One stored runtime set: checked where it lies in the save's bytes, or read
// through the stream when it is not a plain one.
struct StoredSet {
    Symbol                       mName;   // the set's name as the cache hashes it
    PropertySet::PlainRecord     mPlain;
    std::unique_ptr<PropertySet> mpRead;
};

// A list a load fills, kept for the next load, which is most often about the
// size of the last: freed, the heap shrinks and the pages fault in again.
// Taken whole, so a load started from inside another makes a list of its own.
template <class T>
class KeptList {
public:
    KeptList() { mList.swap(Spare()); }
    ~KeptList() {
        mList.clear();
        std::vector<T>& spare = Spare();
        if (mList.capacity() <= kMaxKeptBytes / sizeof(T) && mList.capacity() >= spare.capacity()) mList.swap(spare);
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;
    std::vector<T>& operator*() { return mList; }

private:
    static constexpr size_t kMaxKeptBytes = size_t(4) << 20;
    static std::vector<T>& Spare() {
        static std::vector<T>* sSpare = new std::vector<T>();   // never destroyed: loads may run in static teardown
        return *sSpare;
    }
    std::vector<T> mList;
};

// Opens the save for reading, from its bytes in memory when it could read them whole.
bool OpenSave(const String& file, SaveFileBytes& bytes, MetaStream& stream, bool& inMemory) {
    inMemory = bytes.Read(file);
    const bool opened = inMemory ? stream.Open(Ptr<StreamInterface>(&bytes), MetaStream::eMetaStream_Read)
                                 : stream.Open(file, MetaStream::eMetaStream_Read);
    if (!opened) {
        if (stream.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt) HandleCorruptFile();
        return Refuse(file, "cannot be read");
    }
    return true;
}

// Reads and checks the head and every set the save names; a set lying in the
// save's bytes in memory that is a plain one is only checked.
bool CheckSaveFile(MetaStream& stream, const String& file, bool inMemory, SaveGame& game,
                   std::vector<StoredSet>& sets, std::vector<PropertySet::PlainKey>& keys) {
    auto corrupt = [&](const String& why) {
        HandleCorruptFile();
        stream.Close();
        return Refuse(file, why);
    };
    PerformMetaSerialize(&stream, &game);
    if (stream.GetErrorBits()) return corrupt("is damaged");
    if (game.mAgentInfo.GetSize() > SaveLoadManager::kMaxAgentInfos ||
        (int)game.mRuntimePropNames.size() > SaveLoadManager::kMaxPropSets)
        return corrupt("names too many agents or property sets");
    // Saves never store other sets: a file naming some was not written here.
    if (!game.mAdditionalPropNames.empty()) return corrupt("names property sets that are not runtime sets");
    sets.resize(game.mRuntimePropNames.size());
    size_t i = 0;
    for (const String& name : game.mRuntimePropNames) {
        sets[i].mName = Symbol(name);
        if (!IsRuntimeName(name, sets[i++].mName))
            return corrupt(String("would overwrite \"") + name + "\", which is not a runtime set");
    }
    if (!game.mLuaDoFile.empty() && !SaveLoadManager::IsAcceptedRestoreScript(game.mLuaDoFile))
        return corrupt(String("names the script \"") + game.mLuaDoFile + "\", which is not one of the game's");
    const bool blocked = stream.HasBlocking();
    keys.reserve(std::min<size_t>(sets.size() * 8, 1 << 16));
    // A run of plain sets is scanned from one view of the bytes, and the
    // stream moves past the run at once.
    const char* from = nullptr;
    const char* at = nullptr;
    const char* end = nullptr;
    auto consume = [&] {
        if (from && at != from) stream.Advance(int(at - from));
        from = at = end = nullptr;
    };
    for (StoredSet& stored : sets) {
        if (!from && inMemory && blocked) {
            int got = 0;
            from = at = stream.PeekBytes(stream.GetBytesRemaining(), got);
            end = at ? at + got : nullptr;
        }
        if (at && PropertySet::ScanPlainRecord(at, end, stream.HasDebugStrings(), stored.mPlain, &keys)) {
            at = stored.mPlain.mpEnd;
            continue;
        }
        consume();
        stored.mPlain = PropertySet::PlainRecord();
        stored.mpRead = std::make_unique<PropertySet>();
        if (!PerformMetaSerialize(&stream, stored.mpRead.get()) || stream.GetErrorBits()) return corrupt("is damaged");
        if (!stored.mpRead->GetParentList().empty()) return corrupt("gives a runtime set parents");
    }
    consume();
    if (!stream.Close()) return Refuse(file, "is damaged");
    return true;
}

// The stored set's keys, version and persistent flags into the runtime set.
void Refill(PropertySet& set, StoredSet& stored, const std::vector<PropertySet::PlainKey>& keys) {
    if (stored.mpRead) {
        set.mPropVersion = stored.mpRead->mPropVersion;
        set.mPropertyFlags |= stored.mpRead->mPropertyFlags & PropertySet::ePersistentFlags;
        set.MoveKeysFrom(*stored.mpRead);
        return;
    }
    set.mPropVersion = stored.mPlain.mVersion;
    set.mPropertyFlags |= stored.mPlain.mFlags & PropertySet::ePersistentFlags;
    set.FillPlainRecord(stored.mPlain, &keys);
}

}  // namespace

bool SaveLoadManager::ReadSaveFile(const String& file, SaveGame& game, std::vector<std::unique_ptr<PropertySet>>& sets) {
    SaveFileBytes bytes;
    MetaStream stream;
    bool inMemory = false;
    std::vector<StoredSet> stored;
    std::vector<PropertySet::PlainKey> keys;
    if (!OpenSave(file, bytes, stream, inMemory) || !CheckSaveFile(stream, file, inMemory, game, stored, keys))
        return false;
    for (StoredSet& s : stored) {
        if (!s.mpRead) {
            s.mpRead = std::make_unique<PropertySet>();
            Refill(*s.mpRead, s, keys);
        }
        sets.push_back(std::move(s.mpRead));
    }
    return true;
}

namespace {

// As ClearRuntimeProperties; with park, the sets that stay keep their plain
// key records aside for the refill (PropertySet::ParkKeys).
void ClearRuntimeSets(bool unlock, bool park) {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache) return;
    KeptList<HandleObjectInfo*> kept;
    std::vector<HandleObjectInfo*>& records = *kept;
    for (HandleObjectInfo* info = cache->GetFirstObject(); info != HandleBase::kNotFound;
         info = cache->GetNextObject())
        if (RuntimeSetOf(info)) records.push_back(info);
    for (HandleObjectInfo* info : records) {
        // Only the cache's own handle: nobody uses the set.
        if (info->HandlesBesideScripts() <= 1) {
            info->LockAsNotUnloadable(false);
            cache->FlushCachedObject(info);
            continue;
        }
        PropertySet* set = static_cast<PropertySet*>(info->mpObject);
        if (park) set->ParkKeys();
        else set->ClearKeys(true);
        if (unlock) info->LockAsNotUnloadable(false);
    }
}

// With parkRuntimeKeys (a load that refills the runtime sets next), the
// runtime sets keep their key records aside until PropertySet::DropParkedKeys.
void TearDownGame(bool parkRuntimeKeys) {
    if (DlgUtils::Dialog20Enabled()) {
        DlgManager::OnChangeScenes();
    } else {
        DialogUI::ShutDown();
        DialogManager::DeleteAll();
    }
    Scene::ShutdownAll();
    ScriptManager::Shutdown();
    ClearRuntimeSets(false, parkRuntimeKeys);
    PlaybackController::TerminateAll();
    PlaybackController::GarbageCollect();
    if (ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache) cache->FlushAll();
}

}  // namespace

bool SaveLoadManager::Update() {
    if (sLoadFileName.empty()) return false;
    String name = sLoadFileName;
    sLoadFileName.clear();
    if (name.Extention() == "lua") {
        TearDownGame(false);
        ScriptManager::Load(name, false);
        return true;
    }
    UserSpaceScope space;
    String file = name.FileName();
    file.SetExtention("save");
    if (!FileSys() || !ObjCacheMgr::spGlobalObjCache) return Refuse(file, "cannot be read");
    SaveFileBytes bytes;
    MetaStream stream;
    bool inMemory = false;
    SaveGame game;
    KeptList<StoredSet> keptSets;
    KeptList<PropertySet::PlainKey> keptKeys;
    KeptList<std::string_view> keptRestored;
    std::vector<StoredSet>& sets = *keptSets;
    std::vector<PropertySet::PlainKey>& keys = *keptKeys;
    if (!OpenSave(file, bytes, stream, inMemory) || !CheckSaveFile(stream, file, inMemory, game, sets, keys))
        return false;

    TearDownGame(true);
    sLoadGame.mLuaDoFile = std::move(game.mLuaDoFile);
    sLoadGame.mAgentInfo.Swap(game.mAgentInfo);
    SaveGame::RecycleNames(sLoadGame.mRuntimePropNames);
    sLoadGame.mRuntimePropNames = std::move(game.mRuntimePropNames);
    sLoadGame.mAdditionalPropNames = std::move(game.mAdditionalPropNames);
    size_t i = 0;
    std::vector<std::string_view>& restored = *keptRestored;
    restored.reserve(sLoadGame.mRuntimePropNames.size());
    for (const String& setName : sLoadGame.mRuntimePropNames) {
        StoredSet& stored = sets[i++];
        Handle<PropertySet> handle = RuntimeProperties(setName, stored.mName);
        PropertySet* set = handle.IsEmpty() ? nullptr : handle.GetObject();
        if (!set) continue;
        set->ClearKeys(true);
        restored.push_back(setName);
        // The file was checked whole: the sets are filled from its bytes, or taken over when read.
        Refill(*set, stored, keys);
    }
    // One restore line per set, in name order, handed out at once.
    ConsoleBase::Get().WriteLines(5, "Restored from save game:  ", restored);
    PropertySet::DropParkedKeys();
    // The read sets go last first: the last one read is the last one the modified list holds.
    while (!sets.empty()) sets.pop_back();
    for (SaveGame::AgentInfo& info : sLoadGame.mAgentInfo) info.mbRestored = false;
    if (!sLoadGame.mLuaDoFile.empty()) ScriptManager::Load(sLoadGame.mLuaDoFile, true);
    return true;
}

void SaveLoadManager::RestoreAgents() {
    for (SaveGame::AgentInfo& info : sLoadGame.mAgentInfo) {
        if (info.mbRestored) continue;
        Agent* agent = Agent::FindAgent(Symbol(info.mAgentName));
        Node* node = agent ? agent->GetNode() : nullptr;
        if (!node) continue;
        node->SetLocalPosition(info.mPosition);
        node->SetLocalQuaternion(info.mQuaternion);
        if (info.mbAttached) {
            if (Agent* target = Agent::FindAgent(Symbol(info.mAttachedToAgent))) {
                Ptr<Node> parent = target->GetNode();
                if (info.mAttachedToNode != Symbol::EmptySymbol) parent = target->GetChildNode(info.mAttachedToNode);
                node->UnAttach(false);
                if (parent && parent.get() != node) node->AttachTo(parent, false);
            }
        }
        info.mbRestored = true;
    }
}

// ---- Runtime sets

Handle<PropertySet> SaveLoadManager::GetRuntimeProperties(const String& name) {
    return RuntimeProperties(name, Symbol(name));
}

Handle<PropertySet> SaveLoadManager::RuntimeProperties(const String& name, const Symbol& nameSymbol) {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache || name.empty()) return Handle<PropertySet>();
    HandleObjectInfo* info = cache->FindCachedObject(name, nameSymbol);
    if (info && info->mpObjectDescription != PropertySetType()) {
        ConsoleMessage(0) << "SaveLoadManager::GetRuntimeProperties: \"" << name
                          << "\" is cached as another type; no runtime set\n";
        return Handle<PropertySet>();
    }
    if (!info || !info->mpObject || !info->Loaded()) {
        PropertySet* set = new PropertySet();
        set->mPropertyFlags |= PropertySet::eRuntimeProperties;
        if (info) {
            info->ResetLoadStatus();
            info->mFlags &= ~HandleObjectInfo::eReloadPending;
            info->SetHandleObjectPointer(set);
            PerformMetaOperation(set, PropertySetType(), nullptr, eMetaOpAddToCache, nullptr, info);
        } else if (!(info = cache->AddCachedObject(name, set))) {
            delete set;
            return Handle<PropertySet>();
        }
        info->mFlags |= HandleObjectInfo::eLoaded;
    }
    info->LockAsNotUnloadable(true);
    return Handle<PropertySet>(info);
}

void SaveLoadManager::DeleteRuntimeProperties(const Handle<PropertySet>& handle) {
    HandleObjectInfo* info = handle.GetHandleObjectInfo();
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!info || info == HandleBase::kNotFound || !cache) return;
    info->LockAsNotUnloadable(false);
    cache->FlushCachedObject(info);
}

void SaveLoadManager::ClearRuntimeProperties(bool unlock) { ClearRuntimeSets(unlock, false); }

void SaveLoadManager::ReleaseRuntimeProperties(const Handle<PropertySet>& handle) {
    HandleObjectInfo* info = handle.GetHandleObjectInfo();
    if (!info || info == HandleBase::kNotFound) return;
    info->LockAsNotUnloadable(false);
    info->mLastUseFrame = 0;
}

// ---- The picture

namespace {

}  // namespace

// At most kPictureMaxSide a side, each pixel the mean of those it covers.
std::vector<char> SaveLoadManager::MakePictureStream(const std::vector<unsigned char>& rgba, unsigned long w,
                                                     unsigned long h) {
    if (w == 0 || h == 0 || rgba.size() < w * h * 4) return {};
    const unsigned long step = std::max(1ul, (std::max(w, h) + SaveLoadManager::kPictureMaxSide - 1) /
                                                 SaveLoadManager::kPictureMaxSide);
    const unsigned long tw = std::max(1ul, w / step), th = std::max(1ul, h / step);
    std::vector<uint8_t> pvr(52 + tw * th * 2);
    const uint32_t header[13] = {52, uint32_t(th), uint32_t(tw), 0, 0x13, uint32_t(tw * th * 2), 16,
                                 0, 0, 0, 0, 0x21525650u, 1};
    std::memcpy(pvr.data(), header, 52);
    for (unsigned long y = 0; y < th; ++y)
        for (unsigned long x = 0; x < tw; ++x) {
            unsigned sum[3] = {0, 0, 0};
            for (unsigned long dy = 0; dy < step; ++dy)
                for (unsigned long dx = 0; dx < step; ++dx) {
                    const unsigned char* p = &rgba[((y * step + dy) * w + x * step + dx) * 4];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                }
            const unsigned n = unsigned(step * step);
            const uint16_t v = uint16_t(((sum[0] / n) >> 3) << 11 | ((sum[1] / n) >> 2) << 5 | ((sum[2] / n) >> 3));
            pvr[52 + (y * tw + x) * 2] = uint8_t(v);
            pvr[52 + (y * tw + x) * 2 + 1] = uint8_t(v >> 8);
        }
    Q5Texture tex;
    tex.mName = SaveLoadManager::kImageName;
    tex.mNumMipLevels = 1;
    tex.mbIsMipMapped = false;
    tex.mWidth = unsigned(tw);
    tex.mHeight = unsigned(th);
    tex.mTextureDataFormats = Flags(0x400);
    tex.mAlphaMode = Q5Texture::eTxNoAlpha;
    tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapU, eTxWrap_Clamp);
    tex.mSamplerState.InternalSetSamplerState(Q5SamplerStateBlock::eSamplerWrapV, eTxWrap_Clamp);
    tex.mDataHolder[0].SetData(int(pvr.size()), pvr.data());
    FileMemory* memory = new FileMemory();
    memory->Open(SaveLoadManager::kImageName, eFileMode_Write, 0);
    std::vector<char> bytes;
    {
        MetaStream stream;
        if (stream.Open(Ptr<FileInterface>(memory), MetaStream::eMetaStream_Write) &&
            PerformMetaSerialize(&stream, &tex) && stream.Close()) {
            bytes.resize((size_t)memory->FileSize());
            memory->Seek(0, eSeek_Begin);
            memory->Read(bytes.data(), int(bytes.size()));
        }
    }
    delete memory;
    return bytes;
}

namespace {

// The texture of that name, made and added when the cache has none; locked as
// not unloadable when made here, or always with lockExisting.
Handle<Q5Texture> CachedTexture(const String& name, bool lockExisting) {
    ObjCacheMgr* cache = ObjCacheMgr::spGlobalObjCache;
    if (!cache) return Handle<Q5Texture>();
    HandleObjectInfo* info = cache->FindCachedObject(name);
    bool lock = lockExisting;
    if (!info) {
        lock = true;
        Q5Texture* tex = new Q5Texture();
        tex->mName = name;
        info = cache->AddCachedObject(name, tex);
        if (!info) {
            delete tex;
            return Handle<Q5Texture>();
        }
    }
    Handle<Q5Texture> handle(info);
    if (lock && !handle.IsEmpty()) info->LockAsNotUnloadable(true);
    return handle;
}

}  // namespace

void SaveLoadManager::CaptureSaveGameImage() {
    Handle<Q5Texture> handle = CachedTexture(kImageName, true);
    if (Q5Texture* tex = handle.IsEmpty() ? nullptr : handle.GetObject()) tex->CaptureBackBuffer();
    std::vector<unsigned char> rgba;
    unsigned long w = 0, h = 0;
    sPictureStream.clear();
    if (RenderDevice::CaptureBackBuffer(rgba, w, h)) sPictureStream = MakePictureStream(rgba, w, h);
}

bool SaveLoadManager::PictureOffset(const uint8_t tail[8], int64_t fileSize, int32_t& offset) {
    uint32_t start = 0, magic = 0;
    for (int i = 0; i < 4; ++i) {
        start |= uint32_t(tail[i]) << (8 * i);
        magic |= uint32_t(tail[4 + i]) << (8 * i);
    }
    if (magic != kPictureMagic) return false;
    offset = int32_t(start);
    // The picture lies after the save and before the trailer.
    if (offset <= 0 || offset >= fileSize - 8) {
        ConsoleMessage(0) << "SaveLoadManager::GetSaveGameImage: the picture offset " << offset
                          << " lies outside the file\n";
        return false;
    }
    return true;
}

Handle<Q5Texture> SaveLoadManager::GetSaveGameImage(const String& name) {
    String texName = name.FileName();
    texName.SetExtention("d3dtx");
    Handle<Q5Texture> handle = CachedTexture(texName, false);
    UserSpaceScope space;
    String file = name.FileName();
    file.SetExtention("save");
    Q5Texture* tex = handle.IsEmpty() ? nullptr : handle.GetObject();
    if (!tex || !FileSys() || !FileSys()->ExistResource(file)) return Handle<Q5Texture>();
    FileInterface* in = FileSys()->OpenFile(file, eFileMode_Read, 0);
    if (!in) return Handle<Q5Texture>();
    const int64_t size = in->FileSize();
    uint8_t tail[8] = {};
    bool read = size >= 8 && size < INT32_MAX;
    if (read) {
        in->Seek(int(size - 8), eSeek_Begin);
        read = in->Read(reinterpret_cast<char*>(tail), 8) == 8;
    }
    FileSys()->CloseFile(in);
    if (!read) return Handle<Q5Texture>();
    int32_t offset = 0;
    if (!PictureOffset(tail, size, offset)) return Handle<Q5Texture>();
    tex->Free();
    MetaStream stream;
    if (!stream.Open(file, MetaStream::eMetaStream_Read, offset)) return Handle<Q5Texture>();
    const bool ok = PerformMetaSerialize(&stream, tex) && !(stream.GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
    stream.Close();
    if (!ok) {
        tex->Free();
        return Handle<Q5Texture>();
    }
    return handle;
}
