// The render-instance passes: effect runs over sorted instances (each effect
// pass applied to the whole run, split by instances that draw themselves),
// submission order in the blended pass, nothing sent for an empty pass, the
// default render object queueing itself, and the pass order as a strict weak
// ordering over random instances.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Effects/Q5Effect.h"
#include "Effects/Q5EffectParameterInterface.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "Render/Q5RenderInstManager.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObjectInterface.h"
#include "RenderFixture.h"

// Sorts with the library's debug checks of the comparison (own file, compiled with _GLIBCXX_DEBUG).
bool DebugCheckedSort(Q5RenderInst** first, int count);

namespace {

std::vector<std::string> gLog;

// Logs Begin, BeginPass n, Draw <tag>, EndPass, End, with its name.
class RecordingEffect : public Q5Effect {
public:
    RecordingEffect(std::string name, int passes) : Q5Effect(eEffect_NormalMap3Lights), mName(std::move(name)), mPasses(passes) {}
    int  InternalGetNumPasses(int) override { return mPasses; }
    int  InternalBegin(int) override {
        gLog.push_back(mName + " Begin");
        return mPasses;
    }
    void InternalEnd() override { gLog.push_back(mName + " End"); }
    void InternalBeginPass(unsigned p) override { gLog.push_back(mName + " Pass " + std::to_string(p)); }
    void InternalEndPass() override { gLog.push_back(mName + " EndPass"); }
    bool InternalValidateTechnique(int) override { return true; }
    void InternalGetNeededParameters(Q5EffectParameters&) override {}
    void InternalDrawPrimitives(const Q5RenderInst& inst, int) override {
        gLog.push_back(mName + " Draw " + std::to_string(inst.mMinIndex));
    }

private:
    std::string mName;
    int         mPasses;
};

class Self : public RenderObjectInterface {
public:
    explicit Self(int layer = 0) : RenderObjectInterface(nullptr) { mRenderLayer = layer; }
    void DoRender(RenderPass pass) override { gLog.push_back("DoRender " + std::to_string(int(pass))); }
};

class RenderPassesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        mpContext = std::make_unique<RenderContext>(32, 32, true);
        ASSERT_TRUE(mpContext->Ok());
        Q5RenderStateBlock::Initialize();
        Q5RenderPasses::Initialize();
    }
    void TearDown() override {
        mManager.Clear();
        Q5RenderInstManager::smRenderHeap.ReleaseAll();   // start-up state for the tests that read it
        // Other tests read the sets as they are at start-up.
        for (Q5RenderPasses* set : {&Q5RenderPasses::smAllPasses, &Q5RenderPasses::smColorPasses,
                                    &Q5RenderPasses::smAfterEffectPasses, &Q5RenderPasses::smGlowPasses,
                                    &Q5RenderPasses::smShadowPasses})
            *set = Q5RenderPasses();
    }
    // An instance tagged by its minimum index, so draws show which one ran.
    Q5RenderInst* Inst(int tag, Q5Effect* effect, RenderObjectInterface* object) {
        Q5RenderInst* inst = Q5RenderInstManager::smRenderHeap.New<Q5RenderInst>();
        inst->mMinIndex = unsigned(tag);
        inst->mpEffect = effect;
        inst->mpRenderObject = object ? object : &mDefaultObject;
        return inst;
    }
    void Run(int pass) {
        mManager.SortPass(RenderPass(pass));
        mManager.ExecutePass(RenderPass(pass));
    }

    std::unique_ptr<RenderContext> mpContext;
    Self mDefaultObject;
    Q5RenderInstManager mManager;
};

