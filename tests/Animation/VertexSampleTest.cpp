// Per-vertex animation: copy-on-write samples, accumulation and blending,
// their mixers, and packed vertex channels from the packed-layout test
// encoder, read whole from ".anm" files.
#include <gtest/gtest.h>

#include <vector>

#include "AnimationFixture.h"
#include "AnmWriter.h"
#include "ConsoleCapture.h"
#include "DeltaEncoder.h"
#include "Render/PackedEncoder.h"
#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/CompressedVertexKeys.h"
#include "Animation/SingleValue.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/Thread.h"
#include "Render/VertexDecompress.h"

namespace {

using V = PackedEncoder::V3;

Q5PositionSample Sample(const std::vector<V>& verts) {
    Q5PositionSample s;
    Q5PositionSampleData& d = s._GetData();
    d.SetNumVerts((int)verts.size());
    for (size_t i = 0; i < verts.size(); ++i) {
        *d.GetData((int)i) = Vector3(verts[i].x, verts[i].y, verts[i].z);
    }
    return s;
}

void ExpectVerts(const Q5PositionSample& s, const std::vector<V>& want, float tolerance = 1e-6f) {
    ASSERT_TRUE(s.HasData());
    ASSERT_EQ(s.GetSharedData()->GetNumVerts(), (int)want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const Vector3* v = s.GetSharedData()->GetData((int)i);
        EXPECT_NEAR(v->x, want[i].x, tolerance) << i;
        EXPECT_NEAR(v->y, want[i].y, tolerance) << i;
        EXPECT_NEAR(v->z, want[i].z, tolerance) << i;
    }
}

class VertexSamples : public AnimationTest {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
    }
};

TEST_F(VertexSamples, SamplesShareUntilWrittenAndAccumulateByWeight) {
    const Q5PositionSample a = Sample({{2, 4, 6}, {-2, 0, 8}});
    Q5PositionSample shared;
    shared.BlendAccumulate(a, 1.0f, 0);
    EXPECT_EQ(shared.GetSharedData(), a.GetSharedData());   // weight 1 into nothing: shared
    Q5PositionSample half;
    half.BlendAccumulate(a, 0.5f, 0);
    EXPECT_NE(half.GetSharedData(), a.GetSharedData());
    ExpectVerts(half, {{1, 2, 3}, {-1, 0, 4}});
    Q5PositionSample sum = Sample({{1, 1, 1}});
    sum.ScaledAccumulate(a, 0.25f, 0);   // grows to the other's count first
    ExpectVerts(sum, {{1.5f, 2, 2.5f}, {-0.5f, 0, 2}});

    Q5PositionSample b = a;   // shared, then written
    b._GetData().GetData(0)->x = 99.0f;
    ExpectVerts(a, {{2, 4, 6}, {-2, 0, 8}});
    EXPECT_EQ(b.GetSharedData()->GetData(0)->x, 99.0f);
    EXPECT_EQ(a.GetSharedData()->GetRefCount(), 2);   // a and shared

    Q5PositionSample resized = Sample({{1, 2, 3}, {4, 5, 6}});
    resized._GetData().SetNumVerts(3);
    ExpectVerts(resized, {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}});
    resized._GetData().SetNumVerts(1);
    ExpectVerts(resized, {{1, 2, 3}});
    Q5PositionSample empty;
    resized.ScaledAccumulate(empty, 0.5f, 0);   // nothing to add
    ExpectVerts(resized, {{1, 2, 3}});

    Q5NormalSample n;
    Q5NormalSampleData& nd = n._GetData();
    nd.SetNumVerts(2);
    *nd.GetData(0) = Vector3(3.0f, 4.0f, 0.0f);
    n.FinalizeMix();
    EXPECT_FLOAT_EQ(nd.GetData(0)->x, 0.6f);
    EXPECT_FLOAT_EQ(nd.GetData(0)->y, 0.8f);
    EXPECT_EQ(nd.GetData(1)->x, 0.0f);   // too short to scale: left as it is
}

