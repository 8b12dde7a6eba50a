// Save files from arbitrary bytes: read and checked whole as the loader does
// before it touches the running game, and their picture trailer followed when
// it points inside the file; also the bytes as a stored set read in place.
// The first byte chooses how the bytes are used: odd, they are spliced into a save this engine wrote (so mutation reaches the
// runtime sets behind a valid head); even, they are the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzNamedFile.h"
#include "Containers/StdGlobals.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "GameRules/SaveGame.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "Render/Q5Texture.h"

static std::string& sBytes = FuzzNamedFile::sBytes;

// A save with two agents and two runtime sets, as Save lays it out.
static std::string Seed() {
    SaveGame game;
    for (const char* n : {"Hero", "Sword"}) {
        SaveGame::AgentInfo& info = game.mAgentInfo.Push_Back();
        info.mAgentName = n;
        info.mbAttached = n[0] == 'S';
        info.mAttachedToAgent = info.mbAttached ? "Hero" : "";
        info.mAttachedToNode = Symbol(info.mbAttached ? "hand" : "");
    }
    game.mRuntimePropNames = {"a runtime", "b runtime"};
    PropertySet a, b;
    a.SetKeyValue(Symbol("Health"), 3);
    a.SetKeyValue(Symbol("Name"), String("Hero"));
    b.SetKeyValue(Symbol("Inactive"), true);
    b.SetKeyValue(Symbol("Speed"), 1.5f);
    MetaStream stream;
    if (stream.Open("fuzz.save", MetaStream::eMetaStream_Write)) {
        PerformMetaSerialize(&stream, &game);
        PerformMetaSerialize(&stream, &a);
        PerformMetaSerialize(&stream, &b);
        char zeros[SaveLoadManager::kPaddingBytes] = {};
        stream.serialize_bytes(zeros, sizeof zeros);
        stream.Close();
    }
    return sBytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string sSeed = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        FuzzNamedFile::sName = "fuzz.save";
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&FuzzNamedFile::Open, &FuzzNamedFile::Close);
        SaveGame_RegisterTypes();
        MetaClassDescription_Typed<Q5Texture>::GetMetaClassDescription();
        static ObjCacheMgr sCache;
        return Seed();
    }();
    if (size == 0) return 0;
    if (!FuzzNamedFile::SetFromInput(sSeed, data, size)) return 0;
    SaveGame game;
    std::vector<std::unique_ptr<PropertySet>> sets;
    SaveLoadManager::ReadSaveFile("fuzz.save", game, sets);

    // A stored set read in place from the bytes, as a load refills runtime sets:
    // into a fresh set, and through the scan's list of keys into a set whose
    // keys were parked.
    for (bool debugStrings : {true, false}) {
        PropertySet::PlainRecord record;
        std::vector<PropertySet::PlainKey> keys;
        if (PropertySet::ScanPlainRecord(sBytes.data(), sBytes.data() + sBytes.size(), debugStrings, record, &keys)) {
            PropertySet set, parked;
            set.FillPlainRecord(record);
            parked.SetKeyValue(Symbol("a"), 1);
            parked.SetKeyValue(Symbol("b"), String("a text longer than any inline string"));
            parked.ParkKeys();
            parked.FillPlainRecord(record, &keys);
            PropertySet::DropParkedKeys();
        }
    }

    int32_t offset = 0;
    if (sBytes.size() >= 8 &&
        SaveLoadManager::PictureOffset(reinterpret_cast<const uint8_t*>(sBytes.data() + sBytes.size() - 8),
                                       (int64_t)sBytes.size(), offset)) {
        MetaStream picture;
        if (picture.Open("fuzz.save", MetaStream::eMetaStream_Read, offset)) {
            Q5Texture tex;
            PerformMetaSerialize(&picture, &tex);
            picture.Close();
        }
    }
    return 0;
}
