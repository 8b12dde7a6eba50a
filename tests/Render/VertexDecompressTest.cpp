// The packed layouts: the definitions' corner cases, round trips through the
// test-only encoder, and damaged blocks refused with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <map>
#include <bit>
#include <random>
#include <sstream>

#include "ConsoleCapture.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/Geometry.h"
#include "PackedEncoder.h"
#include "Render/VertexDecompress.h"
#include "StreamFile.h"

using namespace PackedEncoder;

namespace {

bool Logged(const ConsoleCapture& log, const std::string& part) {
    for (const auto& l : log.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// A bit reader over a copy of the bytes with the spare word the layouts allow.
struct Reader {
    std::vector<uint8_t> bytes;
    BitBuffer bits;
    explicit Reader(std::vector<uint8_t> b, size_t spare = 0) : bytes(std::move(b)) {
        const unsigned n = unsigned(bytes.size());
        bytes.resize(bytes.size() + spare);
        bits.SetBuffer(bytes.data(), n);
    }
};

void PutIndices(MetaStream& s, const Indices& in) {
    uint16_t first = in.first;
    uint32_t length = uint32_t(in.packed.size());
    s.serialize_uint16(first);
    s.serialize_uint32(length);
    s.serialize_bytes(const_cast<uint8_t*>(in.packed.data()), int(length));
}

void PutPairs(MetaStream& s, const Pairs& p) {
    uint8_t b = p.layout.b, a = p.layout.a, d = p.layout.d, n = p.layout.n;
    float lo = p.layout.lo, hi = p.layout.hi, f0 = p.first0, f1 = p.first1;
    uint32_t length = uint32_t(p.packed.size());
    s.serialize_uint8(b);
    s.serialize_uint8(a);
    s.serialize_uint8(d);
    s.serialize_uint8(n);
    s.serialize_float(lo);
    s.serialize_float(hi);
    s.serialize_float(f0);
    s.serialize_float(f1);
    s.serialize_uint32(length);
    s.serialize_bytes(const_cast<uint8_t*>(p.packed.data()), int(length));
}

}  // namespace

TEST(VertexDecompress, BoundsAndDeltaDefinitions) {
    const struct { uint32_t v; int n; float lo, hi, want; } bounds[] = {
        {255, 8, -3.5f, 7.25f, 7.25f},     // all ones: hi exactly
        {0, 8, -3.5f, 7.25f, -3.5f},       // zero: lo exactly
        {0, 0, -3.5f, 7.25f, 7.25f},       // no bits: every code is all ones
        {0xFFFFFFFFu, 32, 1.0f, 2.0f, 2.0f},
        {1, 1, 0.1f, 0.3f, 0.3f},
        {2, 2, 0.0f, 3.0f, 2.0f},          // 0 + 2 * 3 / 3
    };
    for (const auto& b : bounds) EXPECT_EQ(DecompressBounds(b.v, b.n, b.lo, b.hi), b.want) << b.v << "/" << b.n;
    const struct { uint32_t v; int n; float r, want; } deltas[] = {
        {0, 0, 5.0f, 0.0f}, {0, 4, 2.0f, -2.0f}, {15, 4, 2.0f, 2.0f}, {1, 1, 0.5f, 0.5f},
        {0, 1, 0.5f, -0.5f}, {0xFFFFFFFFu, 32, 1.0f, 1.0f}, {0, 32, 1.0f, -1.0f},
    };
    for (const auto& d : deltas) EXPECT_EQ(DecompressDelta(d.v, d.n, d.r), d.want) << d.v << "/" << d.n;
    const Vector3 v = DecompressDelta(0, 3, 7, 3, 0, 0, 1.0f);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST(VertexDecompress, FieldsStraddlingWordBoundariesReadAsAligned) {
    // The same values at every bit offset 0-63, so widths cross the 32-bit words.
    const uint32_t values[] = {0x1u, 0x5u, 0x3FFu, 0x12345u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xDEADBEEFu};
    const unsigned widths[] = {1, 3, 10, 17, 31, 32, 32};
    for (unsigned offset = 0; offset < 64; ++offset) {
        BitWriter w;
        w.Put(0x2AAAAAAAAAAAAAAAull, offset);
        for (size_t i = 0; i < 7; ++i) w.Put(values[i], widths[i]);
        Reader r(w.Bytes(), 4);
        r.bits.SetPosition(int(offset));
        unsigned pos = offset;
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(BitBufferReadOffset(r.bytes.data(), int(pos), int(widths[i])), values[i]) << offset;
            EXPECT_EQ(r.bits.ReadBits(int(widths[i])), values[i]) << offset;
            pos += widths[i];
        }
        EXPECT_FALSE(r.bits.IsOverrun());
        r.bits.ReadBits(8);
        EXPECT_TRUE(r.bits.IsOverrun()) << "a read past the last bit is the hard end";
    }
}

TEST(VertexDecompress, PositionsRoundTripThroughTheEncoder) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    std::vector<V3> p(1000);
    for (size_t i = 0; i < p.size(); ++i) {
        p[i] = {coord(rng), coord(rng), coord(rng)};
        if (i % 9 == 4) p[i] = p[i - 1];   // repeats take the flag alone
    }
    const struct { const char* name; Layout3 layout; float tolerance; } cases[] = {
        {"wide", Layout3{}, 0.02f},
        {"narrow groups, 32-bit deltas", [] { Layout3 l; l.x = l.y = l.z = 6; l.wx = l.wy = l.wz = 32; l.groupSize = 3; l.n = 2; return l; }(), 1e-4f},
        {"float ranges", [] { Layout3 l; l.quantiseRange = false; l.groupSize = 1000; l.n = 10; return l; }(), 0.02f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(EncodePositions(p, c.layout), 4);
        std::vector<float> out(p.size() * 4, -999.0f);   // stride of 16 bytes
        ASSERT_TRUE(VertexDecompressPosition(out.data(), int(p.size()), 16, r.bits));
        EXPECT_FALSE(r.bits.IsOverrun());
        for (size_t i = 0; i < p.size(); ++i) {
            ASSERT_NEAR(out[4 * i], p[i].x, c.tolerance) << i;
            ASSERT_NEAR(out[4 * i + 1], p[i].y, c.tolerance) << i;
            ASSERT_NEAR(out[4 * i + 2], p[i].z, c.tolerance) << i;
            ASSERT_EQ(out[4 * i + 3], -999.0f) << "the stride gap is not written";
        }
    }
}

// Repeated (flagged) vertices where runs of decoded vertices begin and end,
// at every kind of field width, written bit by bit: the values are the
// layout's running sums, a repeat keeps the running position exactly, the
// shared mesh read (through a meta stream, spare bytes after the block) and
// the bit reader without spare bytes (its last vertices read field by field)
// give the same bits and stop at the last bit, and a block cut short fails.
TEST(VertexDecompress, RepeatedPositionsAtRunEdgesDecodeAlike) {
    constexpr int kCount = 200, kGroup = 150;   // a group ends inside a run
    const struct { const char* name; unsigned field, wx, wy, wz; } layouts[] = {
        {"one load a vertex", 5, 16, 13, 20}, {"57 bits a vertex", 5, 19, 19, 18}, {"58 bits a vertex", 5, 19, 19, 19},
        {"x of width 0", 5, 0, 20, 20},       {"31-bit fields", 5, 31, 31, 31},    {"32-bit fields", 6, 32, 32, 32},
        {"all of width 0", 5, 0, 0, 0},
    };
    const struct { const char* name; bool (*repeats)(int); } patterns[] = {
        {"at the start", [](int i) { return i < 3; }},
        {"at the end", [](int i) { return i >= kCount - 5; }},
        {"across a run", [](int i) { return i >= 60 && i < 70; }},
        {"at a run's edges", [](int i) { return i == 63 || i == 64 || i == 127 || i == 149 || i == 150; }},
        {"every other", [](int i) { return i % 2 == 1; }},
        {"all", [](int) { return true; }},
    };
    std::mt19937 rng(11);
    for (const auto& l : layouts)
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(std::string(l.name) + ", repeats " + pattern.name);
            const unsigned widths[3] = {l.wx, l.wy, l.wz};
            BitWriter w;
            w.Put(0, 4); w.Put(l.field, 3); w.Put(l.field, 3); w.Put(l.field, 3); w.Put(8, 4);
            w.PutFloat(0.0f); w.PutFloat(1.0f);
            std::vector<float> want;
            float run[3] = {0, 0, 0};
            for (int i = 0; i < kCount; ++i) {
                const float r = i < kGroup ? 3.0f : 0.75f;
                if (i == 0 || i == kGroup) {
                    w.Put(0, 1); w.PutFloat(r);
                    for (unsigned width : widths) w.Put(width, l.field);
                    w.Put(i ? kCount - kGroup : kGroup, 8);
                }
                w.Put(pattern.repeats(i) ? 1 : 0, 1);
                for (int a = 0; a < 3 && !pattern.repeats(i); ++a) {
                    const uint32_t code = widths[a] ? uint32_t(rng()) & uint32_t(Mask(widths[a])) : 0u;
                    w.Put(code, widths[a]);
                    run[a] += DeltaValue(code, widths[a], r);
                }
                want.insert(want.end(), run, run + 3);
            }
            Reader r(w.Bytes());
            std::vector<float> one(size_t(kCount) * 3, -999.0f), shared(size_t(kCount) * 3, -999.0f);
            ASSERT_TRUE(VertexDecompressPosition(one.data(), kCount, 12, r.bits));
            EXPECT_EQ(r.bits.GetPosition(), int(w.BitCount()));
            ASSERT_EQ(std::memcmp(one.data(), want.data(), one.size() * 4), 0);
            StreamFile f("runs.d3dmesh");
            ASSERT_TRUE(f.Write([&](MetaStream& s) {
                uint32_t length = uint32_t(w.Bytes().size());
                s.serialize_uint32(length);
                s.serialize_bytes(const_cast<uint8_t*>(w.Bytes().data()), int(length));
            }));
            MetaStream in;
            ASSERT_TRUE(f.OpenRead(in));
            ASSERT_TRUE(PackedStream::ReadPositions(in, "Q5VertexBuffer::PositionDecompress", kCount, shared.data(), 12));
            ASSERT_EQ(std::memcmp(shared.data(), want.data(), shared.size() * 4), 0);
            // The same block without its last 17 bits or more: the bits run out.
            Reader cut(std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().end() - 3));
            std::vector<float> part(size_t(kCount) * 3);
            EXPECT_FALSE(VertexDecompressPosition(part.data(), kCount, 12, cut.bits));
            EXPECT_TRUE(cut.bits.IsOverrun());
        }
}