TEST_F(VertexSamples, MixersBlendSamplesAndTheResultOutlivesTheScratch) {
    AnimationMixerBase* mixer = nullptr;
    PerformMetaOperation(nullptr, MetaClassDescription_Typed<Q5PositionSample>::GetMetaClassDescription(), nullptr,
                         eMetaOpCreateAnimMixer, nullptr, &mixer);
    ASSERT_NE(mixer, nullptr);
    SingleValue<Q5PositionSample> v1, v2;
    v1.mValue = Sample({{0, 0, 0}, {2, 2, 2}});
    v2.mValue = Sample({{4, 4, 4}, {6, 6, 6}});
    Ptr<PlaybackController> c1 = new PlaybackController(), c2 = new PlaybackController();
    for (PlaybackController* c : {c1.get(), c2.get()}) {
        c->SetLength(1.0f);
        c->Play();
    }
    PlaybackController::UpdatePlaybackControllers(kFrame, kFrame);
    mixer->AddValue(c1, &v1, 1.0f, nullptr, -1e30f, 1e30f);
    mixer->AddValue(c2, &v2, 1.0f, nullptr, -1e30f, 1e30f);
    Q5PositionSample out;
    float w[2] = {0, 0};
    mixer->ComputeValue(&out, w, 0, 1);
    EXPECT_EQ(w[0], 1.0f);
    // The scratch the mixer used is reused; the result keeps its own vertices.
    const int marker = Thread::GetFastBufferMarker();
    if (void* p = Thread::AllocFastBuffer(4096)) std::memset(p, 0xCD, 4096);
    Thread::SetFastBufferMarker(marker);
    ExpectVerts(out, {{2, 2, 2}, {4, 4, 4}});
    mixer->RemoveAllValues();
    delete mixer;
}

// ---- Packed channels

// The bits of each chunk one after another, as one stream; chunk lengths in bits.
std::vector<uint8_t> Concatenate(const std::vector<std::vector<uint8_t>>& chunks, const std::vector<int>& bits) {
    PackedEncoder::BitWriter w;
    for (size_t c = 0; c < chunks.size(); ++c)
        for (int b = 0; b < bits[c]; ++b) w.Put((chunks[c][(size_t)b / 8] >> (b % 8)) & 1u, 1);
    std::vector<uint8_t> out = w.Bytes();
    out.resize((out.size() + 3) / 4 * 4 + 8, 0);
    return out;
}

// The length of an encoded chunk: where the decoder stops reading it.
int ChunkBits(std::vector<uint8_t> bytes, int count, const float* reference) {
    bytes.resize(bytes.size() + 8, 0);
    BitBuffer b;
    b.SetBuffer(bytes.data(), (unsigned)bytes.size());
    std::vector<float> scratch((size_t)count * 3);
    if (reference) VertexDecompressPositionRelative(scratch.data(), reference, count, 12, 12, b);
    else VertexDecompressPosition(scratch.data(), count, 12, b);
    return b.GetPosition();
}

struct Channel {
    std::vector<uint8_t> keys;
    std::vector<uint8_t> times;
};

Channel EncodeChannel(const std::vector<std::vector<V>>& keys, const std::vector<float>& times) {
    PackedEncoder::Layout3 layout;
    layout.lo = 0.0f;
    layout.hi = 16.0f;
    std::vector<std::vector<uint8_t>> chunks;
    std::vector<int> bits;
    std::vector<float> flat;
    for (size_t k = 0; k < keys.size(); ++k) {
        const int n = (int)keys[k].size();
        if (k == 0) {
            chunks.push_back(PackedEncoder::EncodePositions(keys[0], layout));
            bits.push_back(ChunkBits(chunks.back(), n, nullptr));
        } else {
            chunks.push_back(PackedEncoder::EncodePositionsRelative(keys[k], keys[k - 1], layout));
            for (const V& v : keys[k - 1]) flat.insert(flat.end(), {v.x, v.y, v.z});
            bits.push_back(ChunkBits(chunks.back(), n, flat.data() + flat.size() - (size_t)n * 3));
        }
    }
    Channel c;
    c.keys = Concatenate(chunks, bits);
    c.times = delta::EncodeTimes(times);
    c.times.resize(c.times.size() + 8, 0);
    return c;
}

// No vertex of a key sits at the origin: the relative layout codes nothing for
// a reference equal to the last one, and the first "last one" is the origin.
const std::vector<std::vector<V>> kThreeKeys = {
    {{1, 1, 1}, {2, 3, 4}}, {{3, 3, 3}, {4, 5, 6}}, {{5, 1, 5}, {6, 7, 10}}};

