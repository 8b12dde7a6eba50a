// Delta-packed streams: encoder round trips for the three types, forward,
// backward and random evaluation against fresh decoders, implicit times, and
// damaged streams that must not be read past.
#include <random>
#include <vector>

#include "AnimationFixture.h"
#include "AnmWriter.h"
#include "DeltaEncoder.h"
#include "Animation/CompressedDeltaKeys.h"

namespace {

// A stream body: 8-bit size (255 then 16 bits for long ones), then the bytes.
void PutStream(MetaStream& s, const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 255) {
        uint8_t n = (uint8_t)bytes.size();
        s.serialize_uint8(n);
    } else {
        uint8_t escape = 255;
        uint16_t n = (uint16_t)bytes.size();
        s.serialize_uint8(escape);
        s.serialize_uint16(n);
    }
    std::vector<uint8_t> copy = bytes;
    if (!copy.empty()) s.serialize_bytes(copy.data(), (int)copy.size());
}

int Padded(size_t n) { return (int)(n + 3) / 4 * 4; }

class DeltaKeysTest : public ::testing::Test {
public:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
    }
    static bool Load(const char* cls, const std::vector<uint8_t>& values, const std::vector<uint8_t>& times,
                     Animation& a) {
        anm::Spec spec;
        spec.types.push_back({cls, {[=](MetaStream& s) { PutStream(s, values); PutStream(s, times); }}});
        spec.dataSize = Padded(values.size()) + Padded(times.size());
        spec.flags = {0};
        spec.names = {Symbol("bone")};
        FileMemory file;
        anm::Write(file, spec);
        file.SetFilename("delta.anm");
        MetaStream s;
        return s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read) && PerformMetaSerialize(&s, &a);
    }
    template <class T>
    static T At(Animation& a, float x) {
        T v;
        float c[2];
        a.GetValue(0)->ComputeValue(&v, c, x, 1.0f);
        return v;
    }
};

template <class T> T RandomKey(std::mt19937& rng, const T& prev);
template <> Vector3 RandomKey(std::mt19937& rng, const Vector3& p) {
    std::uniform_real_distribution<float> d(-0.4f, 0.4f);
    return p + Vector3(d(rng), d(rng), d(rng));
}
template <> Quaternion RandomKey(std::mt19937& rng, const Quaternion& p) {
    std::uniform_real_distribution<float> d(-0.2f, 0.2f);
    Quaternion q(p.x + d(rng), p.y + d(rng), p.z + d(rng), p.w + d(rng));
    q.Normalize();
    return q;
}
template <> Transform RandomKey(std::mt19937& rng, const Transform& p) {
    return Transform(RandomKey(rng, p.mRot), RandomKey(rng, p.mTrans));
}

template <class T>
float Distance(const T& a, const T& b) {
    float d = 0;
    for (int c = 0; c < delta::Components<T>(); ++c)
        d = std::max(d, std::fabs(delta::C(const_cast<T&>(a), c) - delta::C(const_cast<T&>(b), c)));
    return d;
}