TEST(VertexDecompress, PositionCornerCases) {
    // Header: B 0, X 2, Y 0, Z 0, N 3; then a group whose first vertex has
    // flag 1 (the origin), a group of size 0, and a group with a 0-width axis.
    BitWriter w;
    w.Put(0, 4); w.Put(2, 3); w.Put(0, 3); w.Put(0, 3); w.Put(3, 4);
    w.PutFloat(0.0f); w.PutFloat(1.0f);
    // Group 1: quantised range with B = 0 gives hi (1.0); widths x 3, y 0, z 0; size 2.
    w.Put(1, 1); w.Put(3, 2); w.Put(0, 0); w.Put(0, 0); w.Put(2, 3);
    w.Put(1, 1);                     // vertex 0: repeat the origin
    w.Put(0, 1); w.Put(7, 3);        // vertex 1: x + 1.0
    // Group 2: float range 0.25, size 0: only the header.
    w.Put(0, 1); w.PutFloat(0.25f); w.Put(1, 2); w.Put(0, 3);
    // Group 3: float range 0.5, x width 1, size 1: x - 0.5.
    w.Put(0, 1); w.PutFloat(0.5f); w.Put(1, 2); w.Put(1, 3);
    w.Put(0, 1); w.Put(0, 1);
    Reader r(w.Bytes());
    std::vector<float> out(9, -1.0f);
    ASSERT_TRUE(VertexDecompressPosition(out.data(), 3, 12, r.bits));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 1, 0, 0, 0.5f, 0, 0}));
    EXPECT_EQ(r.bits.GetPosition(), int(w.BitCount()));
}

