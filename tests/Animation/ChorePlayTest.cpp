// Chores played on the agents of a scene: roles bound through the remap,
// resources merged into per-target mixers under their own controllers, the
// control values, completion in order, attachments and nested chores.
#include "Scene/SceneFixture.h"

#include <memory>
#include <string>
#include <tuple>

#include "Animation/AnimationServices.h"
#include "AnmWriter.h"
#include "ChoreWriter.h"
#include "Animation/AnimationManager.h"
#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Animation/ChoreInst.h"
#include "Animation/AnimOrChore.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PhonemeKey.h"
#include "Animation/SingleValue.h"
#include "Render/D3DMesh.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/MoviePlayer.h"
#include "Scene/Node.h"

namespace {

using PC = PlaybackController;
constexpr float kFrame = 1.0f / 30.0f;
const Quaternion kRy90(0.0f, 0.70710678f, 0.0f, 0.70710678f);

class ChorePlay : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        Handle<PropertySet> cls = ClassSet("actor_class.prop", {});
        Scene* written = NewScene("street.scene");
        for (const char* name : {"hero", "dog", "car"}) written->AddAgent(name, cls);
        ASSERT_TRUE(Save(*written, "street.scene"));
        Scene* scene = Handle<Scene>(String("street.scene")).GetObject();
        ASSERT_NE(scene, nullptr);
        for (const char* name : {"hero", "dog", "car"}) {
            Scene::AgentInfo* info = scene->FindAgentInfo(Symbol(name));
            ASSERT_NE(info, nullptr);
            scene->CreateAgentFromAgentInfo(info);
        }
        mHero = Agent::FindAgent(Symbol("hero"));
        mDog = Agent::FindAgent(Symbol("dog"));
        ASSERT_TRUE(mHero && mDog);
    }
    void TearDown() override {
        PC::TerminateAll();
        GetAnimationServices().mChoreSkeleton = ChoreSkeletonServices();
        Chore::SetAgentRemap(nullptr);
        mHero = mDog = nullptr;
        SceneFixture::TearDown();
        PC::GarbageCollect();
        mChores.clear();
    }
    static void Frame() {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        ChoreInst::UpdateChoreInstances();
        AnimationManager::UpdateAnimationManagers(-2);
    }
    Chore* NewChore(const char* name, float length) {
        mChores.push_back(std::make_unique<Chore>());
        Chore* c = mChores.back().get();
        c->mName = name;
        c->mLength = length;
        return c;
    }
    // An animation in the cache: one Transform channel keyed identity at 0 s to q at end.
    void CacheTurn(const char* file, const char* channel, const Quaternion& q, float end, uint32_t target = 3) {
        auto* a = new Animation();
        a->mName = Symbol(file);
        a->mLength = end;
        auto* v = new KeyframedValue<Transform>();
        v->mName = Symbol(channel);
        v->mFlags = target << 24;
        for (auto [t, rot] : {std::pair<float, Quaternion>{0.0f, Quaternion::kIdentity}, {end, q}}) {
            auto& s = v->mSamples.Push_Back();
            s.mTime = t;
            s.mTangentMode = eTangentKnot;
            s.mValue = Transform(rot, Vector3());
        }
        v->ComputeRecipTimes();
        a->AddAnimatedValue(v);
        mpCache->AddCachedObject(String(file), a);
    }
    static Animation* ControlTime(ChoreResource* r, float chordLength, float to = 1.0f) {
        auto* v = new KeyframedValue<float>();
        v->mName = Symbol("time");
        for (auto [t, x] : {std::pair<float, float>{0.0f, 0.0f}, {chordLength, to}}) {
            auto& s = v->mSamples.Push_Back();
            s.mTime = t;
            s.mTangentMode = eTangentKnot;
            s.mValue = x;
        }
        v->ComputeRecipTimes();
        r->GetControlAnimation().AddAnimatedValue(v);
        return &r->GetControlAnimation();
    }
    static Transform Mixed(ChoreAgentInst* inst, const char* channel) {
        Transform out;
        float w[2] = {0, 0};
        if (auto* m = inst->FindAnimatedValue(Symbol(channel), nullptr, 0, false)) m->ComputeValue(&out, w, 0, 1);
        return out;
    }

    Agent* mHero = nullptr;
    Agent* mDog = nullptr;
    std::vector<std::unique_ptr<Chore>> mChores;
    std::unique_ptr<D3DMesh> mMesh;   // outlives the agents' mesh objects
};

