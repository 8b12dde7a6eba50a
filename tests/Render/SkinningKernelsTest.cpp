// The CPU skinning kernels against references written from the vertex
// layouts: a scalar float reference in the kernels' documented order (equal
// bit for bit) and a double-precision one (within one quantum); the edge
// cases of weights, the third weight's formula, byte clamping, the
// floating-point environment, and the checked walk over skinning runs.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "ConsoleCapture.h"
#include "Render/RenderObject_MeshSkinning.h"

namespace {

using K = RenderObject_MeshSkinning;

struct SourceVertex {
    float p[3];
    signed char n[3];
    signed char spare;
    float w[2];
};
static_assert(sizeof(SourceVertex) == 24);

struct SourceVertexT {
    float p[3];
    float unused;
    signed char n[4];
    signed char t[4];
    float w[2];
};
static_assert(sizeof(SourceVertexT) == 32);

struct Compressed {
    int16_t p[3];
    int16_t o[3];
    signed char n[3];
    unsigned char untouched;
};
static_assert(sizeof(Compressed) == 16);

Matrix34 RandomBone(std::mt19937& rng, float scale = 1.0f) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Vector3 axis(u(rng), u(rng), u(rng));
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) axis.x = 1.0f;
    axis.Normalize();
    Matrix34 m;
    MatrixTransformation(&m, Vector3(scale, scale, scale), Quaternion(axis, u(rng) * 3.0f),
                         Vector3(u(rng) * 5.0f, u(rng) * 5.0f, u(rng) * 5.0f));
    for (auto& row : m.m) row[3] = 1.0f;
    return m;
}

signed char RandomByte(std::mt19937& rng) { return static_cast<signed char>(std::uniform_int_distribution<int>(-127, 127)(rng)); }

std::vector<SourceVertex> RandomVertices(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), w(0.0f, 0.6f);
    std::vector<SourceVertex> v(static_cast<size_t>(n));
    for (SourceVertex& s : v) {
        for (float& c : s.p) c = u(rng) * 2.0f;
        for (signed char& c : s.n) c = RandomByte(rng);
        s.spare = 0x55;
        s.w[0] = w(rng);
        s.w[1] = w(rng);
    }
    return v;
}

// The kernels' order in scalar floats: scaled matrices summed, then mapped.
struct FloatRef {
    float m[4][4];
    void Blend(const Matrix34* bones, const SkinningRun& run, float w0, float w1, float w2) {
        std::memset(m, 0, sizeof m);
        const float w[3] = {w0, w1, w2};
        for (uint32_t b = 0; b < run.mBoneCount; ++b)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const float v = run.mBoneCount == 1 ? bones[run.mBoneIndex[b]].m[r][c]
                                                        : bones[run.mBoneIndex[b]].m[r][c] * w[b];
                    m[r][c] = b == 0 ? v : m[r][c] + v;
                }
    }
    float Point(int c, float x, float y, float z) const { return ((m[0][c] * x + m[1][c] * y) + m[2][c] * z) + m[3][c]; }
    float Dir(int c, float x, float y, float z) const { return (m[0][c] * x + m[1][c] * y) + m[2][c] * z; }
};

int TruncTo(double v, double lo, double hi) { return int(std::trunc(std::fmin(std::fmax(v, lo), hi))); }

// The skinning formula in doubles: w0 A(P) + w1 B(P) + w2 C(P).
void DoubleSkin(const Matrix34* bones, const SkinningRun& run, const SourceVertex& s, bool compressedW2,
                double p[3], double n[3], bool byteNormal) {
    double w[3] = {1.0, 0.0, 0.0};
    if (run.mBoneCount >= 2) w[0] = s.w[0], w[1] = s.w[1];
    if (run.mBoneCount == 3)
        w[2] = compressedW2 ? double(bones[run.mBoneIndex[2]].m[0][3]) - (w[0] + w[1]) : 1.0 - w[0] - w[1];
    for (int c = 0; c < 3; ++c) {
        p[c] = n[c] = 0.0;
        for (uint32_t b = 0; b < run.mBoneCount; ++b) {
            const auto& m = bones[run.mBoneIndex[b]].m;
            const double nx = byteNormal ? s.n[0] : s.n[0] / 127.0, ny = byteNormal ? s.n[1] : s.n[1] / 127.0,
                         nz = byteNormal ? s.n[2] : s.n[2] / 127.0;
            p[c] += w[b] * (s.p[0] * double(m[0][c]) + s.p[1] * double(m[1][c]) + s.p[2] * double(m[2][c]) + m[3][c]);
            n[c] += w[b] * (nx * m[0][c] + ny * m[1][c] + nz * m[2][c]);
        }
    }
}