TEST(VertexDecompress, RelativePositionsSkipRepeatedReferences) {
    std::vector<V3> ref, p;
    for (int i = 0; i < 60; ++i) {
        const V3 v = (i % 4 == 3) ? ref.back() : V3{float(i) + 1.0f, float(i % 7), -float(i) * 0.5f};
        ref.push_back(v);
        p.push_back({v.x + 0.01f * float(i % 5), v.y - 0.02f, v.z + 0.003f});
    }
    // A repeated reference reads no bits and repeats the last output.
    for (int i = 3; i < 60; i += 4) p[size_t(i)] = p[size_t(i) - 1];
    Layout3 l;
    l.groupSize = 7;
    const auto bytes = EncodePositionsRelative(p, ref, l);
    Reader r(bytes, 4);
    std::vector<float> out(60 * 3);
    ASSERT_TRUE(VertexDecompressPositionRelative(out.data(), &ref[0].x, 60, 12, 12, r.bits));
    EXPECT_GT(r.bits.GetPosition(), int(bytes.size() - 1) * 8);
    EXPECT_LE(r.bits.GetPosition(), int(bytes.size()) * 8);
    for (size_t i = 0; i < 60; ++i) {
        ASSERT_NEAR(out[3 * i], p[i].x, 1e-4f) << i;
        ASSERT_NEAR(out[3 * i + 1], p[i].y, 1e-4f) << i;
        ASSERT_NEAR(out[3 * i + 2], p[i].z, 1e-4f) << i;
    }
}

TEST(VertexDecompress, SphericalAndRelativeNormalsRoundTrip) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(0.2f, 2.9f);
    std::vector<std::pair<float, float>> a(300);
    for (auto& x : a) x = {angle(rng), angle(rng)};
    Layout3 l;
    const auto bytes = EncodeSphericalNormals(a, l);
    Reader r(bytes, 4);
    std::vector<float> out(a.size() * 3);
    ASSERT_TRUE(VertexDecompressNormal(out.data(), int(a.size()), 12, r.bits));
    for (size_t i = 0; i < a.size(); ++i) {
        const Vector3 want = SphericalToNormal(Vector2(a[i].first, a[i].second));
        ASSERT_NEAR(out[3 * i], want.x, 2e-3f) << i;
        ASSERT_NEAR(out[3 * i + 1], want.y, 2e-3f) << i;
        ASSERT_NEAR(out[3 * i + 2], want.z, 2e-3f) << i;
    }

    // Against a reference: the output is the reference plus the delta, normalised.
    std::vector<V3> ref, target;
    for (size_t i = 0; i < 100; ++i) {
        const Vector3 n = SphericalToNormal(Vector2(a[i].first, a[i].second));
        ref.push_back({n.x, n.y, n.z});
        Vector3 t(n.x + 0.05f, n.y - 0.03f, n.z);
        t.Normalize();
        target.push_back({t.x, t.y, t.z});
    }
    Layout3 rl;
    rl.groupSize = 9;
    // Every reference differs from the last, so every vertex carries deltas; the
    // relative-position encoder writes the same layout.
    Reader rr(EncodePositionsRelative(target, ref, rl), 4);
    std::vector<float> nout(300);
    ASSERT_TRUE(VertexDecompressNormalRelative(nout.data(), &ref[0].x, 100, 12, 12, rr.bits));
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_NEAR(nout[3 * i], target[i].x, 1e-4f) << i;
        ASSERT_NEAR(nout[3 * i + 2], target[i].z, 1e-4f) << i;
    }
}

TEST(VertexDecompress, IndexListsRoundTripThroughAMetaStream) {
    std::mt19937 rng(11);
    std::vector<uint16_t> idx(5000);
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = uint16_t(rng() % 30000);
    for (size_t i = 100; i < 200; ++i) idx[i] = idx[99];   // width 0, sign 0: the value repeated
    const struct { const char* name; unsigned groupSize; } cases[] = {{"groups of 127", 127}, {"groups of 1", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamFile file;
        ASSERT_TRUE(file.Write([&](MetaStream& s) { PutIndices(s, EncodeIndices(idx, c.groupSize)); }));
        MetaStream in;
        ASSERT_TRUE(file.OpenRead(in));
        std::vector<uint16_t> out(idx.size() + 1, 0xBEEF);
        ASSERT_TRUE(PackedStream::ReadIndices(in, "Q5IndexBuffer::Decompress", int(idx.size()), out.data()));
        EXPECT_EQ(out.back(), 0xBEEF) << "nothing past the count";
        out.pop_back();
        EXPECT_EQ(out, idx);
        EXPECT_EQ(in.GetBytesRemaining(), 0);
    }
    // Steps that wrap: 16-bit arithmetic.
    Indices wrap;
    wrap.first = 2;
    BitWriter w;
    w.Put(3, 4); w.Put(2, 7); w.Put(1, 1); w.Put(5, 3); w.Put(0, 1); w.Put(7, 3);
    wrap.packed = w.Bytes();
    StreamFile file;
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PutIndices(s, wrap); }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    uint16_t out[3];
    ASSERT_TRUE(PackedStream::ReadIndices(in, "Q5IndexBuffer::Decompress", 3, out));
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{2, 65533, 4}));
}

// Steps of every magnitude width, in long groups (decoded several entries at a
// time) and in groups that leave a few over; the widened copy matches.
TEST(VertexDecompress, IndexGroupsOfEveryWidthRoundTrip) {
    std::mt19937 rng(23);
    for (unsigned width = 0; width < 16; ++width) {
        std::vector<uint16_t> idx(1500);
        idx[0] = uint16_t(rng());
        const uint32_t most = (1u << width) - 1u;
        for (size_t i = 1; i < idx.size(); ++i) {
            const int step = int(i % 50 == 7 ? most : rng() % (most + 1));
            idx[i] = uint16_t(idx[i - 1] + (rng() % 2 ? -step : step));   // wraps at 16 bits
        }
        for (unsigned groupSize : {127u, 13u}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << ", groups of " << groupSize);
            StreamFile file;
            ASSERT_TRUE(file.Write([&](MetaStream& s) { PutIndices(s, EncodeIndices(idx, groupSize)); }));
            MetaStream in;
            ASSERT_TRUE(file.OpenRead(in));
            std::vector<uint16_t> out(idx.size());
            std::vector<uint32_t> wide(idx.size() + 1, 0xDEADBEEF);
            ASSERT_TRUE(PackedStream::ReadIndices(in, "Q5IndexBuffer::Decompress", int(idx.size()), out.data(), wide.data()));
            EXPECT_EQ(out, idx);
            EXPECT_EQ(wide.back(), 0xDEADBEEF) << "nothing past the count";
            wide.pop_back();
            EXPECT_EQ(wide, std::vector<uint32_t>(idx.begin(), idx.end()));
        }
    }
}

