// The registered layouts against the committed member table of the file
// formats: every class in the table is registered with its members in order,
// under the table's type names and flags, except for the differences the
// allowance file lists with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/AnimationManager.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/PlaybackController.h"
#include "Animation/Q5VertexBufferSample.h"
#include "Audio/AudioData.h"
#include "Audio/VoiceData.h"
#include "Containers/MetaInitialize.h"
#include "DialogExecution/DlgNodeInstanceSequence.h"
#include "Animation/Chore.h"
#include "ClassicDialog/DialogInstance.h"
#include "DialogGraph/DlgLine.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgObjID.h"
#include "Effects/Q5EffectBinary.h"
#include "Effects/Q5EffectBinaryData.h"
#include "Game/GameWindowRect.h"
#include "Game/InputMapper.h"
#include "Game/PlatformInputMapper.h"
#include "Localization/LanguageDB.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LocalizationServices.h"
#include "Localization/Note.h"
#include "Movement/FootSteps.h"
#include "Movement/Mover.h"
#include "Movement/NavCam.h"
#include "Movement/PathMover.h"
#include "Movement/WalkAnimator.h"
#include "Render/D3DMesh.h"
#include "Render/Font.h"
#include "Render/Q5Texture.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/RenderObject_Text.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/LightInstance.h"
#include "Scene/MoviePlayer.h"
#include "Scene/RenderObject_Viewport.h"
#include "Scene/Scene.h"
#include "Scene/Selectable.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"
#include "Scene/SoundReverbPreset.h"
#include "Scene/Trigger.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaRegistryListing.h"
#include "ObjectModel/MetaStream.h"
#include "TestFiles.h"

namespace {

struct Member {
    std::string name, type, flags;   // "-": the table gives none
};
using Layouts = std::map<std::string, std::vector<Member>>;

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, '\t');) out.push_back(f);
    return out;
}

// The listing, parsed back: class -> members.
Layouts Registered(const std::string& listing) {
    Layouts out;
    std::stringstream in(listing);
    std::vector<Member>* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Split(line);
        if (f.size() == 3 && f[0] == "class") current = &out[f[1]];
        else if (f.size() == 4 && f[0].empty() && current) current->push_back({f[1], f[2], f[3]});
        else ADD_FAILURE() << "listing line not understood: " << line;
    }
    return out;
}

Layouts Table(const std::string& text) {
    Layouts out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Split(line);
        if (f.size() != 5) {
            ADD_FAILURE() << "table line not understood: " << line;
            continue;
        }
        out[f[0]].push_back({f[2], f[3], f[4]});
    }
    return out;
}

// Key -> reason.
std::map<std::string, std::string> Allowances(const std::string& text) {
    std::map<std::string, std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        const std::string reason = tab == std::string::npos ? "" : line.substr(tab + 1);
        EXPECT_NE(reason.find_first_not_of(" \t"), std::string::npos) << "allowance without a reason: " << key;
        out[key] = reason;
    }
    return out;
}

unsigned long Hex(const std::string& s) { return std::stoul(s, nullptr, 16); }

// Every difference between the table and the registry, as allowance keys:
// "C: not registered", "C::m: missing", "C::m: not in the table",
// "C::m: position", "C::m: type R, not T", "C::m: flags R, not F", and for
// pointer members, which share one description, "Ptr members".
std::set<std::string> Differences(const Layouts& table, const Layouts& registered) {
    std::set<std::string> out;
    for (const auto& [cls, expected] : table) {
        auto it = registered.find(cls);
        if (it == registered.end()) {
            out.insert(cls + ": not registered");
            continue;
        }
        const std::vector<Member>& actual = it->second;
        std::map<std::string, size_t> position;
        for (size_t i = 0; i < actual.size(); ++i) position.emplace(actual[i].name, i);
        std::set<std::string> named;
        size_t last = 0;   // registered position of the previous table member found
        for (size_t i = 0; i < expected.size(); ++i) {
            const Member& e = expected[i];
            const std::string key = cls + "::" + e.name;
            named.insert(e.name);
            auto p = position.find(e.name);
            if (p == position.end()) {
                out.insert(key + ": missing");
                continue;
            }
            const Member& a = actual[p->second];
            // Out of the table's order among the members both name.
            if (i && p->second < last) out.insert(key + ": position");
            last = std::max(last, p->second);
            if (e.type != "-" && a.type != e.type) {
                if (a.type == "PtrBase" && e.type.rfind("Ptr<", 0) == 0) out.insert("Ptr members");
                else out.insert(key + ": type " + a.type + ", not " + e.type);
            }
            if (e.flags != "-" && Hex(a.flags) != Hex(e.flags))
                out.insert(key + ": flags " + a.flags + ", not " + e.flags);
        }
        for (const Member& a : actual)
            if (!named.count(a.name)) out.insert(cls + "::" + a.name + ": not in the table");
    }
    return out;
}

class RegistryTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ConnectServices();
        Meta::Initialize();
        Meta::Initialize2();
        MetaStream::Initialize();
        // Types the engine describes on first use (elements of containers,
        // resources and objects made at run time): described here as their
        // first use would.
        MetaClassDescription_Typed<Agent>::GetMetaClassDescription();
        MetaClassDescription_Typed<AudioData>::GetMetaClassDescription();
        MetaClassDescription_Typed<VoiceData>::GetMetaClassDescription();
        MetaClassDescription_Typed<D3DMesh::TriangleSet>::GetMetaClassDescription();
        MetaClassDescription_Typed<DlgLine>::GetMetaClassDescription();
        MetaClassDescription_Typed<DlgNodeInstanceSequence::ElemInstanceData>::GetMetaClassDescription();
        MetaClassDescription_Typed<Font>::GetMetaClassDescription();
        MetaClassDescription_Typed<LanguageLookupMap::DlgIDSet>::GetMetaClassDescription();
        MetaClassDescription_Typed<NavCam>::GetMetaClassDescription();
        MetaClassDescription_Typed<Note::Entry>::GetMetaClassDescription();
        MetaClassDescription_Typed<PathMover>::GetMetaClassDescription();
        MetaClassDescription_Typed<PlaybackController>::GetMetaClassDescription();
        MetaClassDescription_Typed<Q5Texture>::GetMetaClassDescription();
        MetaClassDescription_Typed<RenderObject_Text>::GetMetaClassDescription();
        MetaClassDescription_Typed<WalkAnimator>::GetMetaClassDescription();
        MetaClassDescription_Typed<AnimationManager>::GetMetaClassDescription();
        MetaClassDescription_Typed<Camera>::GetMetaClassDescription();
        MetaClassDescription_Typed<ChoreAgentInst>::GetMetaClassDescription();
        MetaClassDescription_Typed<DialogInstance::BGChoreState>::GetMetaClassDescription();
        MetaClassDescription_Typed<DialogInstanceID>::GetMetaClassDescription();
        MetaClassDescription_Typed<DlgNodeExchange::Entry>::GetMetaClassDescription();
        MetaClassDescription_Typed<DlgObjIDAndDlg>::GetMetaClassDescription();
        MetaClassDescription_Typed<FootSteps>::GetMetaClassDescription();
        MetaClassDescription_Typed<InputMapper>::GetMetaClassDescription();
        MetaClassDescription_Typed<InputMapper::RawEvent>::GetMetaClassDescription();
        MetaClassDescription_Typed<PlatformInputMapper::EventMapping>::GetMetaClassDescription();
        MetaClassDescription_Typed<LightInstance>::GetMetaClassDescription();
        MetaClassDescription_Typed<Mover>::GetMetaClassDescription();
        MetaClassDescription_Typed<MoviePlayer>::GetMetaClassDescription();
        MetaClassDescription_Typed<Q5EffectBinary>::GetMetaClassDescription();
        MetaClassDescription_Typed<Q5EffectBinaryDataCg_GL>::GetMetaClassDescription();
        MetaClassDescription_Typed<Q5RenderStateBlock>::GetMetaClassDescription();
        MetaClassDescription_Typed<Q5VertexSampleDataBase>::GetMetaClassDescription();
        MetaClassDescription_Typed<Rect>::GetMetaClassDescription();
        MetaClassDescription_Typed<RenderObject_Viewport>::GetMetaClassDescription();
        MetaClassDescription_Typed<Scene>::GetMetaClassDescription();
        MetaClassDescription_Typed<Selectable>::GetMetaClassDescription();
        MetaClassDescription_Typed<SkeletonInstance>::GetMetaClassDescription();
        MetaClassDescription_Typed<SoundReverbPreset>::GetMetaClassDescription();
        MetaClassDescription_Typed<Trigger>::GetMetaClassDescription();
        MetaClassDescription_Typed<InputMapper::EventMapping>::GetMetaClassDescription();
        MetaClassDescription_Typed<ProjectDatabaseIDPair>::GetMetaClassDescription();
        MetaClassDescription_Typed<ChoreResource::Block>::GetMetaClassDescription();
        MetaClassDescription_Typed<Scene::AgentInfo>::GetMetaClassDescription();
        MetaClassDescription_Typed<Skeleton>::GetMetaClassDescription();
        MetaClassDescription_Typed<Skeleton::Entry>::GetMetaClassDescription();
        MetaClassDescription_Typed<SkeletonInstance::SklNodeData>::GetMetaClassDescription();
    }
};

TEST_F(RegistryTable, ListingNamesEveryClassMemberTypeAndFlags) {
    const Layouts registered = Registered(MetaRegistryListing());
    ASSERT_TRUE(registered.count("DialogBase"));
    const std::vector<Member>& base = registered.at("DialogBase");
    ASSERT_GE(base.size(), 2u);
    EXPECT_EQ(base[0].name, "mDialogElemType");
    EXPECT_EQ(base[0].type, "int");
    EXPECT_EQ(Hex(base[0].flags), 0x40u);
    EXPECT_EQ(base[1].type, "unsigned long");
    // Types the files name are there from start-up, not from first use.
    EXPECT_TRUE(registered.count("unsigned long"));
    EXPECT_TRUE(registered.count("Flags"));
}

TEST_F(RegistryTable, RegisteredLayoutsMatchTheTableButForAllowances) {
    const std::string dir = QV_SOURCE_DIR "/tests/Services/data/";
    const std::string tableText = ReadTestFile(dir + "registered_members.tsv");
    const std::string allowText = ReadTestFile(dir + "registry_allowances.tsv");
    ASSERT_FALSE(tableText.empty());
    const Layouts table = Table(tableText);
    const std::map<std::string, std::string> allowed = Allowances(allowText);
    const std::set<std::string> found = Differences(table, Registered(MetaRegistryListing()));
    for (const std::string& d : found)
        EXPECT_TRUE(allowed.count(d)) << "not allowed: " << d;
    // An allowance that no longer matches anything is out of date.
    for (const auto& [key, reason] : allowed)
        EXPECT_TRUE(found.count(key)) << "allowance without a difference: " << key;
}

}  // namespace