class SkinningKernels : public ::testing::TestWithParam<int> {};

// Compressed kernels: bit for bit against the float reference, within one
// quantum of the double one, byte 15 never written.
TEST_P(SkinningKernels, CompressedMatchesReferences) {
    const int bonesPerVertex = GetParam();
    std::mt19937 rng(1234 + bonesPerVertex);
    const Matrix34 bones[4] = {RandomBone(rng), RandomBone(rng), RandomBone(rng), RandomBone(rng)};
    const SkinningRun run{500, uint32_t(bonesPerVertex), {3, 0, 2}};
    const std::vector<SourceVertex> src = RandomVertices(rng, 500);
    const SkinningQuantization q = K::QuantizationFor(-12.0f, 12.0f, 0.3f, -2.0f, 2.0f);
    std::vector<Compressed> dst(500);
    std::memset(dst.data(), 0xAB, dst.size() * sizeof(Compressed));
    K::sgSkinningTable_C_VFP[bonesPerVertex](q, dst.data(), src.data(), 0, 0, bones, 500, run);

    int offByOne = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        const SourceVertex& s = src[i];
        const Compressed& d = dst[i];
        ASSERT_EQ(d.untouched, 0xAB);
        FloatRef f;
        float w0 = 1.0f, w1 = 0.0f, w2 = 0.0f;
        if (bonesPerVertex >= 2) w0 = s.w[0], w1 = s.w[1];
        if (bonesPerVertex == 3) w2 = bones[2].m[0][3] - (w0 + w1);
        f.Blend(bones, run, w0, w1, w2);
        double dp[3], dn[3];
        DoubleSkin(bones, run, s, true, dp, dn, true);
        for (int c = 0; c < 3; ++c) {
            const float qp = (f.Point(c, s.p[0], s.p[1], s.p[2]) - q.mOffset) * q.mScale;
            const float n = f.Dir(c, s.n[0], s.n[1], s.n[2]);
            const float op = qp - n * q.mOutlineStep;
            EXPECT_EQ(d.p[c], int16_t(int(qp))) << i;
            EXPECT_EQ(d.o[c], int16_t(int(op))) << i;
            EXPECT_EQ(d.n[c], TruncTo(n, -128, 127)) << i;

            const double dq = (dp[c] - q.mOffset) * q.mScale;
            EXPECT_LE(std::abs(d.p[c] - int(std::trunc(dq))), 1) << i;
            EXPECT_LE(std::abs(d.o[c] - int(std::trunc(dq - dn[c] * q.mOutlineStep))), 1) << i;
            EXPECT_LE(std::abs(d.n[c] - TruncTo(dn[c], -128, 127)), 1) << i;
            offByOne += d.p[c] != int(std::trunc(dq));
        }
    }
    // The float path rounds differently from doubles, but rarely.
    EXPECT_LT(offByOne, 150);
}