struct OrderProbe {
    std::vector<std::string> seen;
    ChoreInst* inst = nullptr;
    ChoreAgentInst* agentInst = nullptr;
    AnimationManager* manager = nullptr;
    PC* chore = nullptr;
    void ResourceCompleted(PC* c) {
        // The instance has let go, this resource has detached; the role and manager come later.
        seen.push_back(std::string(inst->IsInList() ? "in list" : "instance out") + "," +
                       (c->GetParent() ? "attached" : "detached") + "," +
                       (agentInst->GetController() ? "role playing" : "role torn down") + "," +
                       (manager->mpControllers.count(Ptr<PC>(chore)) ? "manager holds" : "manager let go"));
    }
    void ChoreCompleted(PC*) {
        seen.push_back(std::string(agentInst->GetController() ? "role playing" : "role torn down") + "," +
                       (manager->mpControllers.count(Ptr<PC>(chore)) ? "manager holds" : "manager let go"));
    }
};
inline void PtrModifyRefCount(OrderProbe*, int) {}

TEST_F(ChorePlay, ALookChoreTurnsTheHeadAndCompletesInOrder) {
    CacheTurn("look.anm", "head", kRy90, 2.0f);
    Chore* c = NewChore("look.chore", 2.0f);
    c->AddAgent("hero")->mResources.Push_Back(0);
    c->AddResource("look.anm")->mResLength = 2.0f;
    c->mRenderDelay = 3;
    c->mFlags.mFlags |= Chore::eResetNavCams;
    int navCamResets = 0;
    GetAnimationServices().mChoreInst.mResetNavCams = [&] { ++navCamResets; };
    RenderDevice::mRenderDelayFrames = 1;
    const int before = (int)PC::msPlaybackControllerList.size();
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(100, nullptr, controller);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(controller->mName, Symbol("look.chore"));
    EXPECT_EQ(controller->mPriority, 100);
    EXPECT_EQ(controller->mLength, 2.0f);
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(inst->GetAgentInst("hero"), ai);
    EXPECT_EQ(inst->GetRemappedAgentName("hero"), "hero");
    controller->Play();
    for (int i = 0; i < 31; ++i) Frame();
    const Transform head = Mixed(ai, "head");
    EXPECT_NEAR(head.mRot.x, 0.0f, 1e-5f);
    EXPECT_NEAR(head.mRot.y, 0.3826834f, 1e-5f);
    EXPECT_NEAR(head.mRot.z, 0.0f, 1e-5f);
    EXPECT_NEAR(head.mRot.w, 0.9238795f, 1e-5f);

    auto* mixer = static_cast<AnimationMixerBase*>(ai->FindAnimatedValue(Symbol("head"), nullptr, 3, false));
    ASSERT_NE(mixer, nullptr);
    PC* resource = mixer->mActiveValues.head()->mpController;
    EXPECT_NEAR(resource->mCachedTime, 1.0f, 1e-5f);   // on the chore's time
    OrderProbe probe{{}, inst, ai, AnimationManager::GetManager(mHero, false), controller};
    resource->mPlaybackCompletedCallbacks.AddCallback(&probe, &OrderProbe::ResourceCompleted);
    controller->mPlaybackCompletedCallbacks.AddCallback(&probe, &OrderProbe::ChoreCompleted);
    for (int i = 0; i < 40 && !(controller->mFlags & PC::eCompleted); ++i) Frame();
    ASSERT_TRUE(controller->mFlags & PC::eCompleted);
    EXPECT_EQ(probe.seen, (std::vector<std::string>{"instance out,detached,role playing,manager holds",
                                                    "role torn down,manager let go"}));
    EXPECT_FALSE(inst->IsInList());
    EXPECT_EQ(RenderDevice::mRenderDelayFrames, 3);
    EXPECT_EQ(navCamResets, 1);
    EXPECT_TRUE(Logged("PlaybackCompleted: \"look.chore\" is reseting nav cameras..."));
    GetAnimationServices().mChoreInst = ChoreInst::Services();
    RenderDevice::mRenderDelayFrames = 0;
    resource->mPlaybackCompletedCallbacks.RemoveCallbacks(&probe);
    controller->mPlaybackCompletedCallbacks.RemoveCallbacks(&probe);
    controller = nullptr;
    Frame();
    Frame();
    EXPECT_EQ((int)PC::msPlaybackControllerList.size(), before);   // instance and resource controllers collected
    EXPECT_TRUE(ChoreInst::smChoreInstList.empty());
}

