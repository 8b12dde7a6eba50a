#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/BinaryBuffer.h"
#include "Foundation/BitBuffer.h"
#include "Foundation/Octree_Triangles.h"

// Packs fields LSB first, the reference against which the readers are checked.
struct BitWriter {
    std::vector<uint8_t> bytes;
    int pos = 0;
    void Put(uint32_t v, int width) {
        for (int i = 0; i < width; ++i, ++pos) {
            if ((size_t)(pos / 8) >= bytes.size()) bytes.push_back(0);
            if ((v >> i) & 1u) bytes[pos / 8] |= (uint8_t)(1u << (pos % 8));
        }
    }
};

TEST(BitBuffer, FieldsSpanningWords) {
    // Little-endian words: bit k is bit k % 8 of byte k / 8.
    const uint8_t data[8] = {0x78, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x90};
    const struct { int pos, bits; uint32_t expect; } table[] = {
        {0, 32, 0x12345678u}, {32, 32, 0x90ABCDEFu}, {0, 0, 0u},     {4, 8, 0x67u},
        {28, 8, 0xF1u},       {16, 32, 0xCDEF1234u}, {31, 2, 0x2u},  {63, 1, 1u},
        {1, 31, 0x12345678u >> 1}, {60, 4, 0x9u},
    };
    BitBuffer reader;
    reader.SetBuffer((void*)data, sizeof data);
    for (const auto& row : table) {
        EXPECT_EQ(BitBufferReadOffset(data, row.pos, row.bits), row.expect) << row.pos << "+" << row.bits;
        reader.SetPosition(row.pos);
        EXPECT_EQ(reader.ReadBits(row.bits), row.expect) << row.pos << "+" << row.bits;
        EXPECT_EQ(reader.GetPosition(), row.pos + row.bits);
    }
}

TEST(BitBuffer, SequentialReadsMatchWriter) {
    BitWriter w;
    const struct { uint32_t v; int width; } fields[] = {
        {1, 1}, {5, 3}, {0x3FF, 10}, {0, 0}, {0xDEADBEEF, 32}, {0x1234, 13}, {0, 1}, {0x7FFFFFFF, 31}, {3, 2},
    };
    for (const auto& f : fields) w.Put(f.v, f.width);
    float pi = 3.25f;
    uint32_t piBits;
    std::memcpy(&piBits, &pi, 4);
    w.Put(piBits, 32);
    while (w.bytes.size() % 4) w.bytes.push_back(0);

    BitBuffer r;
    r.SetBuffer(w.bytes.data(), (unsigned)w.bytes.size());
    for (const auto& f : fields) {
        const uint32_t mask = f.width == 32 ? 0xFFFFFFFFu : ((1u << f.width) - 1);
        EXPECT_EQ(f.width == 1 ? (uint32_t)r.ReadBool() : r.ReadBits(f.width), f.v & mask);
    }
    EXPECT_EQ(r.ReadFloat(), 3.25f);

    const int widths[] = {1, 3, 10, 0, 32};
    uint32_t out[5];
    EXPECT_EQ(r.ReadBitBlocksOffset(0, out, widths, 5), 46);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 5u);
    EXPECT_EQ(out[2], 0x3FFu);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[4], 0xDEADBEEFu);
    EXPECT_EQ(r.GetPosition(), (int)w.pos);  // the block read does not move the reader
}

TEST(BitBuffer, OwnershipSizesAndBounds) {
    BitBuffer b;
    EXPECT_EQ(b.GetBufferSizeInBytes(), 0u);
    EXPECT_EQ(b.ReadBits(32), 0u);  // nothing to read: zeros, no crash

    b.SetSizeInBytes(6);
    EXPECT_TRUE(b.OwnsData());
    EXPECT_EQ(b.GetSizeInBits(), 48u);
    EXPECT_EQ(b.GetBufferSizeInBytes(), 6u);
    for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(b.GetData()[i], 0);
    b.GetData()[5] = 0xFF;
    // Bits past the end read as 0 instead of touching memory beyond the buffer.
    b.SetPosition(40);
    EXPECT_EQ(b.ReadBits(16), 0xFFu);
    b.SetPosition(1000);
    EXPECT_EQ(b.ReadBits(32), 0u);
    b.SetPosition(-8);
    EXPECT_EQ(b.ReadBits(16), 0u);

    BitBuffer copy(b);
    EXPECT_TRUE(copy.OwnsData());
    EXPECT_NE(copy.GetData(), b.GetData());
    EXPECT_EQ(copy.GetData()[5], 0xFF);

    uint8_t outside[4] = {0xAA, 0, 0, 0};
    b.SetBuffer(outside, 4);  // frees the owned bytes (checked by the sanitizer build)
    EXPECT_FALSE(b.OwnsData());
    EXPECT_EQ(b.GetPosition(), 0);
    EXPECT_EQ(b.ReadBits(8), 0xAAu);
    BitBuffer shared = b;
    EXPECT_EQ(shared.GetData(), outside);  // outside bytes are shared, not copied
}

TEST(BitBuffer, Decompress) {
    const struct { unsigned long code; int bits; float lo, hi, expect; } table[] = {
        {0, 8, -1, 1, -1},   {255, 8, -1, 1, 1},    {0x1FF, 8, -1, 1, 1},  // bits above the width are masked
        {128, 8, 0, 255, 128}, {1, 1, 10, 20, 20},  {5, 4, 20, 10, 10 + 10 * 5 / 15.0f},  // lo and hi swapped
        {7, 0, 3, 4, 3},     {0xFFFFFFFFul, 32, 0, 1, 1},
    };
    for (const auto& row : table)
        EXPECT_FLOAT_EQ(Decompress(row.code, row.bits, row.lo, row.hi), row.expect) << row.code << "/" << row.bits;
}

TEST(BinaryBuffer, CopiesOwnBytes) {
    BinaryBuffer a;
    EXPECT_EQ(a.GetDataSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    const char text[] = "void main() {}";
    a.SetData(sizeof text, text);
    EXPECT_EQ(a.GetDataSize(), (int)sizeof text);
    EXPECT_STREQ(a.GetData(), text);
    EXPECT_NE((const void*)a.GetData(), (const void*)text);

    BinaryBuffer b(a);
    EXPECT_NE(b.GetData(), a.GetData());
    EXPECT_EQ(b, a);
    b.GetData()[0] = 'V';
    EXPECT_NE(b, a);
    b = a;
    EXPECT_EQ(b, a);
    b = *&b;  // self-assignment keeps the bytes
    EXPECT_STREQ(b.GetData(), text);

    a.SetData(-5, text);
    EXPECT_EQ(a.GetDataSize(), 0);
    a.SetData(3, nullptr);
    EXPECT_EQ(a.GetDataSize(), 3);
    EXPECT_EQ(a.GetData()[2], 0);
}

TEST(Octree_Triangles, ConstructsEmpty) {
    Octree_Triangles tree;
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.mNumIndexBuffers, 0);
    tree.mNodes.emplace_back();
    EXPECT_EQ(tree.mNodes[0].mChildren[7], -1);
    EXPECT_EQ(tree.mNodes[0].mIndexBuffer, -1);
    tree.mIndexBuffers.push_back({0, 1, 2});
    tree.mNumIndexBuffers = 1;
    tree.Clear();
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.mNumIndexBuffers, 0);
}