namespace {

// A memory file that lends none of its bytes: packed blocks are then copied whole.
class CopiedFile : public StreamFile {
public:
    const char* GetContiguousBytes(int, int, int& got) override {
        got = 0;
        return nullptr;
    }
};

}  // namespace

// Blocks larger than the memory file's 64 KB pieces, placed so that the seams
// between pieces fall at different bits of them, decode where they lie exactly
// as from one copied piece.
TEST(VertexDecompress, BlocksAcrossFilePiecesDecodeAsFromOnePiece) {
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const size_t n = 30000;
    std::vector<V3> positions(n);
    std::vector<float> uvs(2 * n), angles(2 * n), predicted(2 * n), weights(2 * n);
    std::vector<uint16_t> indices(3 * n);
    for (size_t i = 0; i < n; ++i) {
        positions[i] = {unit(rng) * 8, unit(rng) * 8, unit(rng) * 8};
        if (i % 7 == 3) positions[i] = positions[i - 1];
        uvs[2 * i] = unit(rng) * 3;
        uvs[2 * i + 1] = unit(rng) * 3;
        angles[2 * i] = 0.3f + unit(rng) * 2.5f;
        angles[2 * i + 1] = 0.3f + unit(rng) * 2.5f;
        predicted[2 * i] = angles[2 * i] + 0.01f;
        predicted[2 * i + 1] = angles[2 * i + 1] - 0.02f;
        weights[2 * i] = i % 5 == 2 ? weights[2 * i - 2] : unit(rng) * 0.5f;
        weights[2 * i + 1] = i % 5 == 2 ? weights[2 * i - 1] : unit(rng) * 0.5f;
    }
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t(rng() % 30000);
    const auto packedPositions = EncodePositions(positions, Layout3{});
    const Indices packedIndices = EncodeIndices(indices, 127);
    const Pairs packedUVs = EncodePairs(eUVs, uvs, PairLayout{});
    const Pairs packedNormals = EncodePairs(eNormals, angles, PairLayout{}, predicted);
    const Pairs packedWeights = EncodePairs(eWeights, weights, PairLayout{});

    struct Decoded {
        std::vector<uint16_t> indices;
        std::vector<uint32_t> wide;
        std::vector<float> positions, uvs, normals, weights;
    };
    auto decode = [&](StreamFile& file, int padding, Decoded& d) {
        MetaStream in;
        ASSERT_TRUE(file.OpenRead(in));
        in.Advance(padding);
        d.indices.resize(indices.size());
        d.wide.resize(indices.size());
        d.positions.resize(3 * n);
        d.uvs.resize(2 * n);
        d.normals.resize(3 * n);
        d.weights.resize(2 * n);
        const char* who = "Q5VertexBuffer::UVDecompress";
        ASSERT_TRUE(PackedStream::ReadIndices(in, who, int(indices.size()), d.indices.data(), d.wide.data()));
        ASSERT_TRUE(PackedStream::ReadPositions(in, who, int(n), d.positions.data(), 12));
        ASSERT_TRUE(PackedStream::ReadPairs(in, who, PackedStream::eUVs, int(n), nullptr, d.uvs.data(), 8));
        ASSERT_TRUE(PackedStream::ReadPairs(in, who, PackedStream::eNormals, int(n), predicted.data(), d.normals.data(), 12));
        ASSERT_TRUE(PackedStream::ReadPairs(in, who, PackedStream::eWeights, int(n), nullptr, d.weights.data(), 8));
        EXPECT_EQ(in.GetBytesRemaining(), 0);
    };
    auto sameBits = [](const std::vector<float>& x, const std::vector<float>& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * 4) == 0;
    };
    for (int padding : {0, 1, 5, 65536 - 150, 65536 - 7, 2 * 65536 - 1000}) {
        SCOPED_TRACE(::testing::Message() << padding << " bytes before the blocks");
        auto write = [&](StreamFile& file) {
            return file.Write([&](MetaStream& s) {
                std::vector<char> pad(size_t(padding), 'p');
                if (padding) s.serialize_bytes(pad.data(), padding);
                PutIndices(s, packedIndices);
                uint32_t length = uint32_t(packedPositions.size());
                s.serialize_uint32(length);
                s.serialize_bytes(const_cast<uint8_t*>(packedPositions.data()), int(length));
                PutPairs(s, packedUVs);
                PutPairs(s, packedNormals);
                PutPairs(s, packedWeights);
            });
        };
        StreamFile lent;
        CopiedFile copied;
        ASSERT_TRUE(write(lent));
        ASSERT_TRUE(write(copied));
        Decoded a, b;
        decode(lent, padding, a);
        decode(copied, padding, b);
        EXPECT_EQ(a.indices, indices);
        EXPECT_EQ(a.wide, std::vector<uint32_t>(indices.begin(), indices.end()));
        EXPECT_EQ(b.indices, indices);
        EXPECT_TRUE(sameBits(a.positions, b.positions));
        EXPECT_TRUE(sameBits(a.uvs, b.uvs));
        EXPECT_TRUE(sameBits(a.normals, b.normals));
        EXPECT_TRUE(sameBits(a.weights, b.weights));
        for (size_t i = 0; i < n; i += 97) {
            ASSERT_NEAR(a.positions[3 * i + 1], positions[i].y, 0.02f) << i;
            ASSERT_NEAR(a.uvs[2 * i], uvs[2 * i], 2e-3f) << i;
            ASSERT_NEAR(a.weights[2 * i + 1], weights[2 * i + 1], 2e-3f) << i;
        }
    }
}

