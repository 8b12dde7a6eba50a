// The animation manager on an agent of a scene: an ".anm" file written by the
// test writer, loaded through the object cache, drives a property key frame
// by frame; completion takes the values away and RemoveAll cannot hang.
#include "Scene/SceneFixture.h"

#include "AnmWriter.h"
#include "Animation/AnimationManager.h"
#include "Animation/SingleValue.h"

namespace {

using PC = PlaybackController;
constexpr float kFrame = 1.0f / 30.0f;

class AnimationManagerTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
        // The agent comes from a scene file; "Alpha" is inherited from its class set.
        Handle<PropertySet> cls = ClassSet("hero_class.prop", {});
        cls->SetKeyValue(Symbol("Alpha"), 0.0f);
        Scene* written = NewScene("street.scene");
        written->AddAgent("hero", cls);
        ASSERT_TRUE(Save(*written, "street.scene"));
        Scene* scene = Handle<Scene>(String("street.scene")).GetObject();
        ASSERT_NE(scene, nullptr);
        Scene::AgentInfo* info = scene->FindAgentInfo(Symbol("hero"));
        ASSERT_NE(info, nullptr);
        scene->CreateAgentFromAgentInfo(info);
        mAgent = info->mpAgent;
        ASSERT_TRUE(mAgent && mAgent->GetPropertySet());
        mClass = cls;
    }
    void TearDown() override {
        PC::TerminateAll();
        mAgent = nullptr;   // the scene frees its agents
        mClass = nullptr;
        SceneFixture::TearDown();
        PC::GarbageCollect();
    }
    // "fade.anm" (or another file): "Alpha" keyed 0 to 1 over 1 s, knots, a property-key value.
    void AddAlphaAnimation(const char* fileName = "fade.anm", const char* name = "fade") {
        anm::Spec spec;
        spec.name = Symbol(name);
        spec.length = 1.0f;
        spec.types.push_back({"KeyframedValue<float>",
                              {anm::KeyframedFloatBody(Symbol(), 0, {{0, 0, 2}, {1, 1, 2}})}});
        spec.flags = {AnimationValueInterfaceBase::ePropertyKey};
        spec.names = {Symbol("Alpha")};
        FileMemory file;
        anm::Write(file, spec);
        std::string bytes((size_t)file.FileSize(), '\0');
        file.Read(bytes.data(), (int)bytes.size());
        mFiles.mFiles[fileName] = bytes;
    }
    float Alpha() const {
        float a = -1;
        mAgent->GetPropertySet()->GetKeyValue(Symbol("Alpha"), a, PropertySet::eSearchParents);
        return a;
    }
    static void Frame() {
        PC::UpdatePlaybackControllers(kFrame, kFrame);
        AnimationManager::UpdateAnimationManagers(-2);
    }
    Ptr<Agent> mAgent;
    Handle<PropertySet> mClass;
};

TEST_F(AnimationManagerTest, AFilePlayedOnAnAgentMovesItsPropertyFrameByFrame) {
    AddAlphaAnimation();
    Handle<Animation> anim(String("fade.anm"));
    ASSERT_NE(anim.GetObject(), nullptr);
    ASSERT_EQ(anim->GetNumValues(), 1);
    Ptr<PC> controller = new PC();
    controller->SetLength(anim->mLength);
    controller->SetName(Symbol("fade"));
    AnimationManager* manager = AnimationManager::GetManager(mAgent, true);
    ASSERT_NE(manager, nullptr);
    manager->ApplyAnimation(controller, anim.GetObject(), -1);
    controller->Play();
    EXPECT_EQ(manager->FindAnimation(Symbol("fade")), controller);
    EXPECT_EQ(manager->FindAnimation(Symbol("walk")), nullptr);

    float last = -1;
    for (int frame = 1; frame <= 16; ++frame) {
        Frame();
        EXPECT_GE(Alpha(), last) << frame;
        last = Alpha();
    }
    EXPECT_NEAR(Alpha(), 0.5f, 1e-6f);   // the first update only cleared just-started
    // The animation wrote a local copy; the class set keeps its own value.
    float inherited = -1;
    mClass->GetKeyValue(Symbol("Alpha"), inherited, PropertySet::eSearchLocal);
    EXPECT_EQ(inherited, 0.0f);

    // Run to the end: the key keeps its last value once the controller completes.
    for (int frame = 0; frame < 20; ++frame) Frame();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_TRUE(controller->mFlags & PC::eCompleted);
    EXPECT_TRUE(manager->mpControllers.empty());
    EXPECT_EQ(controller->mMixedValues.GetNumElements(), 0);
    mAgent->GetPropertySet()->SetKeyValue(Symbol("Alpha"), 0.25f);
    Frame();
    EXPECT_FLOAT_EQ(Alpha(), 0.25f);
}