TEST_F(ChorePlay, AControlTimeValuePlaysTheWholeResourceOverTheChore) {
    CacheTurn("long.anm", "head", kRy90, 4.0f);
    Chore* c = NewChore("long.chore", 2.0f);
    c->AddAgent("hero")->mResources.Push_Back(0);
    ChoreResource* r = c->AddResource("long.anm");
    r->mResLength = 4.0f;
    ControlTime(r, 2.0f);
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    controller->Play();
    for (int i = 0; i < 31; ++i) Frame();
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_EQ(ai->GetNumSyncValues(), 1);
    auto* mixer = static_cast<AnimationMixerBase*>(ai->FindAnimatedValue(Symbol("head"), nullptr, 3, false));
    ASSERT_NE(mixer, nullptr);
    Mixed(ai, "head");   // a compute places the entries that became active
    ASSERT_EQ(mixer->GetNumActiveValues(), 1);
    EXPECT_NEAR(mixer->mActiveValues.head()->mpController->mCachedTime, 2.0f, 1e-4f);
    // The control value itself never joins the mix.
    EXPECT_EQ(ai->FindAnimatedValue(Symbol("time"), nullptr, 0, false), nullptr);
}

TEST_F(ChorePlay, RoleFlagsFiltersAndSharedMixers) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    CacheTurn("b.anm", "head", Quaternion::kIdentity, 1.0f);
    CacheTurn("m.anm", "mover", kRy90, 1.0f, 4);
    CacheTurn("legs.anm", "knee", kRy90, 1.0f);
    Chore* c = NewChore("mix.chore", 1.0f);
    ChoreAgent* hero = c->AddAgent("hero");
    ChoreAgent* dog = c->AddAgent("dog");
    c->AddResource("a.anm");
    c->AddResource("b.anm");
    c->AddResource("m.anm");
    ChoreResource* legs = c->AddResource("legs.anm");
    ChoreResource* headOnly = c->AddResource("a.anm");
    headOnly->mResourceGroupInclude[String("upper")] = 1.0f;
    legs->mResourceGroupInclude[String("upper")] = 1.0f;
    for (int i : {0, 1, 2}) hero->mResources.Push_Back(i);
    hero->mFlags.mFlags = ChoreAgent::eNoMover;
    for (int i : {2, 3, 4}) dog->mResources.Push_Back(i);
    // The skeleton puts the head in "upper" and the knee in "lower".
    GetAnimationServices().mChoreSkeleton.mHasSkeleton = [](Agent*) { return true; };
    GetAnimationServices().mChoreSkeleton.mJointGroupWeight = [](Agent*, const Symbol& joint, const Map<String, float>& include,
                                                  float& weight, bool& matched) {
        const String group = joint == Symbol("head") ? "upper" : joint == Symbol("knee") ? "lower" : "";
        if (group.empty()) return false;
        auto it = include.find(group);
        matched = it != include.end();
        weight = matched ? it->second : 0.0f;
        return true;
    };
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    ChoreAgentInst* h = inst->GetChoreAgentInst(mHero);
    ChoreAgentInst* d = inst->GetChoreAgentInst(mDog);
    ASSERT_TRUE(h && d);
    auto* shared = static_cast<AnimationMixerBase*>(h->FindAnimatedValue(Symbol("head"), nullptr, 3, false));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetNumActiveValues() + shared->GetNumInactiveValues(), 2);
    EXPECT_EQ(h->GetNumValues(), 1);   // no mover value for a role with 0x1
    EXPECT_NE(d->FindAnimatedValue(Symbol("mover"), nullptr, 4, false), nullptr);
    EXPECT_EQ(d->FindAnimatedValue(Symbol("knee"), nullptr, 3, false), nullptr);   // lower body filtered out
    EXPECT_NE(d->FindAnimatedValue(Symbol("head"), nullptr, 3, false), nullptr);
}

