// Actor-to-agent maps (".aam") from arbitrary bytes: they load or are refused
// cleanly, and what loads answers its queries and is written again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzNamedFile.h"
#include "Acting/ActorAgentMapper.h"
#include "Acting/StyleGuide.h"
#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"

static std::string& sBytes = FuzzNamedFile::sBytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* spCache = nullptr;
    static std::string sSeed;
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        FuzzNamedFile::sName = "fuzz.aam";
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&FuzzNamedFile::Open, &FuzzNamedFile::Close);
        Acting_RegisterTypes();
        spCache = new ObjCacheMgr();
        ActorAgentMapper map;
        map.mActorAgentMap.SetKeyValue(Symbol("Narrator"), String("Tess"));
        map.mActionActors.insert("Stagehand");
        MetaStream w;
        if (w.Open("fuzz.aam", MetaStream::eMetaStream_Write)) {
            PerformMetaSerialize(&w, &map);
            w.Close();
        }
        sSeed = sBytes;
        return true;
    }();
    (void)sReady;
    if (size == 0) return 0;
    if (data[0] & 1) {
        // Spliced into a map this engine wrote.
        sBytes = sSeed;
        if (sBytes.empty()) return 0;
        const size_t at = size >= 2 ? size_t(data[1]) % sBytes.size() : 0;
        const size_t n = size > 2 ? size - 2 : 0;
        sBytes.replace(at, std::min(n, sBytes.size() - at), reinterpret_cast<const char*>(data + 2), n);
    } else {
        sBytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    {
        MetaStream s;
        if (!s.Open("fuzz.aam", MetaStream::eMetaStream_Read)) return 0;
        ActorAgentMapper map;
        const bool ok = PerformMetaSerialize(&s, &map);
        s.Close();
        if (ok) {
            map.ActorExists("Narrator");
            map.ActorToAgent("Narrator");
            for (const String& actor : map.mActionActors) map.IsActionLineActor(actor);
            MetaStream w;
            if (w.Open("fuzz.aam", MetaStream::eMetaStream_Write)) {
                PerformMetaSerialize(&w, &map);
                w.Close();
            }
        }
    }
    PropertySet::UpdatePropertyChanges();
    spCache->FlushAll();
    return 0;
}
