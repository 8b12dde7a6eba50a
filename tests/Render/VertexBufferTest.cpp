// Vertex and index buffers: storage and locking, the component table, the
// stream readers' conversions, 32-bit index files, and drawn captures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "ConsoleCapture.h"
#include "GLQuad.h"
#include "PackedEncoder.h"
#include "Platforms/GL/GLApi.h"
#include "Platforms/GL/GLCallRecorder.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Platforms/Host/HostPNG.h"
#include "Render/Q5IndexBuffer.h"
#include "Render/Q5VertexBuffer.h"
#include "Render/RenderDevice.h"
#include "StreamFile.h"
#include "TestTempDir.h"

namespace fs = std::filesystem;

namespace {

bool Logged(const ConsoleCapture& log, const std::string& part) {
    for (const auto& l : log.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

class BufferTest : public testing::Test {
protected:
    void SetUp() override {
        mView = GLQuad::MakeView(64, 64);
        ASSERT_TRUE(mView);
    }
    void TearDown() override { Q5IndexBuffer::SetSupportsIndex32(-1); }
    std::unique_ptr<EAGLView> mView;
};

// A source stream as the mesh reader meets it: the header members, then raw floats.
void PutRawFloats(MetaStream& s, const std::vector<float>& v) {
    for (float f : v) {
        float x = f;
        s.serialize_float(x);
    }
}

template <class T>
T At(const Q5VertexBuffer& b, int vertex, int offset) {
    T v;
    std::memcpy(&v, static_cast<const char*>(b.mpData) + size_t(vertex) * b.mVertSize + offset, sizeof v);
    return v;
}

}  // namespace

TEST(VertexBufferTables, ComponentTypesAndDeclarations) {
    const struct { int type; unsigned gl; } types[] = {
        {0, 0}, {1, 0x1406}, {2, 0x1400}, {3, 0x1401}, {4, 0x1402}, {5, 0x1403}, {6, 0x1404}, {7, 0x1405}, {8, 0}, {-1, 0},
    };
    for (const auto& t : types) EXPECT_EQ(VTypeToGLenum(t.type), t.gl) << t.type;
    Q5VertexDeclaration decl;
    decl.AddStream(eVertexStream_Position);
    decl.AddStream(eVertexStream_UV1);
    decl.AddStream(31);
    decl.AddStream(40);
    EXPECT_EQ(decl.mMask, 0x80000201u);
}

TEST_F(BufferTest, StorageLockingAndConstants) {
    Q5VertexBuffer empty;
    EXPECT_TRUE(empty.CreateStream(0, 16, 0, eVBUsage_Static));
    EXPECT_EQ(empty.GetGLBuffer(), 0u);
    EXPECT_FALSE(empty.Lock()) << "a buffer with zero vertices cannot be locked";

    Q5VertexBuffer b;
    const uint8_t constant[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.mVertSize = 8;
    b.SetConstantValue(constant);
    EXPECT_TRUE(b.mbHasConstantValue);
    ASSERT_TRUE(b.CreateStream(10, 12, 0, eVBUsage_Static));
    EXPECT_FALSE(b.mbHasConstantValue) << "CreateStream clears the constant";
    EXPECT_EQ(b.GetEstimatedVramUsage(), 120u);
    ASSERT_TRUE(b.Lock());
    ASSERT_TRUE(b.Lock()) << "locking a locked buffer is a no-op";
    EXPECT_TRUE(b.Unlock());
    EXPECT_FALSE(b.IsLocked());

    Q5VertexBuffer memory;
    ASSERT_TRUE(memory.CreateStream(7, 20, 0, eVBUsage_Memory));
    EXPECT_EQ(memory.GetGLBuffer(), 0u);
    EXPECT_EQ(memory.GetEstimatedVramUsage(), 0u);
    ASSERT_TRUE(memory.Lock());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.GetData()) % 32, 0u);
    EXPECT_TRUE(memory.Unlock());

    Q5VertexBuffer copy(b);
    EXPECT_EQ(copy.GetGLBuffer(), 0u);
    EXPECT_EQ(copy.mUVScaleU, 0.0f);
    EXPECT_EQ(copy.mComponents[0].mType, 0);
}

TEST_F(BufferTest, FixedPointPositionsComeFromTheDecodedRange) {
    // Positions from -2 to 6 on x; the mesh box is not consulted.
    const std::vector<float> p = {-2, 0, 1, 6, 0.25f, -1, 2, 0.5f, 0};
    StreamFile file;
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PutRawFloats(s, p); }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    Q5VertexBuffer src;
    src.mNumVerts = 3;
    src.mVertSize = 12;
    Q5VertexBuffer dst;
    ASSERT_TRUE(dst.CreateStream(3, 8, 0, eVBUsage_Memory));
    float lo = 0, hi = 0;
    ASSERT_TRUE(src.SerializePositionToBufferFixed(in, nullptr, &dst, 2, 8, &lo, &hi));
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 6.0f);
    ASSERT_TRUE(dst.Lock());
    // lo and hi map to about -30720 and +30720; the centre (2) to 0.
    const int16_t lowX = At<int16_t>(dst, 0, 2), highX = At<int16_t>(dst, 1, 2), centre = At<int16_t>(dst, 2, 2);
    EXPECT_TRUE(lowX == -30720 || lowX == -30719) << lowX;
    EXPECT_TRUE(highX == 30720 || highX == 30719) << highX;
    EXPECT_EQ(centre, 0);
    EXPECT_EQ(At<int16_t>(dst, 1, 4), int16_t(std::trunc((0.25f - 2.0f) * (1.0f / (8.0f * (1.0f / 61440.0f))))));
}