TEST_F(ChorePlay, MovieValuesSyncTheAgentsMoviePlayerToTheChore) {
    CacheTurn("movie.anm", "Movie playing", kRy90, 1.0f, 5);
    CacheTurn("still.anm", "head", kRy90, 1.0f);
    auto* player = new MoviePlayer();
    mHero->GetNode()->AddObjData(player, Symbol::EmptySymbol);
    auto* other = new MoviePlayer();
    mDog->GetNode()->AddObjData(other, Symbol::EmptySymbol);
    Chore* c = NewChore("tv.chore", 1.0f);
    c->AddAgent("hero")->mResources.Push_Back(0);
    c->AddAgent("dog")->mResources.Push_Back(1);
    c->AddResource("movie.anm");
    c->AddResource("still.anm");
    const int before = (int)PC::msPlaybackControllerList.size();
    Ptr<PC> controller = new PC();
    c->CreateInstance(0, nullptr, controller);
    EXPECT_EQ(player->mpSyncedController.get(), controller.get());   // the resource's top parent
    EXPECT_EQ(other->mpSyncedController.get(), nullptr);
    // A player synced to another chore meanwhile keeps that one when this one ends.
    Ptr<PC> later = new PC();
    other->SetSyncedController(later);
    controller->Play();
    for (int i = 0; i < 40 && !(controller->mFlags & PC::eCompleted); ++i) Frame();
    ASSERT_TRUE(controller->mFlags & PC::eCompleted);
    // The finished chore is let go, so its controller and instance are collected.
    EXPECT_EQ(player->mpSyncedController.get(), nullptr);
    EXPECT_EQ(other->mpSyncedController.get(), later.get());
    other->SetSyncedController(nullptr);
    later = nullptr;
    controller = nullptr;
    Frame();
    Frame();
    EXPECT_EQ((int)PC::msPlaybackControllerList.size(), before);
    EXPECT_TRUE(ChoreInst::smChoreInstList.empty());
}

