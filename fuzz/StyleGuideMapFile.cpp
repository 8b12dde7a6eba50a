// Style-guide override maps (".sgm") from arbitrary bytes: they load or are
// refused cleanly, and what loads is looked up and written again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzNamedFile.h"
#include "Acting/StyleGuide.h"
#include "Acting/StyleGuideMapper.h"
#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"

static std::string& sBytes = FuzzNamedFile::sBytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* spCache = nullptr;
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        FuzzNamedFile::sName = "fuzz.sgm";
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&FuzzNamedFile::Open, &FuzzNamedFile::Close);
        Acting_RegisterTypes();
        spCache = new ObjCacheMgr();
        return true;
    }();
    (void)sReady;
    sBytes.assign(reinterpret_cast<const char*>(data), size);
    {
        MetaStream s;
        if (!s.Open("fuzz.sgm", MetaStream::eMetaStream_Read)) return 0;
        StyleGuideMapper map;
        const bool ok = PerformMetaSerialize(&s, &map);
        s.Close();
        if (ok) {
            for (auto& [from, to] : map.mStyleGuideMap) map.mStyleGuideMap.find(to);
            MetaStream w;
            if (w.Open("fuzz.sgm", MetaStream::eMetaStream_Write)) {
                PerformMetaSerialize(&w, &map);
                w.Close();
            }
        }
    }
    spCache->FlushAll();
    return 0;
}