// An animation set adds each prefix's variant of the animation that exists, locked for the controller.
TEST_F(AnimationManagerTest, AnimationSetsAddTheVariantsThatExist) {
    AddAlphaAnimation("walk_fast.anm", "walk_fast");
    AddAlphaAnimation("run_fast.anm", "run_fast");
    Handle<Animation> walk(String("walk_fast.anm"));
    ASSERT_NE(walk.GetObject(), nullptr);
    AnimationManager* manager = AnimationManager::GetManager(mAgent, true);
    ASSERT_NE(manager, nullptr);
    manager->mAnimationSet = {String("run"), String("sneak"), String("walk")};
    Ptr<PC> controller = new PC();
    Set<Ptr<Animation>> set;
    manager->GetAnimationSetAnimations(controller, walk.GetObject(), set);
    Handle<Animation> a(String("run_fast.anm"));
    ASSERT_NE(a.GetObject(), nullptr);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.count(Ptr<Animation>(walk.GetObject())), 1u);
    EXPECT_EQ(set.count(Ptr<Animation>(a.GetObject())), 1u);
    EXPECT_EQ(a.GetHandleObjectInfo()->mLockCount, 1);
    // Without a set, the animation alone.
    manager->mAnimationSet.clear();
    Set<Ptr<Animation>> alone;
    manager->GetAnimationSetAnimations(controller, walk.GetObject(), alone);
    EXPECT_EQ(alone.size(), 1u);
}

TEST_F(AnimationManagerTest, ValuesOfAnotherTypeOrAMissingKeyAreNotRouted) {
    Animation a;
    auto* asInt = new SingleValue<int>(3);
    asInt->mName = Symbol("Alpha");
    asInt->mFlags = AnimationValueInterfaceBase::ePropertyKey;
    auto* asFloat = new SingleValue<float>(0.75f);
    asFloat->mName = Symbol("Alpha");
    asFloat->mFlags = AnimationValueInterfaceBase::ePropertyKey;
    auto* missing = new SingleValue<float>(9.0f);
    missing->mName = Symbol("NoSuchKey");
    missing->mFlags = AnimationValueInterfaceBase::ePropertyKey;
    a.AddAnimatedValue(asFloat);
    a.AddAnimatedValue(asInt);
    a.AddAnimatedValue(missing);
    Ptr<PC> c = new PC();
    c->SetLength(1.0f);
    AnimationManager* manager = AnimationManager::GetManager(mAgent, true);
    manager->ApplyAnimation(c, &a, -1);
    c->Play();
    Frame();
    EXPECT_FLOAT_EQ(Alpha(), 0.75f);
    EXPECT_FALSE(mAgent->GetPropertySet()->ExistKey(Symbol("NoSuchKey"), true));
    EXPECT_EQ(manager->mAnimatedProperties.size(), 1u);
    // Only the property flag routes property values.
    Ptr<PC> other = new PC();
    other->SetLength(1.0f);
    const size_t entries = c->mMixedValues.GetNumElements();
    manager->ApplyAnimation(other, &a, AnimationManager::eSkeleton | AnimationManager::eMesh);
    EXPECT_EQ(other->mMixedValues.GetNumElements(), 0);
    EXPECT_EQ(c->mMixedValues.GetNumElements(), entries);
    manager->RemoveAll();
    EXPECT_TRUE(manager->mpControllers.empty());
}