// A chore's keyframed phoneme keys and references reach the agent's keys
// through the role's mixers and the manager's key mixers.
TEST_F(ChorePlay, KeyframedKeysAndReferencesDriveTheAgentsProperties) {
    PhonemeKey aa, mm;
    aa.mPhoneme = Symbol("AA");
    mm.mPhoneme = Symbol("MM");
    AnimOrChore wave, bow;
    wave.SetFileName("wave.anm");
    bow.SetFileName("bow.chore");
    auto* a = new Animation();
    a->mName = Symbol("talk.anm");
    a->mLength = 1.0f;
    auto* keys = new KeyframedValue<PhonemeKey>();
    keys->mName = Symbol("Phoneme");
    auto* refs = new KeyframedValue<AnimOrChore>();
    refs->mName = Symbol("Talk Animation");
    for (auto [t, k, r] : {std::tuple<float, PhonemeKey, AnimOrChore>{0.0f, aa, wave}, {0.5f, mm, bow}}) {
        auto& ks = keys->mSamples.Push_Back();
        ks.mTime = t;
        ks.mTangentMode = eTangentStepped;
        ks.mValue = k;
        auto& rs = refs->mSamples.Push_Back();
        rs.mTime = t;
        rs.mTangentMode = eTangentStepped;
        rs.mValue = r;
    }
    for (AnimationValueInterfaceBase* v : {(AnimationValueInterfaceBase*)keys, (AnimationValueInterfaceBase*)refs}) {
        v->mFlags = AnimationValueInterfaceBase::ePropertyKey;
        a->AddAnimatedValue(v);
    }
    keys->ComputeRecipTimes();
    refs->ComputeRecipTimes();
    mpCache->AddCachedObject(String("talk.anm"), a);
    PropertySet* props = mHero->GetPropertySet();
    props->SetKeyValue(Symbol("Phoneme"), PhonemeKey());
    props->SetKeyValue(Symbol("Talk Animation"), AnimOrChore());
    Chore* c = NewChore("talk.chore", 1.0f);
    c->AddAgent("hero")->mResources.Push_Back(0);
    c->AddResource("talk.anm")->mResLength = 1.0f;
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(ai, nullptr);
    ASSERT_EQ(ai->GetNumValues(), 2);   // one mixer per channel
    controller->Play();
    auto read = [&] {
        PhonemeKey k;
        AnimOrChore r;
        props->GetKeyValue(Symbol("Phoneme"), k, PropertySet::eSearchParents);
        props->GetKeyValue(Symbol("Talk Animation"), r, PropertySet::eSearchParents);
        return std::pair<Symbol, String>(k.mPhoneme, r.GetName());
    };
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(read(), (std::pair<Symbol, String>(Symbol("AA"), "wave.anm")));
    for (int i = 0; i < 15; ++i) Frame();
    EXPECT_EQ(read(), (std::pair<Symbol, String>(Symbol("MM"), "bow.chore")));
}

TEST_F(ChorePlay, AGroupFilterWeighsVertexValuesByTheMeshsGroups) {
    mMesh = std::make_unique<D3DMesh>();
    using Groups = std::vector<std::pair<const char*, float>>;
    for (auto& [name, groups] : std::vector<std::pair<const char*, Groups>>{
             {"smile", {{"face", 0.5f}}}, {"blink", {{"eyes", 1.0f}}}, {"twitch", {{"face", 0.0005f}}},
             {"grin", {{"face", 0.75f}, {"mouth", 0.5f}, {"eyes", 1.0f}}}, {"shout", {{"face", 1.0f}, {"mouth", 1.0f}}}}) {
        D3DMesh::VertexAnimation& va = mMesh->mVertexAnimations.Push_Back();
        va.mName = Symbol(name);
        for (auto [group, w] : groups) va.mResourceGroupMembership[Symbol(group)] = w;
    }
    Handle<D3DMesh> handle(mMesh.get(), String("face.d3dmesh"), false);
    auto* object = new RenderObject_Mesh(nullptr);
    object->SetMesh(handle);
    mHero->GetNode()->AddObjData(object, Symbol::EmptySymbol);
    Chore* c = NewChore("face.chore", 1.0f);
    ChoreAgent* hero = c->AddAgent("hero");
    // Each resource's filter: group weights summed over the groups the vertex animation belongs to.
    struct Case { const char* channel; Groups include; float weight; };   // weight 0: not mixed
    const std::vector<Case> cases = {
        {"smile", {{"face", 1.0f}}, 0.5f},
        {"blink", {{"face", 1.0f}}, 0.0f},                   // not in the group
        {"twitch", {{"face", 1.0f}}, 0.0f},                  // weight below 0.001
        {"frown", {{"face", 1.0f}}, 0.0f},                   // not in the mesh
        {"grin", {{"face", 0.4f}, {"mouth", 1.0f}}, 0.8f},   // 0.4 x 0.75 + 1 x 0.5
        {"shout", {{"face", 1.0f}, {"mouth", 1.0f}}, 1.0f},  // 2, clamped
    };
    int i = 0;
    for (const Case& k : cases) {
        const std::string file = std::string(k.channel) + ".anm";
        CacheTurn(file.c_str(), k.channel, kRy90, 1.0f, 64);
        ChoreResource* r = c->AddResource(file.c_str());
        for (auto [group, w] : k.include) r->mResourceGroupInclude[String(group)] = w;
        hero->mResources.Push_Back(i++);
    }
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    ChoreAgentInst* h = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(h, nullptr);
    for (const Case& k : cases) {
        auto* mixer = static_cast<AnimationMixerBase*>(h->FindAnimatedValue(Symbol(k.channel), nullptr, 64, false));
        if (k.weight == 0.0f) {
            EXPECT_EQ(mixer, nullptr) << k.channel;
            continue;
        }
        ASSERT_NE(mixer, nullptr) << k.channel;
        AnimationMixerValueInfo* entry = mixer->mActiveValues.empty() ? mixer->mInactiveValues.head()
                                                                      : mixer->mActiveValues.head();
        ASSERT_NE(entry, nullptr);
        EXPECT_NEAR(entry->mContribution, k.weight, 1e-6f) << k.channel;
    }
}

