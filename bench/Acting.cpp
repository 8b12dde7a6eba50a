// Agents acting under style guides: each agent's guide has a palette class of
// 10 palettes and two moods with looping idles; every frame the idles advance,
// the palette-class statuses and their monitor run, and one agent in 60
// changes mood (a cross-fade). The baselines play the same idles on the same
// agents straight from controllers: without changes of mood, and with the
// same cross-fades. Sizes: 20 agents, then 10x and 100x.
// The counter "frame_share" is the frame's cost as a share of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include "BenchSceneEngine.h"

#include <cmath>
#include <string>
#include <vector>

#include "Acting/Acting.h"
#include "Acting/ActingPaletteClass.h"
#include "Acting/StyleGuide.h"
#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PlaybackController.h"
#include "Foundation/Periodic.h"
#include "Scene/Scene.h"

namespace {

using PC = PlaybackController;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMaxAgents = 2000;

Animation* IdleAnimation(const char* key) {
    auto* anim = new Animation();
    anim->mLength = 2.0f;
    auto* v = new KeyframedValue<float>();
    v->mName = Symbol(key);
    for (float t : {0.0f, 1.0f, 2.0f}) {
        auto& k = v->mSamples.Push_Back();
        k.mTime = t;
        k.mValue = t * 0.5f;
    }
    v->ComputeRecipTimes();
    anim->AddAnimatedValue(v);
    return anim;
}

struct World {
    MemoryFiles files;
    ObjCacheMgr* cache = nullptr;
    Handle<PropertySet> agentClass;
    Scene* scene = nullptr;
    std::vector<String> agents;
    std::vector<Handle<StyleGuide>> guides;
    // Each agent's class and its two moods, looked up once so the frames time the engine only.
    std::vector<ActingPaletteClass*> moods;
    std::vector<int> calmGroups, angryGroups;
    std::vector<Ptr<PC>> plain;
    int frame = 0;

    World() {
        cache = StartSceneEngine(files);
        Animation_RegisterTypes();
        Acting_RegisterTypes();
        ActingPaletteClass::PaletteClassMonitor::Get();
        agentClass = Handle<PropertySet>(cache->AddCachedObject("actor_class.prop", new PropertySet()));
        cache->AddCachedObject("calm.anm", IdleAnimation("Calm Value"));
        cache->AddCachedObject("angry.anm", IdleAnimation("Angry Value"));
        MakeGuides(kMaxAgents);
    }

    // The largest size's guides, made once: a guide name is cached only once,
    // so guides made again for another size would never be the ones played.
    void MakeGuides(int n) {
        for (int i = (int)guides.size(); i < n; ++i) {
            auto* guide = new StyleGuide();
            ActingPaletteClass* pc = guide->AddPaletteClass(true);
            pc->mName = "mood";
            pc->GetDefaultActingPaletteGroup()->mIdle.SetFileName("calm.anm");
            pc->AddActingPaletteGroup("angry")->mIdle.SetFileName("angry.anm");
            for (int p = 0; p < 10; ++p) {
                ActingPalette* palette = pc->AddPalette();
                palette->AddResource("calm.anm");
                palette->AddResource("angry.anm");
            }
            const String guideName(("actor" + std::to_string(i) + ".style").c_str());
            cache->AddCachedObject(guideName, guide);
            guides.emplace_back(guideName);
            moods.push_back(pc);
            calmGroups.push_back(pc->mDefaultPaletteGroupID);
            angryGroups.push_back(pc->FindActingPaletteGroup("angry")->miUniqueID);
        }
    }