TEST_F(BufferTest, ByteNormalsUVScalesAndColours) {
    Q5VertexBuffer dst;
    ASSERT_TRUE(dst.CreateStream(3, 16, 0, eVBUsage_Memory));
    ASSERT_TRUE(dst.Lock());
    std::memset(dst.GetData(), 0x5A, 48);
    dst.Unlock();

    StreamFile file;
    ASSERT_TRUE(file.Write([&](MetaStream& s) {
        PutRawFloats(s, {1.0f, -1.0f, 0.5f, 2.0f, -0.999f, 0.0f, -3.0f, 0.01f, -0.01f});  // normals
        PutRawFloats(s, {10.0f, -20.0f, 64.0f, 64.0f, 128.0f, -32.0f});                  // UVs, range 64
        PutRawFloats(s, {0.0f, 0.5f, 1.5f});                                             // alphas
    }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    Q5VertexBuffer normals, uvs, alphas;
    normals.mNumVerts = uvs.mNumVerts = alphas.mNumVerts = 3;
    normals.mVertSize = 12;
    uvs.mVertSize = 8;
    alphas.mVertSize = 4;
    ASSERT_TRUE(normals.SerializeNormalToBufferFixed(in, nullptr, &dst, 0, 16, nullptr));
    ASSERT_TRUE(uvs.SerializeUVToBufferFixed(in, nullptr, &dst, 4, 16, 64.0f));
    ASSERT_TRUE(alphas.SerializeAlphaAsColorToBuffer(in, nullptr, &dst, 8, 16));
    ASSERT_TRUE(dst.Lock());
    const int8_t* v = static_cast<const int8_t*>(dst.GetData());
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3]}), (std::vector<int>{127, -127, 63, 0x5A}))
        << "clamped, truncated, the fourth byte untouched";
    EXPECT_EQ((std::vector<int>{v[16], v[17], v[18]}), (std::vector<int>{127, -126, 0}));
    EXPECT_EQ((std::vector<int>{v[32], v[33], v[34]}), (std::vector<int>{-127, 1, -1}));
    // u reaches 128 = 2 x range, so su = 2; v stays inside, sv = 1.
    EXPECT_EQ(uvs.mUVScaleU, 2.0f);
    EXPECT_EQ(uvs.mUVScaleV, 1.0f);
    EXPECT_EQ(At<int16_t>(dst, 0, 4), int16_t(std::trunc(10.0f / 128.0f * 32767.0f)));
    EXPECT_EQ(At<int16_t>(dst, 0, 6), int16_t(std::trunc(-20.0f / 64.0f * 32767.0f)));
    EXPECT_EQ(At<int16_t>(dst, 2, 4), 32767);
    EXPECT_EQ(At<int16_t>(dst, 1, 6), 32767);
    const uint8_t* c = static_cast<const uint8_t*>(dst.GetData());
    EXPECT_EQ((std::vector<int>{c[8], c[9], c[10], c[11]}), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(c[16 + 11], 127);
    EXPECT_EQ(c[32 + 11], 255);
}