TEST_F(ChorePlay, RolesBindThroughTheRemapAndSkipWhatCannotBeFound) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    Chore* c = NewChore("bind.chore", 1.0f);
    c->AddResource("a.anm");
    for (const char* role : {"actor", "__skip", "", "ghost"}) c->AddAgent(role)->mResources.Push_Back(0);
    Map<String, String> remap;
    remap[String("actor")] = String("dog");
    Chore::SetAgentRemap(&remap);
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    EXPECT_EQ(inst->GetNumAgentInsts(), 1);
    EXPECT_NE(inst->GetChoreAgentInst(mDog), nullptr);
    EXPECT_EQ(inst->GetRemappedAgentName("actor"), "dog");
    EXPECT_TRUE(Logged("Remapping chore agent \"actor\" to world agent \"dog\""));
    EXPECT_TRUE(Logged("bind.chore: Chore agent \"ghost\" could not be found in the world."));
    EXPECT_FALSE(Logged("\"__skip\" could not"));
    int remaps = 0;
    for (const std::string& line : mLog) remaps += line.find("Remapping chore agent") != std::string::npos;
    EXPECT_EQ(remaps, 1);
}

TEST_F(ChorePlay, AttachmentsFollowThePlayState) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    Chore* ride = NewChore("ride.chore", 1.0f);
    ride->AddResource("a.anm");
    ChoreAgent* hero = ride->AddAgent("hero");
    hero->mResources.Push_Back(0);
    hero->mAttachment.mbDoAttach = true;
    hero->mAttachment.mAttachTo = "car";
    hero->mAttachment.mbAttachPreserveWorldPos = false;
    hero->mAttachment.mAttachPos = Vector3(0, 1, 0);
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = ride->CreateInstance(0, nullptr, controller);
    controller->Play();
    Frame();
    Agent* car = Agent::FindAgent(Symbol("car"));
    EXPECT_EQ(mHero->GetNode()->GetParent(), car->GetNode());
    EXPECT_EQ(mHero->GetNode()->mLocalTransform.mTrans.y, 1.0f);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(mHero->GetNode()->GetParent(), nullptr);   // detached when complete

    Chore* off = NewChore("off.chore", 1.0f);
    off->AddResource("a.anm");
    ChoreAgent* dog = off->AddAgent("dog");
    dog->mResources.Push_Back(0);
    dog->mAttachment.mbDoAttach = true;
    dog->mAttachment.mAttachTo = "NOTHING";
    mDog->GetNode()->AttachTo(car->GetNode(), true);
    Ptr<PC> second = new PC();
    Ptr<ChoreInst> inst2 = off->CreateInstance(0, nullptr, second);
    second->Play();
    Frame();
    EXPECT_EQ(mDog->GetNode()->GetParent(), nullptr);
}