TEST_F(RenderPassesTest, ATwoPassEffectDrawsItsWholeRunPerPassAndAnInstanceWithoutEffectSplitsTheRun) {
    RecordingEffect e("E", 2);
    for (int tag : {1, 2, 3}) mManager.AddRenderInst(RenderPass(1), Inst(tag, &e, nullptr));
    Run(1);
    const std::vector<std::string> run = {"E Begin", "E Pass 0", "E Draw 1", "E Draw 2", "E Draw 3", "E EndPass",
                                          "E Pass 1", "E Draw 1", "E Draw 2", "E Draw 3", "E EndPass", "E End"};
    // The sort does not keep submission order within a run; compare the draws as sets per pass.
    ASSERT_EQ(gLog.size(), run.size());
    std::sort(gLog.begin() + 2, gLog.begin() + 5);
    std::sort(gLog.begin() + 7, gLog.begin() + 10);
    EXPECT_EQ(gLog, run);

    // In pass 5 (submission order) an instance that draws itself sits between two of E.
    gLog.clear();
    mManager.Clear();
    Self self;
    mManager.AddRenderInst(RenderPass(5), Inst(1, &e, nullptr));
    mManager.AddRenderInst(RenderPass(5), Inst(2, nullptr, &self));
    mManager.AddRenderInst(RenderPass(5), Inst(3, &e, nullptr));
    Run(5);
    const std::vector<std::string> split = {"E Begin", "E Pass 0", "E Draw 1", "E EndPass", "E Pass 1", "E Draw 1",
                                            "E EndPass", "E End", "DoRender 5",
                                            "E Begin", "E Pass 0", "E Draw 3", "E EndPass", "E Pass 1", "E Draw 3",
                                            "E EndPass", "E End"};
    EXPECT_EQ(gLog, split);
}

TEST_F(RenderPassesTest, BlendedPassKeepsSubmissionOrderAndLayersComeFirstElsewhere) {
    RecordingEffect a("A", 1), b("B", 1);
    Self low(0), high(1);
    // Pass 5: B then A as submitted, whatever the effects' order.
    mManager.AddRenderInst(RenderPass(5), Inst(1, &b, nullptr));
    mManager.AddRenderInst(RenderPass(5), Inst(2, &a, nullptr));
    mManager.AddRenderInst(RenderPass(5), Inst(3, &b, nullptr));
    Run(5);
    std::vector<std::string> draws;
    for (const std::string& s : gLog)
        if (s.find("Draw") != std::string::npos) draws.push_back(s);
    EXPECT_EQ(draws, (std::vector<std::string>{"B Draw 1", "A Draw 2", "B Draw 3"}));

    // Pass 1: a layer-0 instance draws before a layer-1 one, whichever effect each has.
    for (Q5Effect* first : {static_cast<Q5Effect*>(&a), static_cast<Q5Effect*>(&b)}) {
        gLog.clear();
        mManager.Clear();
        Q5Effect* second = first == &a ? static_cast<Q5Effect*>(&b) : static_cast<Q5Effect*>(&a);
        mManager.AddRenderInst(RenderPass(1), Inst(7, first, &high));
        mManager.AddRenderInst(RenderPass(1), Inst(8, second, &low));
        Run(1);
        draws.clear();
        for (const std::string& s : gLog)
            if (s.find("Draw") != std::string::npos) draws.push_back(s.substr(2));
        EXPECT_EQ(draws, (std::vector<std::string>{"Draw 8", "Draw 7"}));
    }
}

TEST_F(RenderPassesTest, EmptyPassSendsNothingAndAFilledOneRestoresDepthAndColourWrites) {
    GLCallRecorder recorder;
    mManager.SortPasses(Q5RenderPasses::smAllPasses);
    mManager.ExecutePasses(Q5RenderPasses::smAllPasses);
    EXPECT_EQ(recorder.GetNumCalls(), 0) << recorder.GetCalls().front().ToString();

    // One instance that draws itself: the device ends with depth writes on and every channel enabled.
    Self self;
    mManager.AddRenderInst(RenderPass(1), Inst(1, nullptr, &self));
    RenderDevice::InternalSetRenderState(3, 0);
    RenderDevice::InternalSetRenderState(14, 0);
    Run(1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"DoRender 1"}));
    EXPECT_EQ(RenderDevice::mCurrentRenderState.InternalGetRenderState(3), 1u);
    EXPECT_EQ(RenderDevice::mCurrentRenderState.InternalGetRenderState(14), 15u);
    EXPECT_EQ(RenderDevice::mCurrentRenderState.InternalGetRenderState(4), 4u);
}