// Float kernels on both layouts: bit for bit against the float reference and
// within 1e-4 (positions) and one byte step (normals) of doubles.
TEST_P(SkinningKernels, FloatLayoutsMatchReferences) {
    const int bonesPerVertex = GetParam();
    std::mt19937 rng(99 + bonesPerVertex);
    const Matrix34 bones[3] = {RandomBone(rng), RandomBone(rng), RandomBone(rng)};
    const SkinningRun run{300, uint32_t(bonesPerVertex), {2, 1, 0}};
    const std::vector<SourceVertex> plain = RandomVertices(rng, 300);
    std::vector<SourceVertexT> withT(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        std::memcpy(withT[i].p, plain[i].p, sizeof plain[i].p);
        std::memcpy(withT[i].n, plain[i].n, 3);
        withT[i].n[3] = 9;
        for (signed char& c : withT[i].t) c = RandomByte(rng);
        std::memcpy(withT[i].w, plain[i].w, sizeof plain[i].w);
    }
    std::vector<unsigned char> a(300 * 16, 0xCD), b(300 * 24, 0xCD);
    K::sgSkinningTable[bonesPerVertex](SkinningQuantization(), a.data(), plain.data(), 24, 16, bones, 300, run);
    K::sgSkinningTable_T[bonesPerVertex](SkinningQuantization(), b.data(), withT.data(), 32, 24, bones, 300, run);

    for (size_t i = 0; i < plain.size(); ++i) {
        const SourceVertex& s = plain[i];
        FloatRef f;
        float w0 = 1.0f, w1 = 0.0f, w2 = 0.0f;
        if (bonesPerVertex >= 2) w0 = s.w[0], w1 = s.w[1];
        if (bonesPerVertex == 3) w2 = 1.0f - w0 - w1;
        f.Blend(bones, run, w0, w1, w2);
        double dp[3], dn[3];
        DoubleSkin(bones, run, s, false, dp, dn, false);
        float pa[3], pb[3];
        std::memcpy(pa, &a[i * 16], 12);
        std::memcpy(pb, &b[i * 24], 12);
        const auto* na = reinterpret_cast<const signed char*>(&a[i * 16 + 12]);
        const auto* nb = reinterpret_cast<const signed char*>(&b[i * 24 + 16]);
        const auto* tb = reinterpret_cast<const signed char*>(&b[i * 24 + 20]);
        for (int c = 0; c < 3; ++c) {
            const float p = f.Point(c, s.p[0], s.p[1], s.p[2]);
            const int n = TruncTo(f.Dir(c, s.n[0], s.n[1], s.n[2]), -128, 127);
            const int t = TruncTo(f.Dir(c, withT[i].t[0], withT[i].t[1], withT[i].t[2]), -128, 127);
            EXPECT_EQ(pa[c], p);
            EXPECT_EQ(pb[c], p);
            EXPECT_EQ(na[c], n);
            EXPECT_EQ(nb[c], n);
            EXPECT_EQ(tb[c], t);
            EXPECT_NEAR(pa[c], dp[c], 1e-4 * (1.0 + std::abs(dp[c])));
            EXPECT_LE(std::abs(na[c] - TruncTo(dn[c] * 127.0, -128, 127)), 1);
        }
        EXPECT_EQ(na[3], 0);
        EXPECT_EQ(nb[3], 0);
        EXPECT_EQ(tb[3], 0);
        EXPECT_EQ(b[i * 24 + 12], 0xCD) << "bytes 12..15 of the second-direction layout are not written";
    }
}

INSTANTIATE_TEST_SUITE_P(Bones, SkinningKernels, ::testing::Values(1, 2, 3));

Compressed SkinOne(int bonesPerVertex, const Matrix34* bones, const SourceVertex& v, const SkinningQuantization& q) {
    Compressed out{};
    const SkinningRun run{1, uint32_t(bonesPerVertex), {0, 1, 2}};
    K::sgSkinningTable_C_VFP[bonesPerVertex](q, &out, &v, 24, 16, bones, 1, run);
    return out;
}

TEST(SkinningKernelCases, IdentityAtTheCentreGivesZeroAndTheOutlineAlongTheNormal) {
    Matrix34 id;
    id.Identity();
    const SkinningQuantization q = K::QuantizationFor(-1.0f, 3.0f, 0.5f, -1.0f, 3.0f);
    const SourceVertex v{{q.mOffset, q.mOffset, q.mOffset}, {127, -64, 5}, 0, {0.0f, 0.0f}};
    const Compressed c = SkinOne(1, &id, v, q);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.p[i], 0);
        EXPECT_EQ(c.o[i], -int(float(v.n[i]) * q.mOutlineStep));
        EXPECT_EQ(c.n[i], v.n[i]);
    }
}