// A controller that puts itself back whenever it is taken out.
struct Clinger {
    AnimationManager* manager = nullptr;
    void Completed(PC* c) { manager->mpControllers.insert(c); }
};
void PtrModifyRefCount(Clinger*, int) {}

TEST_F(AnimationManagerTest, RemoveAllGivesUpOnAControllerThatStays) {
    AnimationManager* manager = AnimationManager::GetManager(mAgent, true);
    Animation a;
    Clinger clinger{manager};
    Ptr<PC> first = new PC(), stays = new PC();
    for (PC* c : {first.get(), stays.get()}) c->SetLength(1.0f);
    manager->ApplyAnimation(first, &a, -1);
    manager->ApplyAnimation(stays, &a, -1);
    stays->mPlaybackCompletedCallbacks.AddCallback(&clinger, &Clinger::Completed);
    manager->RemoveAll();
    EXPECT_TRUE(Logged("Can't remove all animations!"));
    stays->mPlaybackCompletedCallbacks.RemoveCallbacks(&clinger);
    manager->mpControllers.clear();
}

// Counts the writes of a key, then makes them.
struct CountingKeyFunction : FunctionBase {
    explicit CountingKeyFunction(FunctionBase* inner) : mpInner(inner) {}
    ~CountingKeyFunction() override { delete mpInner; }
    unsigned long GetID() const override { return 1; }
    void Call(void* value, MetaClassDescription* type) override {
        ++mCalls;
        mpInner->Call(value, type);
    }
    using FunctionBase::Call;
    FunctionBase* mpInner;
    int mCalls = 0;
};

TEST_F(AnimationManagerTest, KeysAreWrittenOnChangeAndOnceAfterEachApply) {
    Animation a;
    auto* constant = new SingleValue<float>(0.0f);   // equal to the key's value
    constant->mName = Symbol("Alpha");
    constant->mFlags = AnimationValueInterfaceBase::ePropertyKey;
    a.AddAnimatedValue(constant);
    Ptr<PC> c = new PC();
    c->SetLength(10.0f);
    AnimationManager* manager = AnimationManager::GetManager(mAgent, true);
    manager->ApplyAnimation(c, &a, -1);
    c->Play();
    AnimationManager::AnimatedPropertyValue* record = manager->mAnimatedProperties.at(Symbol("Alpha"));
    auto* counter = new CountingKeyFunction(record->mpKeyFunction);
    record->mpKeyFunction = counter;
    Frame();
    EXPECT_EQ(counter->mCalls, 1);   // forced, although equal
    Frame();
    Frame();
    EXPECT_EQ(counter->mCalls, 1);   // equal values are not written again
    constant->mValue = 0.5f;
    Frame();
    EXPECT_EQ(counter->mCalls, 2);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    c->SetContribution(0.0f);        // no contribution: the key keeps its value
    constant->mValue = 0.9f;
    Frame();
    EXPECT_EQ(counter->mCalls, 2);
    EXPECT_FLOAT_EQ(Alpha(), 0.5f);
    manager->RemoveAll();
}

}  // namespace

namespace {
// Scripts and the object browser see the manager's members by these names, in this order.
TEST(AnimationManagerDescription, ListsAgentCountAndControllers) {
    MetaClassDescription* desc = MetaClassDescription_Typed<AnimationManager>::GetMetaClassDescription();
    std::vector<std::string> names;
    for (MetaMemberDescription* m = desc->mpFirstMember; m; m = m->mpNextMember) names.push_back(m->mName.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"mpAgent", "mNumAnimations", "mpControllers"}));
}
}  // namespace