    // A fresh scene of n agents for every run, so each case starts from the
    // same agents and memory whatever ran before it.
    void Populate(int n) {
        Clear();
        if (scene) {
            Scene::ShutdownAll();
            delete scene;
        }
        agents.clear();
        scene = new Scene();
        scene->SetName("acting.scene");
        for (int i = 0; i < n; ++i) {
            const String name(("actor" + std::to_string(i)).c_str());
            scene->AddAgent(name, agentClass);
            agents.push_back(name);
        }
        scene->Initialize();
    }
    void Clear() {
        ActingPaletteClass::DeleteAllPaletteClassStatus();
        plain.clear();
        PC::TerminateAll();
        PC::GarbageCollect();
        frame = 0;
    }
    ActingPaletteClass* Mood(int i) { return moods[i]; }
    int Group(int i, bool angry) { return angry ? angryGroups[i] : calmGroups[i]; }
    void Step() {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        AnimationManager::UpdateAnimationManagers(-1);
        Periodic::CallPeriodics();
        ++frame;
    }
};

World& GetWorld() {
    static World* sWorld = new World;
    return *sWorld;
}

void Report(benchmark::State& state) {
    state.counters["frame_share"] = benchmark::Counter((double)state.iterations() * kFrame,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ActingFrame(benchmark::State& state) {
    World& w = GetWorld();
    const int n = (int)state.range(0);
    w.Populate(n);
    w.Clear();
    for (int i = 0; i < n; ++i)
        ActingPaletteClass::AgentTransitionPaletteClass(w.agents[i], w.guides[i], w.Mood(i), -1, -1);
    for (int f = 0; f < 60; ++f) w.Step();   // every idle faded in
    for (auto _ : state) {
        // One agent in 60 changes mood each frame.
        for (int i = w.frame % 60; i < n; i += 60)
            ActingPaletteClass::AgentTransitionPaletteClass(w.agents[i], w.guides[i], w.Mood(i),
                                                            w.Group(i, (w.frame / 60) % 2 == 0), -1);
        w.Step();
    }
    Report(state);
}

void BM_PlainIdleFrame(benchmark::State& state) {
    World& w = GetWorld();
    const int n = (int)state.range(0);
    w.Populate(n);
    w.Clear();
    for (int i = 0; i < n; ++i) {
        Agent* agent = Agent::FindAgent(Symbol(w.agents[i].c_str()));
        Ptr<PC> c = new PC();
        c->SetLength(2.0f);
        c->SetPriority(ActingPaletteClass::kIdlePriority);
        AnimationManager::GetManager(agent, true)
            ->ApplyAnimation(c, Ptr<Animation>(Handle<Animation>(String("calm.anm")).GetObject()), -1);
        c->Play();
        c->mFlags |= PC::eLooping;
        w.plain.push_back(c);
    }
    for (int f = 0; f < 60; ++f) w.Step();
    for (auto _ : state) w.Step();
    Report(state);
}

// A bare controller playing an idle looped on the agent, fading in.
Ptr<PC> PlayPlain(Agent* agent, const char* anim, int priority, float fadeIn) {
    Ptr<PC> c = new PC();
    c->SetLength(2.0f);
    c->SetPriority(priority);
    AnimationManager::GetManager(agent, true)
        ->ApplyAnimation(c, Ptr<Animation>(Handle<Animation>(String(anim)).GetObject()), -1);
    c->Play();
    c->FadeIn(fadeIn, PC::eFadeLinear);
    c->mFlags |= PC::eLooping;
    return c;
}

// The same changes of mood as BM_ActingFrame made with bare controllers: the
// new idle fades in over the default time, then the old one fades out in a
// hundredth of a second and goes, the order the statuses follow.
void BM_PlainCrossFadeFrame(benchmark::State& state) {
    World& w = GetWorld();
    const int n = (int)state.range(0);
    w.Populate(n);
    w.Clear();
    struct Actor {
        Agent* agent = nullptr;
        Ptr<PC> current, previous;
        bool angry = false, fadingOut = false;
    };
    std::vector<Actor> actors(n);
    std::vector<int> changing;
    const float fade = Acting::DefaultIdleTransitionTime();
    for (int i = 0; i < n; ++i) {
        actors[i].agent = Agent::FindAgent(Symbol(w.agents[i].c_str()));
        actors[i].current = PlayPlain(actors[i].agent, "calm.anm", ActingPaletteClass::kIdlePriority, fade);
    }
    for (int f = 0; f < 60; ++f) w.Step();
    for (auto _ : state) {
        const bool angry = (w.frame / 60) % 2 == 0;
        for (int i = w.frame % 60; i < n; i += 60) {
            Actor& a = actors[i];
            if (a.angry == angry || a.previous) continue;
            a.angry = angry;
            a.previous = a.current;
            a.current = PlayPlain(a.agent, angry ? "angry.anm" : "calm.anm", ActingPaletteClass::kIdlePriority + 1, fade);
            if (a.previous->mLength > 0.0f) a.current->SetTimePercent(a.previous->mTime / a.previous->mLength);
            a.fadingOut = false;
            changing.push_back(i);
        }
        w.Step();
        std::erase_if(changing, [&](int i) {
            Actor& a = actors[i];
            if (!a.fadingOut && std::fabs(a.current->mCachedContribution - 1.0f) <= 1e-6f) {
                a.previous->FadeOut(0.01f, PC::eFadeLinear);
                a.fadingOut = true;
            }
            if (!a.fadingOut || std::fabs(a.previous->mCachedContribution) > 1e-6f) return false;
            a.previous = nullptr;
            a.current->SetPriority(ActingPaletteClass::kIdlePriority);
            return true;
        });
    }
    Report(state);
}

}  // namespace

BENCHMARK(BM_PlainIdleFrame)->Arg(20)->Arg(200)->Arg(kMaxAgents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCrossFadeFrame)->Arg(20)->Arg(200)->Arg(kMaxAgents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ActingFrame)->Arg(20)->Arg(200)->Arg(kMaxAgents)->Unit(benchmark::kMicrosecond);