TEST_F(RenderPassesTest, DefaultRenderQueuesTheObjectOnceInPassOneAndOnceInPassFive) {
    Self self;
    RenderParameters params;
    params.mpRenderInstManager = &mManager;
    params.mPasses = Q5RenderPasses::smAllPasses;
    self.Render(params);
    for (int p = 0; p < Q5RenderInstManager::kNumPasses; ++p)
        EXPECT_EQ(mManager.GetCount(RenderPass(p)), p == 1 || p == 5 ? 1 : 0) << "pass " << p;
    mManager.SortPasses(Q5RenderPasses::smAllPasses);
    mManager.ExecutePasses(Q5RenderPasses::smAllPasses);
    EXPECT_EQ(gLog, (std::vector<std::string>{"DoRender 1", "DoRender 5"}));
    // Passes out of range are refused, not written past the lists.
    EXPECT_FALSE(mManager.AddRenderInst(RenderPass(17), Inst(1, nullptr, nullptr)));
    EXPECT_FALSE(mManager.AddRenderInst(RenderPass(-1), Inst(1, nullptr, nullptr)));
    EXPECT_FALSE(mManager.AddRenderInst(RenderPass(1), nullptr));
}

// A fixed interface hash for the sort's key 5.
class HashOnly : public Q5EffectParameterInterface {
public:
    explicit HashOnly(uint32_t h) { mHash = h; }
    void Set(uint32_t h) { mHash = h; }
    void Commit() override {}
    void Apply(Q5Effect*, const Q5EffectParameters&, const Q5EffectParameterInterface*) override {}
    void ApplyFixed(Q5Effect*, const Q5EffectParameterInterface*) override {}
};

// The tags of the instances in the order RenderInstSort gives them once each
// effect and each hash (but a null one) is numbered from 1 by its first
// appearance in the order added: copies carry the numbers as effect
// "addresses" and as hashes of their own interfaces.
std::vector<unsigned> NumberedOrder(const std::vector<Q5RenderInst*>& added) {
    std::map<uint64_t, uint64_t> numbers;
    auto number = [&](uint64_t v) -> uint64_t {
        if (v == 0) return 0;
        auto it = numbers.find(v);
        if (it == numbers.end()) it = numbers.emplace(v, numbers.size() + 1).first;
        return it->second;
    };
    std::deque<Q5RenderInst> copies;
    std::deque<HashOnly> hashes;
    std::vector<Q5RenderInst*> order;
    for (const Q5RenderInst* inst : added) {
        Q5RenderInst& c = copies.emplace_back(*inst);
        c.mpEffect = reinterpret_cast<Q5Effect*>(uintptr_t(number(uintptr_t(inst->mpEffect))));
        for (int i = 0; i < 5; ++i)
            if (inst->mpInterfaces[i] && inst->mpEffect)
                c.mpInterfaces[i] = &hashes.emplace_back(uint32_t(number(inst->mpInterfaces[i]->GetHash())));
        order.push_back(&c);
    }
    std::sort(order.begin(), order.end(), Q5RenderInstManager::RenderInstSort);
    std::vector<unsigned> tags;
    for (const Q5RenderInst* c : order) tags.push_back(c->mMinIndex);
    return tags;
}

// Sorts pass 1 of the manager and checks it against NumberedOrder.
void ExpectNumberedOrder(Q5RenderInstManager& manager, const std::vector<Q5RenderInst*>& added,
                         const std::string& what) {
    manager.SortPass(RenderPass(1));
    const std::vector<unsigned> want = NumberedOrder(added);
    Q5RenderInst* const* got = manager.GetSorted(RenderPass(1));
    ASSERT_TRUE(got);
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i]->mMinIndex, want[i]) << what << " at " << i;
}