TEST(VertexDecompress, MeshStreamPairsRoundTrip) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const size_t n = 700;
    std::vector<float> weights(2 * n), uvs(2 * n), angles(2 * n), predicted(2 * n);
    for (size_t i = 0; i < n; ++i) {
        weights[2 * i] = unit(rng) * 0.6f;
        weights[2 * i + 1] = unit(rng) * 0.4f;
        if (i % 5 == 2) {
            weights[2 * i] = weights[2 * i - 2];
            weights[2 * i + 1] = weights[2 * i - 1];
        }
        uvs[2 * i] = unit(rng) * 3.0f - 1.0f;
        uvs[2 * i + 1] = unit(rng) * 2.0f;
        angles[2 * i] = 0.3f + unit(rng) * 2.5f;
        angles[2 * i + 1] = 0.3f + unit(rng) * 2.5f;
        predicted[2 * i] = angles[2 * i] + (i % 3 ? 0.01f : 0.8f);
        predicted[2 * i + 1] = angles[2 * i + 1] - 0.02f;
    }
    const struct { const char* name; PairKind kind; PackedStream::PairKind decodeKind; const std::vector<float>& v; int floats; } cases[] = {
        {"weights", eWeights, PackedStream::eWeights, weights, 2},
        {"uvs", eUVs, PackedStream::eUVs, uvs, 2},
        {"normals", eNormals, PackedStream::eNormals, angles, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PairLayout l;
        const Pairs pairs = EncodePairs(c.kind, c.v, l, predicted);
        StreamFile file;
        ASSERT_TRUE(file.Write([&](MetaStream& s) { PutPairs(s, pairs); }));
        MetaStream in;
        ASSERT_TRUE(file.OpenRead(in));
        std::vector<float> out(n * 4);
        ASSERT_TRUE(PackedStream::ReadPairs(in, "Q5VertexBuffer::UVDecompress", c.decodeKind, int(n), predicted.data(),
                                            out.data(), 16));
        for (size_t i = 0; i < n; ++i) {
            if (c.floats == 2) {
                ASSERT_NEAR(out[4 * i], c.v[2 * i], 2e-3f) << i;
                ASSERT_NEAR(out[4 * i + 1], c.v[2 * i + 1], 2e-3f) << i;
            } else {
                const Vector3 want = SphericalToNormal(Vector2(c.v[2 * i], c.v[2 * i + 1]));
                ASSERT_NEAR(out[4 * i], want.x, 2e-3f) << i;
                ASSERT_NEAR(out[4 * i + 1], want.y, 2e-3f) << i;
                ASSERT_NEAR(out[4 * i + 2], want.z, 2e-3f) << i;
            }
        }
    }
}

namespace {

// Takes the (theta, phi) pairs a decode gives, in order.
struct AngleSink final : PackedStream::Sink {
    std::vector<float> values;
    void Put(int first, int count, const float* v) override {
        EXPECT_EQ(size_t(first) * 2, values.size()) << "runs out of order";
        values.insert(values.end(), v, v + 2 * count);
    }
};

}  // namespace

// UV, normal and weight pairs of every kind of field width, random codes
// written bit by bit: the values are the layout's running sums to the bit (a
// normal from its predicted pair unless flagged, a flagged weight the one
// before), whichever path the decoder takes for the width, through a meta
// stream and at the block's last bits.
TEST(VertexDecompress, PairsOfEveryWidthDecodeAsTheirRunningSums) {
    constexpr int kCount = 301, kGroup = 100;   // the last group ends inside a run
    const unsigned widths[][2] = {{1, 1}, {7, 12}, {16, 0}, {0, 9}, {24, 24}, {23, 25}, {31, 31}, {30, 2}};
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> angle(0.2f, 3.0f);
    // The last: normals without a prediction, every one from the previous one.
    const PackedStream::PairKind kinds[] = {PackedStream::eUVs, PackedStream::eNormals, PackedStream::eWeights,
                                            PackedStream::eNormals};
    for (const auto& wv : widths)
        for (int variant = 0; variant < 4; ++variant) {
            const PackedStream::PairKind kind = kinds[variant];
            const bool unpredicted = variant == 3;
            SCOPED_TRACE(testing::Message() << (kind == PackedStream::eUVs       ? "UVs"
                                                : unpredicted                    ? "unpredicted normals"
                                                : kind == PackedStream::eNormals ? "normals"
                                                                                 : "weights")
                                            << ", widths " << wv[0] << " and " << wv[1]);
            const bool normals = kind == PackedStream::eNormals, weights = kind == PackedStream::eWeights;
            std::vector<float> predicted(2 * size_t(kCount)), want(2 * size_t(kCount));
            for (float& p : predicted) p = angle(rng);
            BitWriter w;
            float run[2] = {0.4f, 1.3f};
            want[0] = run[0];
            want[1] = run[1];
            for (int i = 1; i < kCount; ++i) {
                const float r = (i - 1) / kGroup < 2 ? 0.37f : 1.5f;
                if ((i - 1) % kGroup == 0) {
                    w.Put(0, 1); w.PutFloat(r);
                    w.Put(wv[0], 5); w.Put(wv[1], 5);
                    w.Put(uint32_t(std::min(kGroup, kCount - i)), 7);
                }
                // A flagged normal starts from the previous one; a flagged weight repeats it, with no fields.
                const bool flagged = (normals || weights) && rng() % 3 == 0;
                if (normals || weights) w.Put(flagged ? 1 : 0, 1);
                for (int a = 0; a < 2; ++a) {
                    if (weights && flagged) {
                        want[2 * size_t(i) + size_t(a)] = run[a];
                        continue;
                    }
                    const uint32_t code = wv[a] ? uint32_t(rng()) & uint32_t(Mask(wv[a])) : 0u;
                    w.Put(code, wv[a]);
                    const float base =
                        normals && !flagged && !unpredicted ? predicted[2 * size_t(i) + size_t(a)] : run[a];
                    run[a] = base + DeltaValue(code, wv[a], r);
                    want[2 * size_t(i) + size_t(a)] = run[a];
                }
            }
            StreamFile file("pairs.d3dmesh");
            ASSERT_TRUE(file.Write([&](MetaStream& s) {
                uint8_t b = 0, fa = 5, fd = 5, n = 7;
                float lo = 0.0f, hi = 1.0f, f0 = 0.4f, f1 = 1.3f;
                uint32_t length = uint32_t(w.Bytes().size());
                s.serialize_uint8(b); s.serialize_uint8(fa); s.serialize_uint8(fd); s.serialize_uint8(n);
                s.serialize_float(lo); s.serialize_float(hi); s.serialize_float(f0); s.serialize_float(f1);
                s.serialize_uint32(length);
                s.serialize_bytes(const_cast<uint8_t*>(w.Bytes().data()), int(length));
            }));
            MetaStream in;
            ASSERT_TRUE(file.OpenRead(in));
            PackedStream::Block block;
            ASSERT_EQ(PackedStream::LocatePairs(in, kind, kCount, block), nullptr);
            AngleSink got;
            ASSERT_EQ(PackedStream::Decode(block, unpredicted ? nullptr : predicted.data(), got, true), nullptr);
            ASSERT_EQ(got.values.size(), want.size());
            for (size_t k = 0; k < want.size(); ++k)
                ASSERT_EQ(std::bit_cast<uint32_t>(got.values[k]), std::bit_cast<uint32_t>(want[k]))
                    << "value " << k << ": " << got.values[k] << " for " << want[k];
        }
}