TEST_F(BufferTest, UVScalesStayOneInsideTheRangeAndPackedStreamsDecode) {
    // A packed UV stream through the same reader.
    std::vector<float> uv;
    for (int i = 0; i < 40; ++i) {
        uv.push_back(float(i) - 20.0f);
        uv.push_back(float(i % 9) * 3.0f);
    }
    const PackedEncoder::Pairs pairs = PackedEncoder::EncodePairs(PackedEncoder::eUVs, uv, PackedEncoder::PairLayout{});
    StreamFile file;
    ASSERT_TRUE(file.Write([&](MetaStream& s) {
        uint8_t b = pairs.layout.b, a = pairs.layout.a, d = pairs.layout.d, n = pairs.layout.n;
        float lo = pairs.layout.lo, hi = pairs.layout.hi, f0 = pairs.first0, f1 = pairs.first1;
        uint32_t len = uint32_t(pairs.packed.size());
        s.serialize_uint8(b); s.serialize_uint8(a); s.serialize_uint8(d); s.serialize_uint8(n);
        s.serialize_float(lo); s.serialize_float(hi); s.serialize_float(f0); s.serialize_float(f1);
        s.serialize_uint32(len);
        s.serialize_bytes(const_cast<uint8_t*>(pairs.packed.data()), int(len));
    }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    Q5VertexBuffer src;
    src.mNumVerts = 40;
    src.mVertSize = 8;
    src.mFlags.mFlags = 1;
    Q5VertexBuffer dst;
    ASSERT_TRUE(dst.CreateStream(40, 4, 0, eVBUsage_Static));
    std::vector<float> decoded(80);
    ASSERT_TRUE(src.SerializeUVToBufferFixed(in, nullptr, &dst, 0, 4, 64.0f, decoded.data()));
    EXPECT_EQ(src.mUVScaleU, 1.0f);
    EXPECT_EQ(src.mUVScaleV, 1.0f);
    for (size_t i = 0; i < uv.size(); ++i) ASSERT_NEAR(decoded[i], uv[i], 0.02f) << i;   // half a step of 11 bits over +-25
}

TEST_F(BufferTest, StreamsOfAnotherVertexCountAreRefused) {
    ConsoleCapture log;
    StreamFile file("mismatch.d3dmesh");
    ASSERT_TRUE(file.Write([&](MetaStream& s) { PutRawFloats(s, std::vector<float>(30, 1.0f)); }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    Q5VertexBuffer src;
    src.mNumVerts = 10;
    src.mVertSize = 12;
    Q5VertexBuffer dst;
    ASSERT_TRUE(dst.CreateStream(4, 12, 0, eVBUsage_Memory));
    EXPECT_FALSE(src.SerializePositionToBufferFloat(in, nullptr, &dst, 0, 12));
    EXPECT_TRUE(Logged(log, "Q5VertexBuffer::SerializePositionToBufferFloat: mismatch.d3dmesh: stream has 10 vertices"));
    // A stream claiming more bytes than the file holds.
    src.mNumVerts = 4;
    src.mVertSize = 1000;
    EXPECT_FALSE(src.SerializeAlphaToBuffer(in, nullptr, &dst, 0, 12));
    EXPECT_TRUE(Logged(log, "does not fit the file"));
}

TEST_F(BufferTest, IndexBuffersMoveTheirGLNameAndReadIndices) {
    Q5IndexBuffer a;
    ASSERT_TRUE(a.CreateIndexBuffer(6, Q5IndexBuffer::kFormatIndex16, eIBUsage_Static));
    ASSERT_TRUE(a.Lock());
    for (int i = 0; i < 6; ++i) a.SetIndexValue(i, 0xFFF0u + unsigned(i));
    EXPECT_EQ(a.GetIndexValue(3), 0xFFF3u) << "16-bit values read zero-extended";
    a.mBytesPerIndex = 3;
    EXPECT_EQ(a.GetIndexValue(3), 0u);
    a.mBytesPerIndex = 2;
    ASSERT_TRUE(a.Unlock());
    const unsigned name = a.GetGLBuffer();
    ASSERT_NE(name, 0u);
    Q5IndexBuffer b(std::move(a));
    EXPECT_EQ(b.GetGLBuffer(), name);
    EXPECT_EQ(a.GetGLBuffer(), 0u) << "only one buffer owns the name";
    EXPECT_EQ(b.GetEstimatedVramUsage(), 12u);
    EXPECT_EQ(a.GetEstimatedVramUsage(), 0u);
    Q5IndexBuffer c;
    c = std::move(b);
    EXPECT_EQ(c.GetGLBuffer(), name);
    EXPECT_FALSE(Q5IndexBuffer().Lock()) << "a buffer without indices cannot be locked";
    static_assert(!std::is_copy_constructible_v<Q5IndexBuffer>);
    static_assert(!std::is_copy_assignable_v<Q5IndexBuffer>);
}

TEST_F(BufferTest, ThirtyTwoBitIndexFiles) {
    auto read = [](std::vector<uint32_t> idx, int format, Q5IndexBuffer& ib) {
        StreamFile file("wide.d3dmesh");
        file.Write([&](MetaStream& s) { s.serialize_bytes(idx.data(), int(idx.size() * 4)); });
        MetaStream in;
        file.OpenRead(in);
        ib.mFormat = format;
        ib.mNumIndicies = int(idx.size());
        void* out = nullptr;
        return ib.Serialize(in, &out) && out != nullptr;
    };
    const struct { const char* name; int support; std::vector<uint32_t> idx; bool ok; int bytes; } cases[] = {
        {"drawn as 32-bit where GL can", 1, {0, 70000, 2}, true, 4},
        {"narrowed when every index fits", 0, {0, 65535, 2}, true, 2},
        {"refused otherwise", 0, {0, 65536, 2}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture log;
        Q5IndexBuffer::SetSupportsIndex32(c.support);
        Q5IndexBuffer ib;
        EXPECT_EQ(read(c.idx, Q5IndexBuffer::kFormatIndex32, ib), c.ok);
        EXPECT_EQ(ib.GetIndexSize(), c.bytes);
        if (!c.ok) {
            EXPECT_TRUE(Logged(log, "Q5IndexBuffer::Serialize: wide.d3dmesh: 32-bit indices above 65535"));
            EXPECT_EQ(ib.GetGLBuffer(), 0u);
            continue;
        }
        ASSERT_TRUE(ib.Lock());
        for (size_t i = 0; i < c.idx.size(); ++i) EXPECT_EQ(ib.GetIndexValue(int(i)), c.idx[i]);
        ib.Unlock();
    }
}

// The header's lock flag is the writer's: a file that has it set reads as any other.
TEST_F(BufferTest, AnIndexHeaderMarkedLockedReadsAsAnyOther) {
    StreamFile file("locked.d3dmesh");
    const uint16_t idx[3] = {2, 0, 1};
    file.Write([&](MetaStream& s) { s.serialize_bytes(const_cast<uint16_t*>(idx), 6); });
    MetaStream in;
    file.OpenRead(in);
    Q5IndexBuffer ib;
    ib.mbLocked = true;   // as the header's meta read leaves it
    ib.mFormat = Q5IndexBuffer::kFormatIndex16;
    ib.mNumIndicies = 3;
    std::vector<uint32_t> copy;
    ASSERT_TRUE(ib.Serialize(in, nullptr, &copy));
    EXPECT_EQ(copy, (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_FALSE(ib.IsLocked());
    ASSERT_TRUE(ib.Lock());
    EXPECT_EQ(ib.GetIndexValue(0), 2u);
    ib.Unlock();
}

namespace {

struct ColouredVertex {
    float x, y, z;
    uint8_t rgba[4];
};

const uint8_t* Pixel(const std::vector<unsigned char>& rgba, int w, int x, int y) {
    return &rgba[(size_t(y) * w + x) * 4];
}

}  // namespace

// A triangle from a static buffer filled through the mapping, and from a
// dynamic buffer locked afresh every frame, appear in the captured frames.
TEST(BufferCapture, StaticAndDynamicTrianglesAreDrawn) {
    const fs::path dir = QVTestTempDir("buffers");
    fs::remove_all(dir);
    fs::create_directories(dir);
    auto view = GLQuad::MakeView(64, 64, dir.string());
    ASSERT_TRUE(view);
    HostDisplay& display = *view->GetDisplay();

    Q5VertexBuffer fixed, dynamic;
    ASSERT_TRUE(fixed.CreateStream(3, sizeof(ColouredVertex), 0, eVBUsage_Static));
    ASSERT_TRUE(dynamic.CreateStream(3, sizeof(ColouredVertex), 0, eVBUsage_Dynamic));
    // Left half: a static red triangle.
    const ColouredVertex left[3] = {{-1, -1, 0, {255, 0, 0, 255}}, {0, -1, 0, {255, 0, 0, 255}}, {-1, 1, 0, {255, 0, 0, 255}}};
    ASSERT_TRUE(fixed.Lock());
    for (int i = 0; i < 3; ++i) fixed.SetData(i, &left[i]);
    ASSERT_TRUE(fixed.Unlock());

    const uint8_t frameColours[3][4] = {{0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(dynamic.Lock());
        ColouredVertex right[3] = {{0.1f, -1, 0, {}}, {1, -1, 0, {}}, {1, 1, 0, {}}};
        for (auto& v : right) std::memcpy(v.rgba, frameColours[frame], 4);
        std::memcpy(dynamic.GetData(), right, sizeof right);
        ASSERT_TRUE(dynamic.Unlock());

        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        gGL.BindBuffer(GL_ARRAY_BUFFER, fixed.GetGLBuffer());
        GLQuad::DrawColoured(3, sizeof(ColouredVertex), 12);
        gGL.BindBuffer(GL_ARRAY_BUFFER, dynamic.GetGLBuffer());
        GLQuad::DrawColoured(3, sizeof(ColouredVertex), 12);
        gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
        display.Present();
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        int w = 0, h = 0;
        std::vector<unsigned char> rgba;
        ASSERT_TRUE(HostPNG_Read((dir / ("frame00000" + std::to_string(frame + 1) + ".png")).string(), w, h, rgba));
        // Bottom-left corner: the static triangle; bottom-right: this frame's colour; top-left: clear.
        EXPECT_EQ((std::vector<int>(Pixel(rgba, w, 8, 56), Pixel(rgba, w, 8, 56) + 4)), (std::vector<int>{255, 0, 0, 255}));
        const uint8_t* right = Pixel(rgba, w, 56, 56);
        EXPECT_EQ((std::vector<int>(right, right + 4)),
                  (std::vector<int>(frameColours[frame], frameColours[frame] + 4)));
        EXPECT_EQ((std::vector<int>(Pixel(rgba, w, 30, 4), Pixel(rgba, w, 30, 4) + 4)), (std::vector<int>{0, 0, 0, 255}));
    }
}

// A 32-bit index buffer is drawn with 32-bit indices: the triangle lives past
// vertex 65535, every other vertex is degenerate.
TEST(BufferCapture, ThirtyTwoBitIndicesDrawThroughTheDevice) {
    auto view = GLQuad::MakeView(32, 32);
    ASSERT_TRUE(view);
    if (!Q5IndexBuffer::SupportsIndex32()) GTEST_SKIP() << "no 32-bit indices in this context";
    const int count = 70003;
    Q5VertexBuffer vb;
    ASSERT_TRUE(vb.CreateStream(count, sizeof(ColouredVertex), 0, eVBUsage_Static));
    ASSERT_TRUE(vb.Lock());
    std::memset(vb.GetData(), 0, size_t(count) * sizeof(ColouredVertex));
    const ColouredVertex tri[3] = {{-1, -1, 0, {0, 255, 0, 255}}, {3, -1, 0, {0, 255, 0, 255}}, {-1, 3, 0, {0, 255, 0, 255}}};
    for (int i = 0; i < 3; ++i) vb.SetData(70000 + i, &tri[i]);
    ASSERT_TRUE(vb.Unlock());
    Q5IndexBuffer ib;
    ASSERT_TRUE(ib.CreateIndexBuffer(3, Q5IndexBuffer::kFormatIndex32, eIBUsage_Static));
    ASSERT_TRUE(ib.Lock());
    for (int i = 0; i < 3; ++i) ib.SetIndexValue(i, 70000u + unsigned(i));
    ASSERT_TRUE(ib.Unlock());

    glViewport(0, 0, 32, 32);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    gGL.BindBuffer(GL_ARRAY_BUFFER, vb.GetGLBuffer());
    const unsigned program = GLQuad::BeginColoured(sizeof(ColouredVertex), 12);
    RenderDevice::SetIndexBuffer(&ib);
    RenderDevice::DrawIndexedPrimitive(GL_TRIANGLES, 0, 3, 0, 1);
    RenderDevice::SetIndexBuffer(nullptr);
    GLQuad::EndColoured(program);
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    const auto rgba = view->GetDisplay()->ReadPixels();
    EXPECT_EQ((std::vector<int>(Pixel(rgba, 32, 16, 16), Pixel(rgba, 32, 16, 16) + 4)), (std::vector<int>{0, 255, 0, 255}));
}

TEST_F(BufferTest, WeightIndexAndAlphaReadersAndTheHeaders) {
    StreamFile file("streams.d3dmesh");
    ASSERT_TRUE(file.Write([&](MetaStream& s) {
        // The headers of a vertex and an index buffer, by their type descriptions.
        Q5VertexBuffer vh;
        vh.mNumVerts = 2;
        vh.mVertSize = 12;
        vh.mType = 7;
        vh.mFlags.mFlags = 0;
        PerformMetaSerialize(&s, &vh);
        Q5IndexBuffer ih;
        ih.mFormat = Q5IndexBuffer::kFormatIndex16;
        ih.mNumIndicies = 3;
        PerformMetaSerialize(&s, &ih);
        PutRawFloats(s, {0.25f, 0.5f, 0.25f, 0.7f, 0.1f, 0.2f});    // weights: three a vertex
        const uint8_t indices[8] = {8, 1, 2, 3, 255, 5, 6, 7};       // blend index: first byte of 4
        s.serialize_bytes(const_cast<uint8_t*>(indices), 8);
        const uint8_t alpha[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        s.serialize_bytes(const_cast<uint8_t*>(alpha), 8);
    }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    Q5VertexBuffer header;
    ASSERT_TRUE(PerformMetaSerialize(&in, &header));
    EXPECT_EQ(header.mNumVerts, 2);
    EXPECT_EQ(header.mVertSize, 12);
    EXPECT_EQ(header.mType, 7);
    Q5IndexBuffer iheader;
    ASSERT_TRUE(PerformMetaSerialize(&in, &iheader));
    EXPECT_EQ(iheader.mNumIndicies, 3);
    EXPECT_EQ(iheader.mFormat, Q5IndexBuffer::kFormatIndex16);

    Q5VertexBuffer dst;
    ASSERT_TRUE(dst.CreateStream(2, 16, 0, eVBUsage_Memory));
    ASSERT_TRUE(header.SerializeWeightToBuffer(in, nullptr, &dst, 0, 16));
    Q5VertexBuffer idx, alpha;
    idx.mNumVerts = alpha.mNumVerts = 2;
    idx.mVertSize = alpha.mVertSize = 4;
    ASSERT_TRUE(idx.SerializeSingleIndexToBuffer(in, nullptr, &dst, 8, 16));
    ASSERT_TRUE(alpha.SerializeAlphaToBuffer(in, nullptr, &dst, 12, 16));
    EXPECT_EQ(in.GetBytesRemaining(), 0);
    ASSERT_TRUE(dst.Lock());
    EXPECT_EQ(At<float>(dst, 0, 0), 0.25f);
    EXPECT_EQ(At<float>(dst, 0, 4), 0.5f);
    EXPECT_EQ(At<float>(dst, 1, 0), 0.7f);
    EXPECT_EQ(At<float>(dst, 1, 4), 0.1f) << "the third weight is dropped";
    EXPECT_EQ(At<float>(dst, 0, 8), 2.0f);
    EXPECT_EQ(At<float>(dst, 1, 8), 63.75f);
    EXPECT_EQ(At<uint32_t>(dst, 1, 12), 0x08070605u);
}

TEST(BufferES1, DynamicBuffersKeepTheirStoreOnTheFixedFunctionPath) {
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = config.mHeight = 16;
    config.mbRefuseOpenGL2 = true;
    std::unique_ptr<EAGLView> view(EAGLView::initWithConfig(config));
    if (!view || view->GetDisplay()->IsOpenGL2()) GTEST_SKIP() << "no ES 1.1 context";
    gGL.Load(false);
    Q5VertexBuffer b;
    ASSERT_TRUE(b.CreateStream(4, 16, 0, eVBUsage_Dynamic));
    EXPECT_EQ(b.GetEstimatedVramUsage(), 64u);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(b.Lock()) << frame;
        std::memset(b.GetData(), frame, 64);
        ASSERT_TRUE(b.Unlock()) << frame;
    }
    gGL.Load(true);
}

TEST_F(BufferTest, RawDataThroughTheBuffersOwnStorageAndPackedWideIndices) {
    const float verts[6] = {1, 2, 3, 4, 5, 6};
    std::vector<uint16_t> idx = {7, 9, 8, 40000, 3};
    const PackedEncoder::Indices packed = PackedEncoder::EncodeIndices(idx);
    StreamFile file("raw.d3dmesh");
    ASSERT_TRUE(file.Write([&](MetaStream& s) {
        s.serialize_bytes(const_cast<float*>(verts), sizeof verts);
        uint16_t first = packed.first;
        uint32_t length = uint32_t(packed.packed.size());
        s.serialize_uint16(first);
        s.serialize_uint32(length);
        s.serialize_bytes(const_cast<uint8_t*>(packed.packed.data()), int(length));
    }));
    MetaStream in;
    ASSERT_TRUE(file.OpenRead(in));
    Q5VertexBuffer vb;
    vb.mNumVerts = 2;
    vb.mVertSize = 12;
    ASSERT_TRUE(vb.Serialize(in));
    ASSERT_NE(vb.GetGLBuffer(), 0u);
    // Packed indices of a file that says 32 bits are 16-bit values: kept as such.
    Q5IndexBuffer ib;
    ib.mFormat = Q5IndexBuffer::kFormatIndex32;
    ib.mNumIndicies = int(idx.size());
    ib.mFlags.mFlags = 1;
    void* out = nullptr;
    ASSERT_TRUE(ib.Serialize(in, &out));
    EXPECT_EQ(ib.GetIndexSize(), 2);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(static_cast<uint16_t*>(out), static_cast<uint16_t*>(out) + idx.size()), idx);
    ASSERT_TRUE(ib.Lock());
    EXPECT_EQ(ib.GetIndexValue(3), 40000u);
    ib.Unlock();
    EXPECT_EQ(in.GetBytesRemaining(), 0);
}

// Each lock of a dynamic buffer gets a fresh store before the mapping; a static
// buffer is given its store once, at creation.
TEST_F(BufferTest, DynamicLocksTakeAFreshStoreStaticOnesDoNot) {
    GLCallRecorder recorder;
    auto storeCalls = [&] {
        std::vector<std::string> out;
        for (const auto& c : recorder.GetCalls())
            if (c.mName == "glBufferData")
                out.push_back(c.mArgs[3] == GL_STREAM_DRAW ? "BufferData:stream"
                              : c.mArgs[3] == GL_STATIC_DRAW ? "BufferData:static" : "BufferData");
            else if (c.mName == "glMapBufferOES" || c.mName == "glUnmapBufferOES")
                out.push_back(c.mName.substr(2));
        recorder.Clear();
        return out;
    };
    Q5VertexBuffer dynamic, fixed;
    ASSERT_TRUE(dynamic.CreateStream(8, 16, 0, eVBUsage_Dynamic));
    ASSERT_TRUE(fixed.CreateStream(8, 16, 0, eVBUsage_Static));
    EXPECT_EQ(storeCalls(), (std::vector<std::string>{"BufferData:static"})) << "a dynamic buffer gets no store yet";
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(dynamic.Lock());
        ASSERT_TRUE(dynamic.Unlock());
        ASSERT_TRUE(fixed.Lock());
        ASSERT_TRUE(fixed.Unlock());
        EXPECT_EQ(storeCalls(), (std::vector<std::string>{"BufferData:stream", "MapBufferOES", "UnmapBufferOES",
                                                          "MapBufferOES", "UnmapBufferOES"}));
    }
}