TEST(SkinningKernelCases, WeightsAndTheThirdWeightFormula) {
    std::mt19937 rng(5);
    const Matrix34 a = RandomBone(rng);
    const SkinningQuantization q = K::QuantizationFor(-8.0f, 8.0f, 0.2f, -2.0f, 2.0f);
    SourceVertex v = RandomVertices(rng, 1)[0];

    // Two equal bones at half weight each: the one-bone result.
    v.w[0] = v.w[1] = 0.5f;
    const Matrix34 same[2] = {a, a};
    const Compressed one = SkinOne(1, same, v, q), two = SkinOne(2, same, v, q);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(std::abs(one.p[i] - two.p[i]), 1);
        EXPECT_LE(std::abs(one.o[i] - two.o[i]), 1);
        EXPECT_LE(std::abs(one.n[i] - two.n[i]), 1);
    }

    // w0 = 1, w1 = 0: the third bone weighs 1.0 (its fourth float) - 1 = 0;
    // with a fourth float of 0 it weighs -1.
    Matrix34 three[3] = {a, RandomBone(rng), RandomBone(rng)};
    v.w[0] = 1.0f;
    v.w[1] = 0.0f;
    const Compressed withOne = SkinOne(3, three, v, q);
    for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(withOne.p[i] - one.p[i]), 1);
    three[2].m[0][3] = 0.0f;
    const Compressed withZero = SkinOne(3, three, v, q);
    bool differs = false;
    for (int i = 0; i < 3; ++i) differs = differs || std::abs(withZero.p[i] - one.p[i]) > 1;
    EXPECT_TRUE(differs);

    // Plain kernel: 0.25 and 0.25 give the third bone 0.5. Bones that move a
    // point by +x, +y and +z show each weight as a coordinate.
    Matrix34 t[3];
    for (int i = 0; i < 3; ++i) {
        t[i].Identity();
        t[i].m[3][0] = t[i].m[3][1] = t[i].m[3][2] = 0.0f;
        t[i].m[3][i] = 1.0f;
    }
    SourceVertex o{{0.0f, 0.0f, 0.0f}, {0, 0, 127}, 0, {0.25f, 0.25f}};
    float out[4];
    K::DoSkinning3(SkinningQuantization(), out, &o, 24, 16, t, 1, SkinningRun{1, 3, {0, 1, 2}});
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[1], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
}

// A bone scaled by 3 pushes normals past the byte range: held at 127 and -128.
TEST(SkinningKernelCases, ScaledBonesClampByteNormals) {
    Matrix34 big;
    MatrixTransformation(&big, Vector3(3.0f, 3.0f, 3.0f), Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0, 0, 0));
    for (auto& row : big.m) row[3] = 1.0f;
    const SourceVertex v{{0.1f, 0.2f, 0.3f}, {100, -100, 10}, 0, {0.0f, 0.0f}};
    const Compressed c = SkinOne(1, &big, v, K::QuantizationFor(-1, 1, 0, -1, 1));
    EXPECT_EQ(c.n[0], 127);
    EXPECT_EQ(c.n[1], -128);
    EXPECT_EQ(c.n[2], 30);
    unsigned char plain[16];
    K::DoSkinning1(SkinningQuantization(), plain, &v, 24, 16, &big, 1, SkinningRun{1, 1, {0, 0, 0}});
    EXPECT_EQ(static_cast<signed char>(plain[12]), 127);
    EXPECT_EQ(static_cast<signed char>(plain[13]), -128);
}

// Huge or non-finite positions give some 16-bit value, not undefined behaviour.
TEST(SkinningKernelCases, OutOfRangePositionsStayDefined) {
    Matrix34 id;
    id.Identity();
    const SourceVertex v{{1e30f, -1e30f, std::nanf("")}, {0, 0, 0}, 0, {0.0f, 0.0f}};
    const Compressed c = SkinOne(1, &id, v, K::QuantizationFor(-1, 1, 0, -1, 1));
    (void)c;
    SUCCEED();
}

