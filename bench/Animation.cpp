// Mixing cost: agents of 60 joints, each joint fed by 3 blended animations of
// delta-packed Transform keys, through mixers and controllers, against a plain
// loop that decodes the same keys and blends them into arrays. And the cost of
// playing forward through a long delta-packed track at 10 s and at 100 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "../tests/Animation/DeltaEncoder.h"
#include "Animation/AnimationMixer.h"
#include "Animation/AnimationValueSerializeContext.h"
#include "Animation/CompressedDeltaKeys.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"

namespace {

constexpr int kJoints = 60;
constexpr int kLayers = 3;
constexpr float kFrame = 1.0f / 30.0f;

// Loads a value from its two streams; the stream bytes stay in `block`.
std::unique_ptr<CompressedTransformKeys> Load(const std::vector<uint8_t>& values, const std::vector<uint8_t>& times,
                                              std::vector<uint8_t>& block) {
    FileMemory file;
    {
        MetaStream w;
        w.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        for (const std::vector<uint8_t>* s : {&values, &times}) {
            uint8_t escape = 255;
            uint16_t n = (uint16_t)s->size();
            w.serialize_uint8(escape);
            w.serialize_uint16(n);
            std::vector<uint8_t> copy = *s;
            w.serialize_bytes(copy.data(), n);
        }
        w.Close();
    }
    file.Seek(0, eSeek_Begin);
    MetaStream r;
    r.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
    block.assign(values.size() + times.size() + 16, 0);
    AnimationValueSerializeContext context(&r);
    context.SetDataBlock(block.data(), (int)block.size() - 8);
    auto v = std::make_unique<CompressedTransformKeys>();
    v->SerializeIn(&context, 0);
    return v;
}

// A smooth random track of `keys` keys, one per frame.
std::unique_ptr<CompressedTransformKeys> Track(int keys, unsigned seed, std::vector<uint8_t>& block) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-0.03f, 0.03f);
    std::vector<Transform> track;
    std::vector<float> times;
    Transform t = Transform::kIdentity;
    for (int i = 0; i < keys; ++i) {
        t.mRot = Quaternion(t.mRot.x + d(rng), t.mRot.y + d(rng), t.mRot.z + d(rng), t.mRot.w);
        t.mRot.Normalize();
        t.mTrans += Vector3(d(rng), d(rng), d(rng));
        track.push_back(t);
        times.push_back(i * kFrame);
    }
    std::vector<delta::Block> blocks;
    for (int k = 0; k < keys; k += 40) blocks.push_back({std::min(40, keys - k), false, 1});
    return Load(delta::EncodeValues<Transform>(track, blocks, nullptr), delta::EncodeTimes(times), block);
}

// The shared prototypes: one track per joint and layer.
struct Prototypes {
    std::vector<std::vector<uint8_t>> blocks;
    std::vector<std::unique_ptr<CompressedTransformKeys>> tracks;
    Prototypes() : blocks(kJoints * kLayers) {
        for (int i = 0; i < kJoints * kLayers; ++i) tracks.push_back(Track(120, 100 + i, blocks[i]));
    }
};
const Prototypes& Shared() {
    static Prototypes* sP = new Prototypes();
    return *sP;
}

constexpr float kWeights[kLayers] = {0.5f, 0.3f, 0.2f};

void BM_MixedJoints(benchmark::State& state) {
    const int agents = (int)state.range(0);
    std::vector<CompressedTransformKeys> values;
    values.reserve((size_t)agents * kJoints * kLayers);
    std::vector<Ptr<PlaybackController>> controllers;
    std::vector<std::unique_ptr<AnimationMixer<Transform, 0>>> mixers;
    for (int a = 0; a < agents; ++a) {
        Ptr<PlaybackController> c[kLayers];
        for (int l = 0; l < kLayers; ++l) {
            c[l] = new PlaybackController();
            c[l]->SetLength(4.0f);
            c[l]->SetContribution(kWeights[l]);
            c[l]->mFlags |= PlaybackController::eLooping;
            c[l]->Play();
            controllers.push_back(c[l]);
        }
        for (int j = 0; j < kJoints; ++j) {
            auto m = std::make_unique<AnimationMixer<Transform, 0>>();
            for (int l = 0; l < kLayers; ++l) {
                values.push_back(*Shared().tracks[j * kLayers + l]);
                m->AddValue(c[l], &values.back(), 1.0f, nullptr, -3.4e38f, 3.4e38f);
            }
            mixers.push_back(std::move(m));
        }
    }
    std::vector<Transform> out(mixers.size());
    float t = 0;
    for (auto _ : state) {
        t += kFrame;
        for (Ptr<PlaybackController>& c : controllers) c->SetTime(t);
        for (size_t i = 0; i < mixers.size(); ++i) {
            float contribution[2];
            mixers[i]->ComputeValue(&out[i], contribution, 0.0f, 1.0f);
        }
        benchmark::DoNotOptimize(out.data());
    }
    mixers.clear();
    for (Ptr<PlaybackController>& c : controllers) c->Stop();
    controllers.clear();
    PlaybackController::GarbageCollect();
}

void BM_PlainLoop(benchmark::State& state) {
    const int agents = (int)state.range(0);
    std::vector<CompressedTransformKeys> values;
    values.reserve((size_t)agents * kJoints * kLayers);
    for (int a = 0; a < agents; ++a)
        for (int j = 0; j < kJoints; ++j)
            for (int l = 0; l < kLayers; ++l) values.push_back(*Shared().tracks[j * kLayers + l]);
    std::vector<Transform> out((size_t)agents * kJoints);
    float t = 0;
    for (auto _ : state) {
        t += kFrame;
        const float x = std::fmod(t, 4.0f);
        for (size_t i = 0; i < out.size(); ++i) {
            Quaternion rot(0, 0, 0, 0);
            Vector3 trans(0, 0, 0);
            for (int l = 0; l < kLayers; ++l) {
                Transform key;
                float c[2];
                values[i * kLayers + l].ComputeValue(&key, c, x, 1.0f);
                const float w = kWeights[l];
                const float sign = rot.Dot(key.mRot) < 0.0f ? -w : w;
                rot = Quaternion(rot.x + sign * key.mRot.x, rot.y + sign * key.mRot.y, rot.z + sign * key.mRot.z,
                                 rot.w + sign * key.mRot.w);
                trans += key.mTrans * w;
            }
            out[i] = Transform(rot, trans);
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// 30 frames played forward from a decoder already standing at the start time.
void BM_ForwardFrames(benchmark::State& state) {
    static std::vector<uint8_t> block;
    static std::unique_ptr<CompressedTransformKeys> track = Track(30 * 120, 7, block);
    const float start = (float)state.range(0);
    CompressedTransformKeys positioned = *track;
    Transform out;
    float c[2];
    for (float x = 0; x <= start; x += kFrame) positioned.ComputeValue(&out, c, x, 1.0f);
    for (auto _ : state) {
        CompressedTransformKeys v = positioned;
        for (int f = 1; f <= 30; ++f) v.ComputeValue(&out, c, start + f * kFrame, 1.0f);
        benchmark::DoNotOptimize(out);
    }
}

}  // namespace

BENCHMARK(BM_MixedJoints)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForwardFrames)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