TEST_F(VertexSamples, APackedChannelInterpolatesKeysAndRestartsBackward) {
    const Channel ch = EncodeChannel(kThreeKeys, {0.0f, 1.0f, 2.0f});
    CompressedVertexPositionKeys v;
    ASSERT_TRUE(v.SetStreams(ch.keys.data(), (int)ch.keys.size() - 8, 3, 2, ch.times.data(),
                             (int)ch.times.size() - 8));
    auto at = [&](float t) {
        Q5PositionSample out;
        float w[2] = {0, 0};
        v.ComputeValue(&out, w, t, 1);
        EXPECT_EQ(w[0], 1.0f);
        return out;
    };
    const float q = 1e-3f;   // the encoder's quantisation
    ExpectVerts(at(0.0f), kThreeKeys[0], q);
    ExpectVerts(at(0.5f), {{2, 2, 2}, {3, 4, 5}}, q);   // the average at the midpoint
    ExpectVerts(at(1.5f), {{4, 2, 4}, {5, 6, 8}}, q);
    EXPECT_EQ(v.GetCurrentKeyIndex(), 1);
    ExpectVerts(at(2.0f), kThreeKeys[2], q);
    ExpectVerts(at(5.0f), kThreeKeys[2], q);
    ExpectVerts(at(0.25f), {{1.5f, 1.5f, 1.5f}, {2.5f, 3.5f, 4.5f}}, q);   // back: from key 0 again
    EXPECT_EQ(v.GetCurrentKeyIndex(), 0);
}

// The channel's body in an ".anm" value section: sizes, stream, counts, times.
anm::Body VertexBody(const Channel& ch, int numKeys, int vertexCount) {
    return [=](MetaStream& s) {
        uint16_t n = (uint16_t)(ch.keys.size() - 8), k = (uint16_t)numKeys, vc = (uint16_t)vertexCount;
        s.serialize_uint16(n);
        s.serialize_bytes(const_cast<uint8_t*>(ch.keys.data()), n);
        s.serialize_uint16(k);
        s.serialize_uint16(vc);
        uint8_t t = (uint8_t)(ch.times.size() - 8);
        s.serialize_uint8(t);
        s.serialize_bytes(const_cast<uint8_t*>(ch.times.data()), t);
    };
}

TEST_F(VertexSamples, ChannelsReadFromFilesAndShortOnesAreRefused) {
    const Channel ch = EncodeChannel(kThreeKeys, {0.0f, 1.0f, 2.0f});
    struct Case { int numKeys; int vertexCount; int dataSize; bool ok; };
    const int need = (int)((ch.keys.size() - 8 + 3) / 4 * 4 + (ch.times.size() - 8 + 3) / 4 * 4);
    for (const Case& k : {Case{3, 2, need, true}, Case{1, 2, need, false}, Case{0, 2, need, false},
                          Case{3, 2, need - 4, false}, Case{3, 60000, need, false}}) {
        anm::Spec spec;
        spec.types.push_back({"CompressedVertexPositionKeys", {VertexBody(ch, k.numKeys, k.vertexCount)}});
        spec.flags = {64u << 24};
        spec.names = {Symbol("face")};
        spec.dataSize = k.dataSize;
        FileMemory file;
        anm::Write(file, spec);
        file.SetFilename("face.anm");
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
        ConsoleCapture console;
        Animation a;
        EXPECT_EQ(PerformMetaSerialize(&s, &a), k.ok) << k.numKeys << " " << k.vertexCount << " " << k.dataSize;
        if (!k.ok) continue;
        Q5PositionSample out;
        float w[2] = {0, 0};
        a.GetValue(0)->ComputeValue(&out, w, 1.0f, 1);
        ExpectVerts(out, kThreeKeys[1], 1e-3f);
    }
}

TEST_F(VertexSamples, SampleDataFromStreamsIsBoundedBeforeItIsRead) {
    struct Case { int numVerts; int vertSize; bool ok; };
    for (const Case& k : {Case{2, 12, true}, Case{2, 16, false}, Case{-1, 12, false}, Case{0x15555556, 12, false},
                          Case{1000, 12, false}}) {
        FileMemory file;
        {
            MetaStream s;
            s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
            int n = k.numVerts, size = k.vertSize;
            s.serialize_int(n);
            s.serialize_int(size);
            float verts[6] = {1, 2, 3, 4, 5, 6};
            s.serialize_bytes(verts, sizeof verts);
            s.Close();
        }
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
        ConsoleCapture console;
        Q5PositionSample sample;
        EXPECT_EQ(PerformMetaSerialize(&s, &sample), k.ok) << k.numVerts << " " << k.vertSize;
        if (k.ok) ExpectVerts(sample, {{1, 2, 3}, {4, 5, 6}});
    }
}

}  // namespace