int ControlWord() {
#if defined(__SSE__)
    return int(_mm_getcsr() & ~0x3Fu);   // without the sticky exception flags
#else
    return fegetround();
#endif
}

TEST(SkinningKernelCases, FloatingPointControlIsUnchanged) {
    std::mt19937 rng(3);
    const Matrix34 bones[3] = {RandomBone(rng), RandomBone(rng), RandomBone(rng)};
    const std::vector<SourceVertex> src = RandomVertices(rng, 64);
    std::vector<Compressed> dst(64);
    const int before = std::fegetround();
    for (int mode : {FE_TONEAREST, FE_UPWARD}) {
        std::fesetround(mode);
        const int word = ControlWord();
        for (int b = 0; b <= 3; ++b) {
            K::sgSkinningTable_C_VFP[b](K::QuantizationFor(-9, 9, 0.1f, -2, 2), dst.data(), src.data(), 24, 16, bones,
                                        64, SkinningRun{64, uint32_t(b), {0, 1, 2}});
            EXPECT_EQ(ControlWord(), word);
            EXPECT_EQ(std::fegetround(), mode);
        }
    }
    std::fesetround(before);
}

TEST(SkinningKernelCases, ZeroBonesCopyOrQuantizeUnskinned) {
    const SourceVertex v{{0.5f, -0.25f, 1.0f}, {1, 2, 3}, 7, {0.125f, 0.5f}};
    unsigned char copy[16];
    K::DoSkinning0(SkinningQuantization(), copy, &v, 24, 16, nullptr, 1, SkinningRun{});
    EXPECT_EQ(std::memcmp(copy, &v, 16), 0);

    const SkinningQuantization q = K::QuantizationFor(-1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    Compressed c{};
    K::sgSkinningTable_C_VFP[0](q, &c, &v, 24, 16, nullptr, 1, SkinningRun{});
    EXPECT_EQ(c.p[0], 15360);
    EXPECT_EQ(c.p[1], -7680);
    EXPECT_EQ(c.p[2], 30720);
    EXPECT_EQ(c.n[2], 3);
}

TEST(SkinningQuantizationCases, RangeScaleAndFallbacks) {
    const SkinningQuantization q = K::QuantizationFor(-2.0f, 6.0f, 1.0f, 0, 0);
    EXPECT_FLOAT_EQ(q.mOffset, 2.0f);
    EXPECT_FLOAT_EQ(q.mScale, 61440.0f / 10.0f);
    EXPECT_FLOAT_EQ(q.mOutlineStep, q.mScale * 1.0f * 0.007874016f);
    // Every bone hidden leaves the bounds inverted: the mesh's own range.
    const SkinningQuantization h = K::QuantizationFor(5.0f, -5.0f, 0.0f, -1.0f, 3.0f);
    EXPECT_FLOAT_EQ(h.mOffset, 1.0f);
    EXPECT_FLOAT_EQ(h.mScale, 61440.0f / 4.0f);
    // A flat mesh without outline keeps a finite scale.
    EXPECT_TRUE(std::isfinite(K::QuantizationFor(1.0f, 1.0f, 0.0f, 1.0f, 1.0f).mScale));
}

// The walk: runs against buffers, kernels counted by a recording table.
struct Walk {
    static std::vector<std::pair<int, int>>& Calls() {
        static std::vector<std::pair<int, int>> calls;
        return calls;
    }
    template <int B>
    static void Kernel(const SkinningQuantization&, void* dst, const void* src, int, int, const Matrix34*, int n,
                       const SkinningRun&) {
        Calls().push_back({B, n});
        // Vertex k of the source is one int; write it + 1000 x bones.
        for (int i = 0; i < n; ++i) static_cast<int*>(dst)[i] = static_cast<const int*>(src)[i] + 1000 * B;
    }
};
const SkinningKernel kRecording[4] = {&Walk::Kernel<0>, &Walk::Kernel<1>, &Walk::Kernel<2>, &Walk::Kernel<3>};

TEST(SkinningRunWalk, CasesAgainstTheBuffers) {
    struct Case {
        const char* what;
        std::vector<SkinningRun> runs;
        int sourceVerts, animated;
        std::vector<std::pair<int, int>> calls;
        int written;
    };
    const std::vector<Case> cases = {
        {"runs in order", {{3, 1, {0, 0, 0}}, {2, 2, {0, 1, 0}}}, 5, 0, {{1, 3}, {2, 2}}, 5},
        {"empty runs skipped", {{0, 3, {0, 0, 0}}, {2, 0, {0, 0, 0}}, {0, 1, {}}, {3, 3, {0, 1, 1}}}, 5, 0,
         {{0, 2}, {3, 3}}, 5},
        {"a run split at the animated copy", {{4, 1, {0, 0, 0}}, {2, 2, {0, 1, 0}}}, 6, 3, {{1, 3}, {1, 1}, {2, 2}}, 6},
        {"runs longer than the source stop at its end", {{4, 1, {}}, {40, 2, {0, 1, 0}}}, 6, 0, {{1, 4}, {2, 2}}, 6},
        {"a bone count of 4 ends the walk", {{2, 1, {}}, {2, 4, {}}, {2, 1, {}}}, 6, 0, {{1, 2}}, 2},
        {"a bone index past the palette ends the walk", {{2, 2, {0, 7, 0}}}, 6, 0, {}, 0},
        {"no runs", {}, 6, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> src(size_t(c.sourceVerts)), animated(size_t(c.animated)), dst(size_t(c.sourceVerts), -1);
        for (int i = 0; i < c.sourceVerts; ++i) src[size_t(i)] = i;
        for (int i = 0; i < c.animated; ++i) animated[size_t(i)] = 100 + i;
        Walk::Calls().clear();
        const int written = K::RunSkinning(kRecording, SkinningQuantization(), dst.data(), 4, c.sourceVerts, src.data(),
                                           4, c.sourceVerts, c.animated ? animated.data() : nullptr, c.animated,
                                           nullptr, 2, c.runs.data(), c.runs.size());
        EXPECT_EQ(Walk::Calls(), c.calls);
        EXPECT_EQ(written, c.written);
        for (int i = 0; i < written; ++i) EXPECT_EQ(dst[size_t(i)] % 1000, i < c.animated ? 100 + i : i) << i;
        for (int i = written; i < c.sourceVerts; ++i) EXPECT_EQ(dst[size_t(i)], -1) << i;
    }
}

TEST(SkinningRunWalk, ValidationNamesTheFault) {
    struct Case {
        std::vector<SkinningRun> runs;
        int sourceVerts;
        bool ok;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{{3, 3, {0, 1, 2}}, {2, 0, {}}}, 5, true, nullptr},
        {{{3, 4, {0, 1, 2}}}, 5, false, "DoSoftwareSkinning: mesh \"m\" skinning entry 0 has 4 bones per vertex"},
        {{{1, 1, {0, 0, 0}}, {1, 2, {1, 3, 0}}}, 5, false, "DoSoftwareSkinning: mesh \"m\" skinning entry 1 names bone 3 of 3"},
        {{{4, 1, {}}, {0xFFFFFFFFu, 1, {}}}, 5, false, "DoSoftwareSkinning: mesh \"m\" skinning entries cover"},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        EXPECT_EQ(K::ValidateSkinningRuns(c.runs.data(), c.runs.size(), 3, c.sourceVerts, "m"), c.ok);
        if (c.message) EXPECT_TRUE(console.Contains(c.message)) << c.message;
        else EXPECT_TRUE(console.lines.empty());
    }
}

}  // namespace