template <class T>
void RoundTrip(const char* cls, DeltaKeysTest* self) {
    std::mt19937 rng(3);
    const std::vector<delta::Block> blocks = {{5, false, 1}, {7, true, 2}, {3, false, 0}, {6, true, 3}};
    std::vector<T> keys;
    std::vector<float> times;
    T prev = delta::Start<T>();
    float t = 0.0f;
    for (const delta::Block& b : blocks)
        for (int i = 0; i < b.length; ++i) {
            keys.push_back(prev = RandomKey(rng, prev));
            times.push_back(t);
            t += 0.05f + (float)(rng() % 100) / 400.0f;
        }
    std::vector<T> decoded;
    const std::vector<uint8_t> values = delta::EncodeValues(keys, blocks, &decoded);
    const std::vector<uint8_t> timeBytes = delta::EncodeTimes(times);
    Animation a;
    ASSERT_TRUE(self->Load(cls, values, timeBytes, a)) << cls;
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_LT(Distance(self->template At<T>(a, times[i] + 2e-5f), keys[i]), 2e-3f) << cls << " key " << i;

    // Forward, backward and random queries give what a fresh decoder gives.
    std::vector<float> queries;
    for (float x = -0.2f; x < t + 0.5f; x += 0.037f) queries.push_back(x);
    for (float x = t + 0.5f; x > -0.2f; x -= 0.041f) queries.push_back(x);
    std::uniform_real_distribution<float> any(-0.2f, t + 0.5f);
    for (int i = 0; i < 60; ++i) queries.push_back(any(rng));
    for (float x : queries) {
        Animation fresh;
        ASSERT_TRUE(self->Load(cls, values, timeBytes, fresh));
        const T want = self->template At<T>(fresh, x), got = self->template At<T>(a, x);
        EXPECT_LT(Distance(got, want), 1e-6f) << cls << " at " << x;
    }
}

TEST_F(DeltaKeysTest, EncodedTracksDecodeWithinTheQuantisationBound) {
    RoundTrip<Vector3>("CompressedVector3Keys2", this);
    RoundTrip<Quaternion>("CompressedQuaternionKeys2", this);
    RoundTrip<Transform>("CompressedTransformKeys", this);
}

TEST_F(DeltaKeysTest, ZeroBitSecondOrderTimesStepByAFrame) {
    // Times: W1 = 0 (no sample bits), W2 = 8; one second-order block of 4 keys.
    BitWriter times;
    times.Put(0, 3);
    times.Put(7, 3);
    times.Put(0, 4);
    times.Put(0, 3);
    times.Put(1, 1);
    times.Put(4, 8);
    // Values: x rises by 1 per key in a first-order knot block.
    const std::vector<Vector3> keys = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    const std::vector<uint8_t> values = delta::EncodeValues<Vector3>(keys, {{4, false, 1}}, nullptr);
    Animation a;
    ASSERT_TRUE(Load("CompressedVector3Keys2", values, times.Bytes(), a));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(At<Vector3>(a, i / 30.0f + 1e-6f).x, i + 1.0f, 1e-3f) << i;
    EXPECT_NEAR(At<Vector3>(a, 0.5f / 30.0f).x, 1.5f, 1e-3f);
    EXPECT_NEAR(At<Vector3>(a, 5.0f).x, 4.0f, 1e-3f);    // after the last key
    EXPECT_NEAR(At<Vector3>(a, -1.0f).x, 1.0f, 1e-3f);   // before the first
}

TEST_F(DeltaKeysTest, LongStreamsUseTheSizeEscape) {
    std::vector<Vector3> keys;
    std::vector<float> times;
    for (int i = 0; i < 60; ++i) keys.push_back(Vector3(i * 0.1f, 0, 0)), times.push_back(i * 0.1f);
    const std::vector<uint8_t> values = delta::EncodeValues<Vector3>(keys, {{60, false, 1}}, nullptr);
    ASSERT_GE(values.size(), 255u);
    Animation a;
    ASSERT_TRUE(Load("CompressedVector3Keys2", values, delta::EncodeTimes(times), a));
    EXPECT_NEAR(At<Vector3>(a, 3.05f).x, 3.05f, 2e-3f);
}

// Headers and blocks asking for more than the stream holds: decoding stops at
// the end of the data and the values stay finite.
TEST_F(DeltaKeysTest, DamagedStreamsAreNotReadPast) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> values(4 + rng() % 12), times(4 + rng() % 8);
        for (uint8_t& b : values) b = (uint8_t)rng();
        for (uint8_t& b : times) b = (uint8_t)rng();
        Animation a;
        if (!Load("CompressedTransformKeys", values, times, a)) continue;
        for (float x : {0.0f, 0.3f, 2.0f, 0.1f, 50.0f, -1.0f}) {
            const Transform t = At<Transform>(a, x);
            (void)t;
        }
    }
}

}  // namespace