TEST_F(ChorePlay, NestedChoresPlayTheirMatchingRoleAndNeverThemselves) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    Chore* inner = NewChore("inner.chore", 1.0f);
    inner->AddResource("a.anm");
    inner->AddAgent("default")->mResources.Push_Back(0);
    mpCache->AddCachedObject(String("inner.chore"), inner);
    mChores.back().release();   // the cache owns it now
    Chore* stranger = NewChore("stranger.chore", 1.0f);
    stranger->AddResource("a.anm");
    stranger->AddAgent("cat")->mResources.Push_Back(0);
    mpCache->AddCachedObject(String("stranger.chore"), stranger);
    mChores.back().release();

    Chore* outer = NewChore("outer.chore", 1.0f);
    outer->AddResource("inner.chore");
    outer->AddResource("stranger.chore");
    ChoreAgent* hero = outer->AddAgent("hero");
    hero->mResources.Push_Back(0);
    hero->mResources.Push_Back(1);
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = outer->CreateInstance(0, nullptr, controller);
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(ai, nullptr);
    // The inner role's mixer became a value of the outer one; the stranger added nothing.
    auto* head = static_cast<AnimationMixerBase*>(ai->FindAnimatedValue(Symbol("head"), nullptr, 3, false));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetNumActiveValues() + head->GetNumInactiveValues(), 1);
    EXPECT_EQ((int)ChoreInst::smChoreInstList.size(), 3);
    controller->Play();
    for (int i = 0; i < 16; ++i) Frame();
    EXPECT_NEAR(Mixed(ai, "head").mRot.y, 0.3826834f, 1e-4f);
}

TEST_F(ChorePlay, AChoreThatListsItselfLoadsAndPlaysOnce) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    chore::Spec spec;
    spec.name = "loop.chore";
    spec.length = 1.0f;
    chore::Resource self, anim;
    self.resName = "loop.chore";
    anim.resName = "a.anm";
    spec.resources = {self, anim};
    chore::Role hero;
    hero.name = "hero";
    hero.resources = {0, 1};
    spec.roles = {hero};
    mFiles.mFiles["loop.chore"] = chore::Bytes(spec);
    Handle<Chore> loop(String("loop.chore"));
    ASSERT_NE(loop.GetObject(), nullptr);
    loop->LoadResources();
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = loop->CreateInstance(0, nullptr, controller);
    EXPECT_TRUE(Logged("\"loop.chore\" plays itself"));
    EXPECT_EQ((int)ChoreInst::smChoreInstList.size(), 1);
    ChoreAgentInst* ai = inst->GetChoreAgentInst(mHero);
    ASSERT_NE(ai, nullptr);
    EXPECT_NE(ai->FindAnimatedValue(Symbol("head"), nullptr, 3, false), nullptr);
}

TEST_F(ChorePlay, ClearingAnInstanceWhoseControllerNobodyElseHoldsIsSafe) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    Chore* c = NewChore("clear.chore", 1.0f);
    c->AddResource("a.anm");
    c->AddAgent("hero")->mResources.Push_Back(0);
    ChoreInst* inst = nullptr;
    {
        Ptr<PC> controller = new PC();
        inst = c->CreateInstance(0, nullptr, controller);
        controller->Play();
        Frame();
    }
    // Only the instance holds its controller: the collection inside Clear frees both (ASan watches).
    inst->Clear();
    Frame();
    EXPECT_TRUE(ChoreInst::smChoreInstList.empty());
}

struct SelfDropper {
    Ptr<PC> held;
    void Completed(PC*) {
        held = nullptr;
        PC::GarbageCollect();
    }
};
inline void PtrModifyRefCount(SelfDropper*, int) {}

