// qvscene: writes a scene ("*.scene") and the property sets ("*.prop") its
// agents are made from, from a text description.
//   qvscene IN.txt OUT_DIR
// One statement a line ('#' starts a comment, "quotes" hold blanks). A "set"
// or "agent" statement opens a block that the statements after it fill:
//   set FILE.prop                  a property-set file (a module or a class)
//     parent FILE.prop             a set it inherits from (in order)
//     key NAME TYPE [VALUE...]     a key, TYPE a registered type name: bool, int,
//                                  float, String, Symbol, Vector3, Color,
//                                  Quaternion, Handle<D3DMesh>, LightType,
//                                  AnimOrChore, NavCam::EnumMode, Set<String>
//                                  (words), ...; without
//                                  a value the type's default
//   scene FILE.scene NAME          the scene file and the scene's name (once)
//   agent NAME CLASS.prop          an agent of the scene, made from that class set
//     pos X Y Z                    where it starts (an agent given neither a place
//                                  nor a turn has no start placement of its own)
//     rot X Y Z                    how it starts turned, in degrees about x, y, z
//     axis X Y Z DEGREES           ... or turned about an axis
//     quat X Y Z W                 ... or as a quaternion
//     parent AGENT [NODE]          attached to another agent (to a joint or node of it)
//     hidden                       starts hidden
//     key NAME TYPE VALUE...       a key of the agent's own scene properties
// Every fault is reported with its line and nothing is written.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ContentText.h"
#include "Containers/MetaInitialize.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Animation/Chore.h"
#include "Animation/PhonemeTable.h"
#include "DialogGraph/Dlg.h"
#include "Game/InputMapper.h"
#include "GameRules/Rules.h"
#include "Localization/LanguageDatabase.h"
#include "Movement/NavCam.h"
#include "Movement/WalkBoxes.h"
#include "Render/D3DMesh.h"
#include "Render/Font.h"
#include "Render/Q5Texture.h"
#include "Scene/Scene.h"
#include "Scene/Skeleton.h"

