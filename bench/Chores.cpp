// The chore machinery's overhead per frame: agents each playing a chore of 4
// animation resources (two timed by control values) with lip sync, against the
// same 4 animations per agent played directly through their own controllers
// and one mixer per joint, all at one priority so every resource is evaluated.
// Both sides mix every joint once a frame; the chore
// side also keeps its resource controllers in step and runs lip sync.
// Sizes: 50 agents, then 10x and 100x.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Animation/AnimationManager.h"
#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/ChoreInst.h"
#include "Animation/KeyframedValue.h"
#include "Animation/LipSync.h"
#include "Animation/PhonemeTable.h"
#include "Animation/SingleValue.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Metrics.h"
#include "Scene/Agent.h"

namespace {

constexpr int kResources = 4;
constexpr int kJoints = 8;
constexpr float kFrame = 1.0f / 30.0f;
// A skeleton joint's mixer is an additive Transform mixer, on both sides.
using JointMixer = AnimationAdditiveMixer<Transform, 0>;
const char* const kJointNames[kJoints] = {"root", "spine", "neck", "head", "arm_l", "arm_r", "leg_l", "leg_r"};

// Four animations of kJoints Transform channels, three keys each over 2 s.
struct Animations {
    std::vector<std::unique_ptr<Animation>> anims;
    std::vector<Handle<Animation>> handles;
    Animations() {
        for (int r = 0; r < kResources; ++r) {
            auto a = std::make_unique<Animation>();
            a->mLength = 2.0f;
            for (int j = 0; j < kJoints; ++j) {
                auto* v = new KeyframedValue<Transform>();
                v->mName = Symbol(kJointNames[j]);
                v->mFlags = 3u << 24;
                for (int k = 0; k < 3; ++k) {
                    auto& s = v->mSamples.Push_Back();
                    s.mTime = k * 1.0f;
                    s.mTangentMode = eTangentSmooth;
                    Quaternion q;
                    q.SetEuler(0.1f * (float)(k + r), 0.05f * (float)j, 0.0f);
                    s.mValue = Transform(q, Vector3(0.01f * (float)k, 0, 0));
                }
                v->ComputeRecipTimes();
                a->AddAnimatedValue(v);
            }
            handles.push_back(Handle<Animation>(a.get(), String(("res" + std::to_string(r) + ".anm").c_str()), false));
            anims.push_back(std::move(a));
        }
    }
};

const Animations& Shared() {
    static Animations* sA = (ConsoleBase::Get().SetEchoToStdErr(false), Animation_RegisterTypes(),
                             AnimationValueTypes::RegisterAll(), new Animations());
    return *sA;
}

std::vector<Ptr<Agent>> MakeAgents(int n) {
    std::vector<Ptr<Agent>> agents;
    for (int i = 0; i < n; ++i) agents.push_back(Agent::AllocateAgent(String(("agent" + std::to_string(i)).c_str()), nullptr));
    return agents;
}

void FreeAll(std::vector<Ptr<Agent>>& agents) {
    PlaybackController::TerminateAll();
    for (Ptr<Agent>& a : agents) Agent::FreeAgent(a);
    PlaybackController::GarbageCollect();
    PlaybackController::GarbageCollect();
}

// ---- Baseline: each agent's 4 animations through its own controllers and joint mixers.

void BM_Direct(benchmark::State& state) {
    const Animations& shared = Shared();
    const int n = (int)state.range(0);
    std::vector<Ptr<Agent>> agents = MakeAgents(n);
    std::vector<Ptr<PlaybackController>> controllers;
    std::vector<std::unique_ptr<JointMixer>> mixers;
    for (int i = 0; i < n; ++i) {
        std::vector<Ptr<PlaybackController>> mine;
        for (int r = 0; r < kResources; ++r) {
            Ptr<PlaybackController> c = new PlaybackController();
            c->SetLength(2.0f);
            c->SetPriority(0);
            c->mFlags |= PlaybackController::eLooping;
            c->Play();
            mine.push_back(c);
            controllers.push_back(c);
        }
        for (int j = 0; j < kJoints; ++j) {
            auto m = std::make_unique<JointMixer>();
            for (int r = 0; r < kResources; ++r)
                m->AddValue(mine[(size_t)r], shared.anims[(size_t)r]->GetValue(j), 1.0f, nullptr, -1e30f, 1e30f);
            mixers.push_back(std::move(m));
        }
    }
    for (auto _ : state) {
        PlaybackController::UpdatePlaybackControllers(kFrame, kFrame);
        for (auto& m : mixers) {
            Transform out;
            float w[2];
            m->ComputeValue(&out, w, 0, 1);
            benchmark::DoNotOptimize(out);
        }
    }
    for (auto& m : mixers) m->RemoveAllValues();
    mixers.clear();
    controllers.clear();
    FreeAll(agents);
}

// ---- Chores: the same animations as chore resources, with lip sync on every agent.

struct LipSyncSetup {
    std::unique_ptr<PhonemeTable> table;
    Handle<PhonemeTable> handle;
    std::unique_ptr<Animation> mouth;
    Handle<Animation> mouthHandle;
    LipSyncSetup() {
        mouth = std::make_unique<Animation>();
        mouth->mLength = 0.5f;
        auto* v = new SingleValue<Transform>();
        v->mName = Symbol("jaw");
        v->mFlags = 3u << 24;
        mouth->AddAnimatedValue(v);
        mouthHandle = Handle<Animation>(mouth.get(), String("mouth.anm"), false);
        table = std::make_unique<PhonemeTable>();
        table->mAnimations[Symbol("AA")].mAnimation.SetAnimation(mouthHandle);
        table->mAnimations[Symbol("EE")].mAnimation.SetAnimation(mouthHandle);
        handle = Handle<PhonemeTable>(table.get(), String("mouth.ptable"), false);
    }
};

void BM_Chore(benchmark::State& state) {
    const Animations& shared = Shared();
    static LipSyncSetup* sLip = new LipSyncSetup();
    const int n = (int)state.range(0);
    std::vector<Ptr<Agent>> agents = MakeAgents(n);
    std::vector<std::unique_ptr<Chore>> chores;
    std::vector<Ptr<PlaybackController>> controllers;
    std::vector<LipSync*> lips;
    // What the skeleton does with a chore: one mixer per joint, fed by the role's mixer.
    std::vector<std::unique_ptr<JointMixer>> joints;
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<Chore>();
        c->mName = "talk.chore";
        c->mLength = 2.0f;
        ChoreAgent* role = c->AddAgent(agents[(size_t)i]->GetName());
        for (int r = 0; r < kResources; ++r) {
            ChoreResource* res = c->AddResource("");
            res->mResName = ("res" + std::to_string(r) + ".anm").c_str();
            res->mhObject = shared.handles[(size_t)r];
            res->mPriority = 0;
            res->mResLength = 2.0f;
            if (r % 2 == 0) {
                auto* t = new KeyframedValue<float>();
                t->mName = Symbol("time");
                for (int k = 0; k < 2; ++k) {
                    auto& s = t->mSamples.Push_Back();
                    s.mTime = 2.0f * (float)k;
                    s.mTangentMode = eTangentKnot;
                    s.mValue = (float)k;
                }
                t->ComputeRecipTimes();
                res->GetControlAnimation().AddAnimatedValue(t);
            }
            role->mResources.Push_Back(r);
        }
        Ptr<PlaybackController> pc = new PlaybackController();
        pc->mFlags |= PlaybackController::eLooping;
        Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, pc);
        pc->Play();
        ChoreAgentInst* ai = inst->GetChoreAgentInst(agents[(size_t)i]);
        for (int j = 0; j < kJoints; ++j) {
            auto m = std::make_unique<JointMixer>();
            m->AddValue(pc, ai->FindAnimatedValue(Symbol(kJointNames[j]), nullptr, 3, false), 1.0f, nullptr, -1e30f,
                        1e30f);
            joints.push_back(std::move(m));
        }
        LipSync* l = new LipSync();
        l->SetAgent(agents[(size_t)i]);
        agents[(size_t)i]->GetNode()->AddObjData(l, Symbol::EmptySymbol);
        l->SetPhonemeTable(sLip->handle);
        lips.push_back(l);
        controllers.push_back(pc);
        chores.push_back(std::move(c));
    }
    Metrics::mFrameTime = kFrame;
    int frame = 0;
    PhonemeKey aa;
    aa.mPhoneme = Symbol("AA");
    aa.mFadeInTime = aa.mHoldTime = aa.mFadeOutTime = 0.1f;
    for (auto _ : state) {
        PlaybackController::UpdatePlaybackControllers(kFrame, kFrame);
        ChoreInst::UpdateChoreInstances();
        if (frame++ % 10 == 0)
            for (LipSync* l : lips) l->SetPhonemeKey(aa);
        for (LipSync* l : lips) {
            l->PeriodicCall();
            if (LipSync::TableEntry* t = l->GetCurrentTable()) {
                Transform out;
                float w[2];
                t->mAnimation.GetValue(0)->ComputeValue(&out, w, 0, 1);
                benchmark::DoNotOptimize(out);
            }
        }
        for (auto& m : joints) {
            Transform out;
            float w[2];
            m->ComputeValue(&out, w, 0, 1);
            benchmark::DoNotOptimize(out);
        }
    }
    for (auto& m : joints) m->RemoveAllValues();
    joints.clear();
    controllers.clear();
    FreeAll(agents);
    chores.clear();
}

BENCHMARK(BM_Direct)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Chore)->Arg(50)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