TEST_F(ChorePlay, CollectionWaitsWhileTerminateAllWalks) {
    SelfDropper d;
    d.held = new PC();
    d.held->mPlaybackCompletedCallbacks.AddCallback(&d, &SelfDropper::Completed);
    PC* c = d.held;
    PC::TerminateAll();   // c's completion drops its last count; ASan sees no use after free
    EXPECT_FALSE(PC::msPlaybackControllerList.IsElement(c));
}

TEST_F(ChorePlay, PauseAtEndKeepsTheInstanceRunning) {
    CacheTurn("a.anm", "head", kRy90, 1.0f);
    Chore* c = NewChore("hold.chore", 1.0f);
    c->mFlags.mFlags |= Chore::ePauseAtEnd;
    c->AddResource("a.anm");
    c->AddAgent("hero")->mResources.Push_Back(0);
    Ptr<PC> controller = new PC();
    Ptr<ChoreInst> inst = c->CreateInstance(0, nullptr, controller);
    EXPECT_TRUE(controller->mFlags & PC::ePauseAtEnd);
    controller->Play();
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_FALSE(controller->mFlags & PC::eCompleted);
    EXPECT_TRUE(inst->IsInList());
}

}  // namespace

namespace {

// A role bound to a scene's own agent gives the scene a camera layer while it
// plays, one per instance, each known by its own id.
class SceneAgentChore : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        mpScene = NewScene("World");
        Handle<PropertySet> sceneClass = ClassSet("scene_class.prop", {"module_scene.prop"});
        mpScene->AddAgent("World", sceneClass);
        mpScene->Initialize();
        mChore.mName = "pan.chore";
        mChore.mLength = 1.0f;
        mChore.AddAgent("World");
    }
    void TearDown() override {
        PlaybackController::TerminateAll();
        SceneFixture::TearDown();
        PlaybackController::GarbageCollect();
    }
    Scene* mpScene = nullptr;
    Chore mChore;
};

TEST_F(SceneAgentChore, EachInstanceHasItsOwnCameraLayerUntilItCompletes) {
    const size_t before = mpScene->GetCameraLayers().size();
    Ptr<PlaybackController> first = new PlaybackController(), second = new PlaybackController();
    Ptr<ChoreInst> a = mChore.CreateInstance(0, nullptr, first);
    Ptr<ChoreInst> b = mChore.CreateInstance(0, nullptr, second);
    ASSERT_EQ(mpScene->GetCameraLayers().size(), before + 2);
    EXPECT_NE(mpScene->GetCameraLayers()[0]->mOwner, mpScene->GetCameraLayers()[1]->mOwner);
    first->DoPlaybackCompleted();
    EXPECT_EQ(mpScene->GetCameraLayers().size(), before + 1);   // only the first instance's layer went
    second->DoPlaybackCompleted();
    EXPECT_EQ(mpScene->GetCameraLayers().size(), before);
}

}  // namespace

namespace {

TEST_F(SceneAgentChore, ARoleNamedAfterASceneFileStandsForTheBottomScenesAgent) {
    ConsoleCapture console;
    Chore c;
    c.mName = "enter.chore";
    c.mLength = 1.0f;
    c.AddAgent("lobby.scene");
    Ptr<PlaybackController> controller = new PlaybackController();
    Ptr<ChoreInst> inst = c.CreateInstance(0, nullptr, controller);
    ASSERT_EQ(inst->GetNumAgentInsts(), 1);
    EXPECT_EQ(inst->GetRemappedAgentName("lobby.scene"), "World");
    bool logged = false;
    for (const std::string& line : console.mLines)
        logged |= line.find("ChoreInst::Build() - lobby.scene not found! Replacing with current scene: World") !=
                  std::string::npos;
    EXPECT_TRUE(logged);
    PlaybackController::TerminateAll();
    controller = nullptr;
    PlaybackController::GarbageCollect();
}

}  // namespace