namespace {

const char kUsage[] = "usage: qvscene IN.txt OUT_DIR\n";

struct SetFile {
    std::string name;
    std::vector<std::string> parents;
    PropertySet keys;
};

struct AgentEntry {
    std::string name, className;
    Vector3 pos;
    Quaternion rot = Quaternion::kIdentity;
    bool placed = false;   // without pos or a turn the agent has no start placement
    PropertySet keys;
};

std::string sSource;

// Handles to the resources scenes name, described so that keys can name their types.
template <class... T>
void DescribeHandles() {
    (MetaClassDescription_Typed<Handle<T>>::GetMetaClassDescription(), ...);
}

int Bad(int line, const std::string& what) {
    std::fprintf(stderr, "qvscene: %s:%d: %s\n", sSource.c_str(), line, what.c_str());
    return 1;
}

template <class T>
bool Write(const std::string& path, T& obj) {
    return ToolWriteMeta("qvscene", path, obj);
}

bool EndsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    return s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvscene", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvscene", kUsage);
    sSource = argv[1];
    std::string text, error;
    if (!ContentText::ReadFile(argv[1], text)) {
        std::fprintf(stderr, "qvscene: cannot read \"%s\"\n", argv[1]);
        return 1;
    }
    std::vector<ContentText::Line> lines;
    if (!ContentText::Split(text, lines, error)) {
        std::fprintf(stderr, "qvscene: %s:%s\n", argv[1], error.substr(5).c_str());
        return 1;
    }
    ConnectServices();
    Meta::Initialize();
    Meta::Initialize2();
    MetaStream::Initialize();
    DescribeHandles<D3DMesh, Skeleton, Font, WalkBoxes, PhonemeTable, Q5Texture, Chore, Animation, PropertySet, Dlg,
                    InputMapper, Rules, StyleGuide, LanguageDatabase>();
    MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription();
    MetaClassDescription_Typed<NavCam::EnumMode>::GetMetaClassDescription();
    ObjCacheMgr cache;   // handles and sets are named here; the engine loads them from the files

    std::vector<std::unique_ptr<SetFile>> sets;
    std::vector<std::unique_ptr<AgentEntry>> agents;
    std::string sceneFile, sceneName;
    SetFile* set = nullptr;
    AgentEntry* agent = nullptr;
    for (const ContentText::Line& line : lines) {
        const std::vector<std::string>& w = line.words;
        const std::string& op = w[0];
        const int n = line.number;
        if (op == "set") {
            if (w.size() != 2 || !EndsWith(w[1], ".prop")) return Bad(n, "set FILE.prop expected");
            for (const auto& s : sets)
                if (s->name == w[1]) return Bad(n, "the set " + w[1] + " is described twice");
            sets.push_back(std::make_unique<SetFile>());
            set = sets.back().get();
            set->name = w[1];
            agent = nullptr;
        } else if (op == "scene") {
            if (w.size() != 3 || !EndsWith(w[1], ".scene")) return Bad(n, "scene FILE.scene NAME expected");
            if (!sceneFile.empty()) return Bad(n, "a second scene statement");
            sceneFile = w[1];
            sceneName = w[2];
            set = nullptr;
            agent = nullptr;
        } else if (op == "agent") {
            if (w.size() != 3 || !EndsWith(w[2], ".prop")) return Bad(n, "agent NAME CLASS.prop expected");
            if (sceneFile.empty()) return Bad(n, "an agent before the scene statement");
            for (const auto& a : agents)
                if (a->name == w[1]) return Bad(n, "the agent " + w[1] + " is described twice");
            agents.push_back(std::make_unique<AgentEntry>());
            agent = agents.back().get();
            agent->name = w[1];
            agent->className = w[2];
            set = nullptr;
        } else if (op == "key") {
            if (!set && !agent) return Bad(n, "a key outside a set or agent");
            if (w.size() < 3) return Bad(n, "key NAME TYPE [VALUE...] expected");
            PropertySet& target = set ? set->keys : agent->keys;
            if (!ContentText::SetKey(target, w[1], w[2], std::vector<std::string>(w.begin() + 3, w.end()), error))
                return Bad(n, "key " + w[1] + ": " + error);
        } else if (op == "parent" && set) {
            if (w.size() != 2 || !EndsWith(w[1], ".prop")) return Bad(n, "parent FILE.prop expected");
            set->parents.push_back(w[1]);
        } else if (op == "parent" && agent) {
            if (w.size() != 2 && w.size() != 3) return Bad(n, "parent AGENT [NODE] expected");
            agent->keys.SetKeyValue(Scene::kSceneAttachedKey, true);
            agent->keys.SetKeyValue(Scene::kSceneAttachedAgentKey, String(w[1].c_str()));
            agent->keys.SetKeyValue(Scene::kSceneAttachedNodeKey, Symbol(String((w.size() == 3 ? w[2] : w[1]).c_str())));
        } else if (!agent) {
            return Bad(n, set ? "\"" + op + "\" is not a statement of a set" : "unknown statement \"" + op + "\"");
        } else if (op == "pos") {
            float v[3];
            if (!ContentText::Numbers(line, 1, 3, v)) return Bad(n, "pos X Y Z expected");
            agent->pos = Vector3(v[0], v[1], v[2]);
            agent->placed = true;
        } else if (op == "rot") {
            float v[3];
            if (!ContentText::Numbers(line, 1, 3, v)) return Bad(n, "rot X Y Z (degrees) expected");
            const float k = float(M_PI / 180.0);
            agent->rot.SetEuler(v[0] * k, v[1] * k, v[2] * k);
            agent->placed = true;
        } else if (op == "axis") {
            float v[4];
            if (!ContentText::Numbers(line, 1, 4, v)) return Bad(n, "axis X Y Z DEGREES expected");
            const Vector3 axis(v[0], v[1], v[2]);
            if (!(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z > 0)) return Bad(n, "the axis has no length");
            agent->rot = Quaternion(axis, v[3] * float(M_PI / 180.0));
            agent->placed = true;
        } else if (op == "quat") {
            float v[4];
            if (!ContentText::Numbers(line, 1, 4, v)) return Bad(n, "quat X Y Z W expected");
            agent->rot = Quaternion(v[0], v[1], v[2], v[3]);
            agent->rot.Normalize();
            agent->placed = true;
        } else if (op == "hidden") {
            if (w.size() != 1) return Bad(n, "hidden takes nothing");
            agent->keys.SetKeyValue(Scene::kSceneStartVisibilityKey, false);
        } else {
            return Bad(n, "\"" + op + "\" is not a statement of an agent");
        }
    }

    const std::string dir = argv[2];
    bool ok = true;
    for (const auto& s : sets) {
        PropertySet out;
        for (const std::string& p : s->parents) {
            HandleObjectInfo* info = cache.FindCachedObject(p.c_str());
            if (!info) info = cache.AddCachedObject(p.c_str(), new PropertySet());
            out.AddParent(Handle<PropertySet>(info), false);
        }
        out.ImportKeysValuesAndParents(s->keys, false, false, Handle<PropertySet>());
        ok &= Write(dir + "/" + s->name, out);
        out.ClearParents();
    }
    if (!sceneFile.empty()) {
        Scene scene;
        scene.SetName(String(sceneName.c_str()));
        for (const auto& a : agents) {
            HandleObjectInfo* info = cache.FindCachedObject(a->className.c_str());
            if (!info) info = cache.AddCachedObject(a->className.c_str(), new PropertySet());
            Handle<PropertySet> cls(info);
            Scene::AgentInfo* entry = a->placed ? scene.AddAgent(String(a->name.c_str()), cls, a->pos, a->rot, false)
                                                : scene.AddAgent(String(a->name.c_str()), cls);
            if (!entry) {
                std::fprintf(stderr, "qvscene: cannot add the agent %s\n", a->name.c_str());
                return 1;
            }
            entry->mAgentSceneProps.ImportKeysValuesAndParents(a->keys, false, false, Handle<PropertySet>());
        }
        ok &= Write(dir + "/" + sceneFile, scene);
    }
    return ok ? 0 : 1;
}
