// Posing skeleton instances of 60 joints from their mixers and filling their
// bone arrays, against a plain loop of the same transform and matrix products
// over arrays (the pose already mixed). 100 instances is the figure asked
// for; 1,000 and 10,000 show how it grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Animation/AnimationManager.h"
#include "Animation/PlaybackController.h"
#include "Animation/SingleValue.h"
#include "Containers/StdGlobals.h"
#include "Foundation/ConsoleBase.h"
#include "Foundation/Matrix.h"
#include "Foundation/Metrics.h"
#include "Foundation/Thread.h"
#include "ObjectModel/MetaStream.h"
#include "Scene/Node.h"
#include "Scene/Skeleton.h"
#include "Scene/SkeletonInstance.h"

namespace {

constexpr int kJoints = 60;

int ParentOf(int i) { return i == 0 ? -1 : (i % 10 == 0 ? 0 : i - 1); }

Transform PoseOf(int i) { return Transform(Quaternion(Vector3(0.3f, 1.0f, 0.2f), 0.01f * (float)i), Vector3(0.1f, 0.2f, 0.0f)); }

struct Rig {
    Skeleton                                 mSkeleton;
    Handle<Skeleton>                         mHandle;
    Ptr<PlaybackController>                  mController;
    std::vector<Ptr<Node>>                   mTops;
    std::vector<SkeletonInstance*>           mInstances;
    std::vector<std::unique_ptr<SingleValue<Transform>>> mValues;

    explicit Rig(int count) {
        static const bool sReady = [] {
            ConsoleBase::Get().SetEchoToStdErr(false);
            Thread::InitMainThread();   // the mixers' scratch, as at engine start-up
            StdGlobals::Initialize();
            MetaStream::Initialize();
            Skeleton::RegisterTypes();
            AnimationManager::ConnectSkeletonMixers();
            return true;
        }();
        (void)sReady;
        for (int i = 0; i < kJoints; ++i) {
            Skeleton::Entry& e = mSkeleton.mEntries.Push_Back();
            e.mJointName = Symbol(("joint" + std::to_string(i)).c_str());
            e.mParentIndex = ParentOf(i);
            e.mLocalPos = Vector3(0.0f, 0.5f, 0.1f);
        }
        mSkeleton.ComputeRestTransforms();
        mHandle = Handle<Skeleton>(&mSkeleton, String("bench.skl"), false);
        mController = new PlaybackController();
        mController->SetLength(1000.0f);
        mController->Play();
        PlaybackController::UpdatePlaybackControllers(0.0f, 0.0f);
        for (int k = 0; k < count; ++k) {
            mTops.push_back(Node::Allocate());
            SkeletonInstance* inst = Skeleton::Build(nullptr, mTops.back(), mHandle);
            for (int i = 0; i < kJoints; ++i) {
                auto v = std::make_unique<SingleValue<Transform>>(PoseOf(i));
                v->mName = mSkeleton.mEntries[i].mJointName;
                inst->AddAnimatedValue(mController, v.get());
                mValues.push_back(std::move(v));
            }
            mInstances.push_back(inst);
        }
    }
    ~Rig() {
        for (SkeletonInstance* inst : mInstances) delete inst;
        mController->Stop();
        mController = nullptr;
        PlaybackController::GarbageCollect();
    }
};

void BM_PoseFromMixersAndFillBones(benchmark::State& state) {
    Rig rig((int)state.range(0));
    std::vector<Matrix4> bones(kJoints);
    for (auto _ : state) {
        ++Metrics::mFrameNum;
        for (SkeletonInstance* inst : rig.mInstances) {
            inst->UpdateAnimation();
            inst->PrepareLinearBoneArray(bones.data(), (int)bones.size());
            benchmark::DoNotOptimize(bones.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same products with the mixed pose already in an array.
void BM_PlainLoopOfTheSameProducts(benchmark::State& state) {
    const int count = (int)state.range(0);
    Skeleton s;
    for (int i = 0; i < kJoints; ++i) {
        Skeleton::Entry& e = s.mEntries.Push_Back();
        e.mParentIndex = ParentOf(i);
        e.mLocalPos = Vector3(0.0f, 0.5f, 0.1f);
    }
    s.ComputeRestTransforms();
    std::vector<Transform> local((size_t)count * kJoints), world(kJoints);
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < kJoints; ++i) local[(size_t)k * kJoints + (size_t)i] = PoseOf(i);
    std::vector<Matrix4> bones(kJoints);
    const Transform root = Transform::kIdentity;
    for (auto _ : state) {
        for (int k = 0; k < count; ++k) {
            const Transform* l = &local[(size_t)k * kJoints];
            for (int i = 0; i < kJoints; ++i) {
                const int p = ParentOf(i);
                world[i] = p < 0 ? l[i] : world[p] * l[i];
                const Transform bone = (world[i] / root) * ~s.mEntries[i].mRestXform;
                MatrixTransformation(&bones[i], 1.0f, bone.mRot, bone.mTrans);
            }
            benchmark::DoNotOptimize(bones.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_PoseFromMixersAndFillBones)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainLoopOfTheSameProducts)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