TEST_F(RenderPassesTest, PassOrderIsAStrictWeakOrderingOverRandomInstances) {
    RecordingEffect e1("1", 1), e2("2", 1), e3("3", 1);
    Q5Effect* effects[] = {nullptr, &e1, &e2, &e3};
    Self layers[] = {Self(-1), Self(0), Self(1)};
    HashOnly hashes[] = {HashOnly(0), HashOnly(5), HashOnly(9)};
    std::mt19937 rng(20);
    for (int round = 0; round < 20; ++round) {
        std::vector<Q5RenderInst*> insts;
        for (int i = 0; i < 48; ++i) {
            Q5RenderInst* inst = Inst(i, effects[rng() % 4], &layers[rng() % 3]);
            inst->mRenderState.mData[rng() % 3] = rng() % 3;
            if (rng() % 2) inst->mpInterfaces[rng() % 5] = &hashes[rng() % 3];
            insts.push_back(inst);
        }
        const auto less = Q5RenderInstManager::RenderInstSort;
        const auto equiv = [&](const Q5RenderInst* a, const Q5RenderInst* b) { return !less(a, b) && !less(b, a); };
        for (Q5RenderInst* a : insts) {
            ASSERT_FALSE(less(a, a));
            for (Q5RenderInst* b : insts) {
                if (less(a, b)) {
                    ASSERT_FALSE(less(b, a));
                }
                for (Q5RenderInst* c : insts) {
                    if (less(a, b) && less(b, c)) {
                        ASSERT_TRUE(less(a, c));
                    }
                    if (equiv(a, b) && equiv(b, c)) {
                        ASSERT_TRUE(equiv(a, c));
                    }
                }
            }
        }
        // Within a layer, instances of one effect end up contiguous.
        ASSERT_TRUE(DebugCheckedSort(insts.data(), int(insts.size())));
        for (size_t i = 0; i + 1 < insts.size(); ++i) ASSERT_FALSE(less(insts[i + 1], insts[i]));
    }
}

// The draw order of a pass is the order std::sort gives the instances in the
// order they were added, ties between equal keys included: the frame's GL
// calls follow it, so a faster sort must not reorder instances that tie.
TEST_F(RenderPassesTest, SortedPassKeepsTheTieOrderOfSortingTheInstancesAsAdded) {
    RecordingEffect e1("1", 1), e2("2", 1);
    Q5Effect* effects[] = {nullptr, &e1, &e2};
    Self layers[] = {Self(0), Self(1)};
    HashOnly hashes[] = {HashOnly(0), HashOnly(5)};
    std::mt19937 rng(56);
    for (int n : {5, 17, 300, 2000}) {
        mManager.Clear();
        std::vector<Q5RenderInst*> added;
        for (int i = 0; i < n; ++i) {
            Q5RenderInst* inst = Inst(i, effects[rng() % 3], &layers[rng() % 2]);
            inst->mRenderState.mData[rng() % 3] = rng() % 2;
            if (rng() % 2) inst->mpInterfaces[rng() % 5] = &hashes[rng() % 2];
            added.push_back(inst);
            mManager.AddRenderInst(RenderPass(1), inst);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectNumberedOrder(mManager, added, std::to_string(n)));
    }
    // Every interface of every instance set, from many values (many more than
    // instances, as moving objects' matrices give), some met again.
    for (int n : {40, 2000}) {
        mManager.Clear();
        std::deque<HashOnly> many;
        std::vector<Q5RenderInst*> added;
        for (int i = 0; i < n; ++i) {
            Q5RenderInst* inst = Inst(i, effects[1 + rng() % 2], &layers[0]);
            for (int f = 0; f < 5; ++f) inst->mpInterfaces[f] = &many.emplace_back(uint32_t(rng() % uint32_t(n * 3)));
            added.push_back(inst);
            mManager.AddRenderInst(RenderPass(1), inst);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectNumberedOrder(mManager, added, std::to_string(n) + " values"));
    }
}

