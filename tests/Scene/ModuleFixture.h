// Fixture of the selectable, trigger, movie-player and after-effect tests:
// the scene fixture plus those modules' property files, scenes made on
// demand, each with a camera at the origin looking along +z as its view.
#pragma once

#include "SceneFixture.h"

#include <map>
#include <string>

#include "Scene/Selectable.h"

class ModuleFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        for (const char* module : {"module_selectable.prop", "module_rollover.prop", "module_trigger.prop",
                                   "module_movieplayer.prop", "module_after_effect.prop"}) {
            PropertySet set;
            ASSERT_TRUE(Save(set, module));
        }
    }

    // The scene of that name, made and opened on first use, with its camera in view.
    Scene* SceneNamed(const std::string& name, int priority = 0) {
        Scene*& s = mScenes[name];
        if (!s) {
            s = NewScene(name.c_str());
            s->Initialize();
            const String camSet(name + "_cam" + std::to_string(mSets++) + ".prop");
            Handle<PropertySet> cls = ClassSet(camSet, {"module_camera.prop"});
            cls->SetKeyValue(Symbol("Field of View"), 60.0f);
            cls->SetKeyValue(Symbol("Clip Plane - Near"), 0.1f);
            cls->SetKeyValue(Symbol("Clip Plane - Far"), 1000.0f);
            Ptr<Agent> eye = s->CreateAgent(String(name + "_eye"), cls, Vector3(0, 0, 0), Quaternion::kIdentity, false);
            s->SetViewCamera(Ptr<Camera>(eye->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false)));
        }
        s->SetPriority(priority);
        return s;
    }
    // An agent with a pick box (and any further modules), keys on its own class set.
    Agent* Boxed(Scene* scene, const std::string& name, const Vector3& pos, const Vector3& lo, const Vector3& hi,
                 std::initializer_list<const char*> modules = {"module_selectable.prop"},
                 const std::function<void(PropertySet&)>& keys = nullptr,
                 const Quaternion& rot = Quaternion::kIdentity) {
        Handle<PropertySet> cls = ClassSet(String(name + std::to_string(mSets++) + ".prop"), modules);
        cls->SetKeyValue(Symbol("Extents Min"), lo);
        cls->SetKeyValue(Symbol("Extents Max"), hi);
        if (keys) keys(*cls.GetObject());
        Ptr<Agent> a = scene->CreateAgent(name.c_str(), cls, pos, rot, false);
        return a;
    }
    Agent* Cube(Scene* scene, const std::string& name, const Vector3& pos, float half = 1.0f) {
        return Boxed(scene, name, pos, Vector3(-half, -half, -half), Vector3(half, half, half));
    }
    void Delete(Agent* a) {
        Scene* scene = a->GetScene();
        scene->RequestDeleteAgent(Ptr<Agent>(a));
        scene->DeleteQueuedAgents();
    }
    static std::string NameOf(const Ptr<Selectable>& s) {
        return s && s->GetAgent() ? std::string(s->GetAgent()->GetName().c_str()) : std::string("-");
    }
    // The centre of the 640x480 window: the ray straight down +z.
    static constexpr int kCx = 320, kCy = 240;

    std::map<std::string, Scene*> mScenes;
    int mSets = 0;   // class sets are cached, so each gets a name of its own
};