// Normals unpacked ahead of their prediction form, over any ranges, the very
// bits the decode gives. A vertex whose prediction is far off is coded from
// the previous one (flagged): runs of them across range boundaries, a run
// longer than a range, every vertex flagged.
TEST(VertexDecompress, UnpackedNormalsFormAsDecodedOverAnyRanges) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> flagged;   // first vertex, length
        unsigned wa;                                // 32: the deltas' one-at-a-time path
    };
    const int n = 9000;
    const Case cases[] = {
        {"none flagged", {}, 14},
        {"short runs across range boundaries", {{60, 10}, {2040, 20}, {4095, 2}, {4097, 1}, {8990, 10}}, 14},
        {"a run from vertex 1 on", {{1, 300}}, 14},
        {"a run longer than a range", {{1000, 5000}, {6100, 3}}, 14},
        {"every vertex", {{1, n - 1}}, 14},
        {"short runs, 32-bit fields", {{2040, 20}, {4000, 700}}, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<float> angles(2 * n), predicted(2 * n);
        std::vector<uint8_t> flags(n, 0);
        for (auto [first, count] : c.flagged) std::fill_n(flags.begin() + first, count, 1);
        int longest = 0;
        for (int i = 0, run = 0; i < n; ++i) longest = std::max(longest, run = flags[size_t(i)] ? run + 1 : 0);
        for (size_t i = 0; i < size_t(n); ++i) {
            angles[2 * i] = 0.3f + unit(rng) * 2.5f;
            angles[2 * i + 1] = 0.3f + unit(rng) * 2.5f;
            // The running pair lies within 2.5 of every value: 6 away it always wins.
            predicted[2 * i] = angles[2 * i] + (flags[i] ? 6.0f : 0.001f);
            predicted[2 * i + 1] = angles[2 * i + 1] - (flags[i] ? 6.0f : 0.001f);
        }
        PairLayout layout;
        layout.a = 6;
        layout.wa = c.wa;
        const Pairs pairs = EncodePairs(eNormals, angles, layout, predicted);
        StreamFile file;
        ASSERT_TRUE(file.Write([&](MetaStream& s) { PutPairs(s, pairs); }));
        MetaStream in;
        ASSERT_TRUE(file.OpenRead(in));
        PackedStream::Block block;
        ASSERT_EQ(PackedStream::LocatePairs(in, PackedStream::eNormals, n, block), nullptr);
        AngleSink decoded;
        ASSERT_EQ(PackedStream::Decode(block, predicted.data(), decoded, true), nullptr);
        ASSERT_EQ(decoded.values.size(), size_t(2 * n));

        std::vector<float> storage(PackedStream::UnpackedFloats(n));
        PackedStream::Unpacked u;
        PackedStream::SetUnpackedStorage(u, storage.data(), n);
        ASSERT_EQ(PackedStream::Unpack(block, u), nullptr);
        EXPECT_EQ(u.count, n);
        EXPECT_EQ(u.longestFlagged, longest);
        for (int i = 1; i < n; ++i) ASSERT_EQ(u.flags[i], flags[size_t(i)]) << i;

        auto sameBits = [&](const std::vector<float>& got, const char* how) {
            ASSERT_EQ(got.size(), decoded.values.size()) << how;
            for (size_t k = 0; k < got.size(); ++k)
                ASSERT_EQ(std::memcmp(&got[k], &decoded.values[k], 4), 0) << how << ", vertex " << k / 2;
        };
        // Ranges on their own (the pair before each added up again), and runs
        // of 64 carrying the last pair, as the shared load forms them.
        for (int range : {n, 2048, 64, 333, 1}) {
            std::vector<float> formed(2 * n);
            for (int first = 0; first < n; first += range)
                PackedStream::Apply(u, predicted.data(), first, std::min(range, n - first), nullptr, formed.data() + 2 * first);
            sameBits(formed, "ranges on their own");
        }
        // Ranges given the pairs before them, added up in one pass.
        for (int range : {2048, 333, 1}) {
            std::vector<float> before(2 * size_t(n / range + 1), -1.0f), formed(2 * n);
            PackedStream::PairsBefore(u, predicted.data(), range, before.data());
            for (int first = 0; first < n; first += range)
                PackedStream::Apply(u, predicted.data(), first, std::min(range, n - first),
                                    first ? &before[2 * size_t(first / range)] : nullptr, formed.data() + 2 * first);
            sameBits(formed, "given the pairs before");
        }
        {
            std::vector<float> formed(2 * n);
            for (int first = 0; first < n; first += 64)
                PackedStream::Apply(u, predicted.data(), first, std::min(64, n - first),
                                    first ? &formed[2 * size_t(first) - 2] : nullptr, formed.data() + 2 * first);
            sameBits(formed, "carried");
        }
    }
}