// Frames that add the same instances again take the last sort's order only
// while every key is the same: a changed hash, state, effect, layer or one
// more instance sorts afresh, and the order is always std::sort's.
TEST_F(RenderPassesTest, APassSortedFrameAfterFrameFollowsWhatChanged) {
    RecordingEffect e1("1", 1), e2("2", 1);
    Self low(0), high(1);
    HashOnly hashes[] = {HashOnly(3), HashOnly(7)};
    std::vector<Q5RenderInst*> insts;
    for (int i = 0; i < 40; ++i) {
        Q5RenderInst* inst = Inst(i, i % 3 ? &e1 : &e2, &low);
        inst->mpInterfaces[eEffectInterface_Textures] = &hashes[i % 2];
        insts.push_back(inst);
    }
    const std::vector<std::function<void()>> changes = {
        [] {},
        [&] { hashes[0].Set(9); },
        [&] { insts[5]->mRenderState.mData[1] = 4; },
        [&] { insts[7]->mpEffect = &e2; },
        [&] { insts[11]->mpRenderObject = &high; },
        [&] { insts.push_back(Inst(40, &e1, &low)); },
        [&] { std::swap(insts[0], insts[39]); },
        [] {},
    };
    for (size_t frame = 0; frame < changes.size(); ++frame) {
        changes[frame]();
        mManager.Clear();
        for (Q5RenderInst* inst : insts) mManager.AddRenderInst(RenderPass(1), inst);
        ASSERT_NO_FATAL_FAILURE(ExpectNumberedOrder(mManager, insts, "frame " + std::to_string(frame)));
    }
}

// Effects and hashes come from addresses (an effect object's; the camera,
// agents and textures an interface folds in), which differ from run to run:
// the same pass added in the same order draws in the same order whichever of
// two effects lies lower in memory and whatever the hashes come to, as
// instances that meet at equal depth show the one drawn last. Each effect's
// run, and each hash's within it, comes in the order they were first added.
TEST_F(RenderPassesTest, ThePassOrderFollowsWhatWasAddedNotAddressesOrHashValues) {
    RecordingEffect e1("1", 1), e2("2", 1);
    const struct {
        Q5Effect* first;
        Q5Effect* second;
        uint32_t  hashFirst, hashSecond;
    } cases[] = {
        {&e1, &e2, 3, 7},
        {&e2, &e1, 3, 7},
        {&e1, &e2, 7, 3},
        {&e2, &e1, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.first == &e1 ? "e1 first" : "e2 first") << ", hashes " << c.hashFirst
                                        << " then " << c.hashSecond);
        HashOnly a(c.hashFirst), b(c.hashSecond);
        mManager.Clear();
        const struct {
            Q5Effect* effect;
            HashOnly* matrices;
        } added[] = {{c.first, &a}, {c.second, &b}, {c.first, &b}, {c.second, &a}, {c.first, nullptr}};
        for (unsigned tag = 0; tag < 5; ++tag) {
            Q5RenderInst* inst = Inst(int(tag) + 1, added[tag].effect, nullptr);
            inst->mpInterfaces[eEffectInterface_Matrices] = added[tag].matrices;
            mManager.AddRenderInst(RenderPass(1), inst);
        }
        mManager.SortPass(RenderPass(1));
        Q5RenderInst* const* got = mManager.GetSorted(RenderPass(1));
        ASSERT_TRUE(got);
        std::vector<unsigned> tags;
        for (int i = 0; i < 5; ++i) tags.push_back(got[i]->mMinIndex);
        // No interface ranks lowest within the first effect's run.
        EXPECT_EQ(tags, (std::vector<unsigned>{5, 1, 3, 4, 2}));
    }
}

}  // namespace
