// Style guides from arbitrary bytes: a ".style" file must load or be refused
// cleanly, in either layout, and what loads is searched, copied and written
// again. The first byte chooses how the bytes are used: bit 0 set, they are
// spliced into a guide this engine wrote (bit 1 picks the old layout); clear,
// they are the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzNamedFile.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/ObjectModelServices.h"
#include "ObjectModel/PerformMetaOperation.h"

static std::string& sBytes = FuzzNamedFile::sBytes;

static void Fill(ActingPaletteClass& pc, const char* name) {
    pc.mName = name;
    pc.mAlternateNames.Push_Back(String(name) + " too");
    pc.SetPriority(3);
    ActingPaletteGroup* g = pc.AddActingPaletteGroup("");
    g->mIdle.SetFileName("idle.anm");
    g->mIdleTransitionTimeOverride = 0.5f;
    ActingPalette* p = pc.AddPalette();
    p->mGroupMembershipUID = g->miUniqueID;
    p->AddResource("wave.anm")->SetFadeInOut(0.2f);
    p->AddResource("nod.chore");
}

static std::string Seed(bool oldLayout) {
    StyleGuide guide;
    MetaStream stream;
    if (!stream.Open("fuzz.style", MetaStream::eMetaStream_Write)) return std::string();
    if (oldLayout) {
        for (const char* name : {"calm", "angry"}) {
            ActingPaletteClass pc;
            Fill(pc, name);
            pc.miUniqueID = guide.GetNextUniqueID(true);
            guide.mPaletteClasses.Push_Back(pc);
        }
        guide.mDefPaletteClassIndex = 1;
        Meta::MetaOperation_Serialize(&guide, MetaClassDescription_Typed<StyleGuide>::GetMetaClassDescription(),
                                      nullptr, &stream);
    } else {
        Fill(*guide.AddPaletteClass(true), "calm");
        Fill(*guide.AddPaletteClass(false), "angry");
        PerformMetaSerialize(&stream, &guide);
    }
    stream.Close();
    return sBytes;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ObjCacheMgr* spCache = nullptr;
    static std::string sSeeds[2];
    static const bool sReady = [] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        StdGlobals::Initialize();
        MetaStream::Initialize();
        FuzzNamedFile::sName = "fuzz.style";
        GetObjectModelServices().mMetaStream = MetaStream::Services::Of(&FuzzNamedFile::Open, &FuzzNamedFile::Close);
        Animation_RegisterTypes();
        Acting_RegisterTypes();
        spCache = new ObjCacheMgr();
        sSeeds[0] = Seed(false);
        sSeeds[1] = Seed(true);
        return true;
    }();
    (void)sReady;
    if (size == 0) return 0;
    if (!FuzzNamedFile::SetFromInput(sSeeds[(data[0] >> 1) & 1], data, size)) return 0;
    {
        MetaStream s;
        if (!s.Open("fuzz.style", MetaStream::eMetaStream_Read)) return 0;
        StyleGuide guide;
        const bool ok = PerformMetaSerialize(&s, &guide);
        s.Close();
        if (ok) {
            guide.FindPaletteClass("calm");
            guide.GetDefaultPaletteClass();
            Set<String> names;
            guide.GetDependentResources(names);
            StyleGuide copy;
            for (auto& pc : guide.mPaletteClassPtrs) {
                pc->DuplicateSelf(*copy.AddPaletteClass(false), copy, copy.GetOverridableValuesHandle());
                ActingPaletteClass byValue(*pc);
                for (auto& p : byValue.GetPalettes()) p->GetScaleRange();
            }
            MetaStream w;
            if (w.Open("fuzz.style", MetaStream::eMetaStream_Write)) {
                PerformMetaSerialize(&w, &copy);
                w.Close();
            }
        }
    }
    spCache->FlushAll();
    return 0;
}