// Damaged normal blocks: the unpack finds what the decode finds, with its text.
TEST(VertexDecompress, DamagedNormalBlocksUnpackWithTheDecodeFaults) {
    const int n = 300;
    std::vector<float> angles(2 * n), predicted(2 * n + 2);
    for (size_t i = 0; i < angles.size(); ++i) {
        angles[i] = 0.5f + float(i % 13) * 0.1f;
        predicted[i] = angles[i] + (i % 4 ? 0.05f : 1.0f);
    }
    PairLayout layout;
    layout.a = 6;
    const Pairs intact = EncodePairs(eNormals, angles, layout, predicted);
    struct Case {
        const char* what;
        std::function<void(Pairs&)> damage;
        int count;
    };
    const Case cases[] = {
        {"more vertices than the groups hold", nullptr, n + 1},
        {"the bytes cut in half", [](Pairs& p) { p.packed.resize(p.packed.size() / 2); }, n},
        {"groups of no vertices", [](Pairs& p) { std::fill(p.packed.begin(), p.packed.end(), 0); }, n},
        // A quantised range (8 bits), then widths of 6 bits: 63.
        {"a field wider than 32 bits", [](Pairs& p) { std::fill(p.packed.begin(), p.packed.end(), 0xFF); }, n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pairs pairs = intact;
        if (c.damage) c.damage(pairs);
        StreamFile file;
        ASSERT_TRUE(file.Write([&](MetaStream& s) { PutPairs(s, pairs); }));
        MetaStream in;
        ASSERT_TRUE(file.OpenRead(in));
        PackedStream::Block block;
        ASSERT_EQ(PackedStream::LocatePairs(in, PackedStream::eNormals, c.count, block), nullptr);
        AngleSink sink;
        const char* decodeFault = PackedStream::Decode(block, predicted.data(), sink, true);
        std::vector<float> storage(PackedStream::UnpackedFloats(c.count));
        PackedStream::Unpacked u;
        PackedStream::SetUnpackedStorage(u, storage.data(), c.count);
        const char* unpackFault = PackedStream::Unpack(block, u);
        ASSERT_NE(decodeFault, nullptr);
        ASSERT_NE(unpackFault, nullptr);
        EXPECT_STREQ(unpackFault, decodeFault);
    }
    // Only normals have flags and predictions to unpack for.
    const Pairs uvs = EncodePairs(eUVs, angles, layout);
    StreamFile file;
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PutPairs(s, uvs); }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    PackedStream::Block block;
    ASSERT_EQ(PackedStream::LocatePairs(in, PackedStream::eUVs, n, block), nullptr);
    std::vector<float> storage(PackedStream::UnpackedFloats(n));
    PackedStream::Unpacked u;
    PackedStream::SetUnpackedStorage(u, storage.data(), n);
    EXPECT_NE(PackedStream::Unpack(block, u), nullptr);
}

// Damaged blocks: each is refused with one message naming the stream's file.
TEST(VertexDecompress, DamagedBlocksAreRefusedWithAMessage) {
    std::vector<V3> p(50, V3{1, 2, 3});
    for (size_t i = 0; i < p.size(); ++i) p[i].x = float(i);
    const auto positions = EncodePositions(p, Layout3{});
    std::vector<float> uv(100);
    for (size_t i = 0; i < uv.size(); ++i) uv[i] = float(i % 7) * 0.1f;
    const Pairs pairs = EncodePairs(eUVs, uv, PairLayout{});

    auto readPositions = [](StreamFile& f, int count, int cut = 0) {
        MetaStream in;
        if (!f.OpenRead(in, cut)) return true;
        std::vector<float> out(size_t(std::max(count, 0)) * 3 + 3);
        return PackedStream::ReadPositions(in, "Q5VertexBuffer::PositionDecompress", count, out.data(), 12);
    };
    auto putBlock = [](MetaStream& s, std::vector<uint8_t> bytes, uint32_t length) {
        s.serialize_uint32(length);
        s.serialize_bytes(bytes.data(), int(bytes.size()));
    };
    {
        // More vertices than the groups hold: the bits run out.
        ConsoleCapture log;
        StreamFile f("short.d3dmesh");
        ASSERT_TRUE(f.Write([&](MetaStream& s) { putBlock(s, positions, uint32_t(positions.size())); }));
        EXPECT_FALSE(readPositions(f, 51));
        EXPECT_TRUE(Logged(log, "Q5VertexBuffer::PositionDecompress: short.d3dmesh:"));
        EXPECT_EQ(log.lines.size(), 1u) << log.lines.front() << " | " << log.lines.back();
    }
    {
        // A byte length beyond the file.
        ConsoleCapture log;
        StreamFile f("long.d3dmesh");
        ASSERT_TRUE(f.Write([&](MetaStream& s) { putBlock(s, positions, uint32_t(positions.size()) + 100); }));
        EXPECT_FALSE(readPositions(f, 50));
        EXPECT_TRUE(Logged(log, "long.d3dmesh"));
    }
    {
        // A delta width above 32 (X = 7 lets width fields reach 127).
        BitWriter w;
        w.Put(0, 4); w.Put(7, 3); w.Put(0, 3); w.Put(0, 3); w.Put(4, 4);
        w.PutFloat(0); w.PutFloat(1);
        w.Put(0, 1); w.PutFloat(1); w.Put(100, 7); w.Put(1, 4);
        w.Put(0, 1); w.Put(0xFFFFFFFFu, 32); w.Put(0xFFFFFFFFu, 32); w.Put(0xFFFFFFFFu, 32); w.Put(0xFFFFFFFFu, 4);
        ConsoleCapture log;
        StreamFile f("wide.d3dmesh");
        ASSERT_TRUE(f.Write([&](MetaStream& s) { putBlock(s, w.Bytes(), uint32_t(w.Bytes().size())); }));
        EXPECT_FALSE(readPositions(f, 1));
        EXPECT_TRUE(Logged(log, "wide.d3dmesh: a packed field is wider than 32 bits"));
    }
    {
        // Width fields of the pair layouts above 32 bits.
        Pairs bad = pairs;
        bad.layout.a = 33;
        ConsoleCapture log;
        StreamFile f("pairs.d3dmesh");
        ASSERT_TRUE(f.Write([&](MetaStream& s) { PutPairs(s, bad); }));
        MetaStream in;
        ASSERT_TRUE(f.OpenRead(in));
        std::vector<float> out(200);
        EXPECT_FALSE(PackedStream::ReadPairs(in, "Q5VertexBuffer::UVDecompress", PackedStream::eUVs, 50, nullptr,
                                             out.data(), 8));
        EXPECT_TRUE(Logged(log, "Q5VertexBuffer::UVDecompress: pairs.d3dmesh: a packed field is wider than 32 bits"));
    }
    {
        // A stream cut inside its packed bytes.
        ConsoleCapture log;
        StreamFile f("cut.d3dmesh");
        ASSERT_TRUE(f.Write([&](MetaStream& s) { PutPairs(s, pairs); }));
        MetaStream in;
        ASSERT_TRUE(f.OpenRead(in, 3));
        std::vector<float> out(200);
        EXPECT_FALSE(PackedStream::ReadPairs(in, "Q5VertexBuffer::UVDecompress", PackedStream::eUVs, 50, nullptr,
                                             out.data(), 8));
        EXPECT_TRUE(Logged(log, "cut.d3dmesh"));
    }
    {
        // Groups of size 0 forever: ends at the hard end, no hang.
        BitWriter w;
        w.Put(0, 4); w.Put(0, 3); w.Put(0, 3); w.Put(0, 3); w.Put(0, 4);
        w.PutFloat(0); w.PutFloat(1);
        for (int i = 0; i < 4000; ++i) w.Put(1, 1);
        Reader r(w.Bytes());
        std::vector<float> out(30);
        EXPECT_FALSE(VertexDecompressPosition(out.data(), 10, 12, r.bits));
        EXPECT_TRUE(r.bits.IsOverrun());
    }
}