namespace {

bool NearVec(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

}  // namespace

TEST(SkinningBoneMatrices, RestPoseHiddenAndUnknownBonesAndTheBounds) {
    const Transform agent(Quaternion(Vector3(0, 0, 1), 0.7f), Vector3(5, 0, 0));
    const Transform rest(Quaternion(Vector3(1, 0, 0), 0.3f), Vector3(0, 1, 0));
    // A joint at its rest pose under the agent: the identity.
    const Transform atRest = K::JointTransform(agent * rest, agent, rest);
    Matrix34 m[4];
    Vector3 lo, hi;
    const Transform moved(Quaternion(0, 0, 0, 1), Vector3(1, 2, 3));
    const Transform joints[2] = {atRest, moved};
    const K::Bone bones[4] = {{0, false, {1, 1, 1}}, {1, false, {1, 1, 1}}, {1, true, {1, 1, 1}},
                              {0xFFFFFFFFu, false, {1, 1, 1}}};
    K::BuildBoneMatrices(joints, 2, bones, 4, -1.0f, 1.0f, m, lo, hi);
    const Vector3 p(0.25f, -0.5f, 0.75f);
    for (int b : {0, 2, 3}) {
        Vector3 out;
        MatrixMultiplyPoint(out, p, m[b]);
        EXPECT_TRUE(NearVec(out, p)) << b;
        for (const auto& row : m[b].m) EXPECT_EQ(row[3], 1.0f) << b;
    }
    Vector3 out;
    MatrixMultiplyPoint(out, p, m[1]);
    EXPECT_TRUE(NearVec(out, p + Vector3(1, 2, 3)));
    // Only the visible bones widen the range: the identity and the moved one.
    EXPECT_TRUE(NearVec(lo, Vector3(-1, -1, -1)));
    EXPECT_TRUE(NearVec(hi, Vector3(2, 3, 4)));

    // Every bone hidden: the bounds stay inverted, and the range falls back to the mesh's.
    const K::Bone hidden[1] = {{0, true, {1, 1, 1}}};
    K::BuildBoneMatrices(joints, 2, hidden, 1, -1.0f, 1.0f, m, lo, hi);
    EXPECT_GT(lo.x, hi.x);
    EXPECT_GT(K::QuantizationFor(std::min({lo.x, lo.y, lo.z}), std::max({hi.x, hi.y, hi.z}), 0.0f, -1.0f, 1.0f).mScale, 0.0f);
}

TEST(SkinningVertexAnimation, ContributionThresholdAndTheRangeOfTheSamples) {
    std::vector<SourceVertex> v(4, SourceVertex{{1, 1, 1}, {127, 0, 0}, 0, {0, 0}});
    const Vector3 samples[3] = {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}};
    EXPECT_FALSE(K::BlendAnimatedPositions(v.data(), 24, 4, 0, samples, 3, 1e-6f));
    EXPECT_EQ(v[0].p[0], 1.0f);
    // From vertex 2, three samples: only the two vertices that exist move.
    EXPECT_TRUE(K::BlendAnimatedPositions(v.data(), 24, 4, 2, samples, 3, 0.5f));
    EXPECT_EQ(v[1].p[0], 1.0f);
    EXPECT_EQ(v[2].p[0], 2.0f);
    EXPECT_EQ(v[3].p[2], 2.0f);
    // A start past the vertices moves nothing.
    K::BlendAnimatedPositions(v.data(), 24, 4, 9, samples, 3, 0.5f);
    EXPECT_EQ(v[3].p[0], 2.0f);

    const Vector3 up[1] = {{0, 1, 0}};
    EXPECT_TRUE(K::BlendAnimatedNormals(v.data(), 24, 12, 4, 0, up, 1, 1.0f));
    EXPECT_EQ(v[0].n[0], 0);
    EXPECT_EQ(v[0].n[1], 127);
    EXPECT_TRUE(K::BlendAnimatedNormals(v.data(), 24, 12, 4, 1, up, 1, 0.5f));
    EXPECT_EQ(v[1].n[0], 89);   // (0.5, 0.5, 0) normalised x 127
    EXPECT_EQ(v[1].n[1], 89);
}