// Random blocks of every packed layout, made and decoded by an independent
// decoder written from the layout alone (tests/Render/packed_layouts.py):
// the engine's decoders give the same indices and, within float rounding, the
// same values.
TEST(PackedLayoutOracle, EveryLayoutDecodesAsTheIndependentDecoderSays) {
    const std::string cmd = std::string("python3 ") + QV_SOURCE_DIR + "/tests/Render/packed_layouts.py 51 400 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    std::string line;
    for (int ch; (ch = std::fgetc(p)) != EOF;)
        if (ch == '\n') lines.push_back(line), line.clear();
        else line.push_back(char(ch));
    pclose(p);
    auto words = [](const std::string& s) {
        std::vector<std::string> w;
        std::istringstream in(s);
        for (std::string t; in >> t;) w.push_back(t);
        return w;
    };
    auto numbers = [&](const std::string& s) {
        std::vector<double> v;
        const auto w = words(s);
        for (size_t i = 1; i < w.size(); ++i) v.push_back(std::stod(w[i]));
        return v;
    };
    int cases = 0;
    std::map<std::string, int> kinds;
    for (size_t l = 0; l < lines.size(); ++l) {
        const auto head = words(lines[l]);
        ASSERT_TRUE(head.size() == 4 && head[0] == "case") << lines[l];
        const std::string kind = head[1];
        const int count = std::stoi(head[2]);
        std::vector<uint8_t> bytes;
        for (size_t i = 0; head[3] != "-" && i + 1 < head[3].size(); i += 2)
            bytes.push_back(uint8_t(std::stoi(head[3].substr(i, 2), nullptr, 16)));
        std::vector<double> ref;
        if (lines[l + 1].rfind("ref ", 0) == 0) ref = numbers(lines[++l]);
        const std::vector<double> want = numbers(lines[++l]);
        SCOPED_TRACE(testing::Message() << "case " << cases << ": " << kind << ", " << count << " values");
        ++cases;
        ++kinds[kind];

        const int width = kind == "indices" ? 1 : (kind == "weights" || kind == "uvs") ? 2 : 3;
        std::vector<float> got(size_t(count) * size_t(width), -12345.0f);
        std::vector<uint16_t> indices(size_t(count), 0);
        std::vector<float> reference(ref.begin(), ref.end());
        bool ok = false;
        if (kind == "bitnormals" || kind == "relpositions" || kind == "relnormals") {
            Reader r(bytes, 4);
            if (kind == "bitnormals") ok = VertexDecompressNormal(got.data(), count, 12, r.bits);
            else if (kind == "relpositions")
                ok = VertexDecompressPositionRelative(got.data(), reference.data(), count, 12, 12, r.bits);
            else ok = VertexDecompressNormalRelative(got.data(), reference.data(), count, 12, 12, r.bits);
        } else {
            StreamFile file("oracle.d3dmesh");
            ASSERT_TRUE(file.Write([&](MetaStream& s) { s.serialize_bytes(bytes.data(), int(bytes.size())); }));
            MetaStream in;
            ASSERT_TRUE(file.OpenRead(in));
            if (kind == "indices") ok = PackedStream::ReadIndices(in, "oracle", count, indices.data());
            else if (kind == "positions") ok = PackedStream::ReadPositions(in, "oracle", count, got.data(), 12);
            else {
                const PackedStream::PairKind pk = kind == "weights" ? PackedStream::eWeights
                                                  : kind == "uvs"   ? PackedStream::eUVs
                                                                    : PackedStream::eNormals;
                ok = PackedStream::ReadPairs(in, "oracle", pk, count, reference.data(), got.data(), width * 4);
            }
        }
        ASSERT_TRUE(ok);
        ASSERT_EQ(want.size(), size_t(count) * size_t(width));
        for (size_t i = 0; i < want.size(); ++i) {
            if (kind == "indices") {
                ASSERT_EQ(double(indices[i]), want[i]) << "index " << i;
            } else {
                ASSERT_NEAR(double(got[i]), want[i], 1e-4 + 1e-5 * std::fabs(want[i])) << "value " << i;
            }
        }
    }
    EXPECT_EQ(cases, 400);
    EXPECT_EQ(kinds.size(), 8u);
}
