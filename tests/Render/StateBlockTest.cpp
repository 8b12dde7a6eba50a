// Render-state and sampler-state blocks: the packing, the defaults, merges with
// the named blocks, the blend-mode table and the state CRC.
#include <gtest/gtest.h>

#include <cstring>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

#include "Render/Q5ContentHash.h"
#include "Render/Q5RenderPasses.h"
#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"

class StateBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        Q5RenderStateBlock::Initialize();
        Q5SamplerStateBlock::Initialize();
    }
};

TEST_F(StateBlocks, FieldsPackFromBitZeroAndStartANewWordWhenTheyWouldCrossIt) {
    // field: word, first bit, width, default
    const struct { unsigned word, bit, width, def; } expected[16] = {
        {0, 0, 1, 1},  {0, 1, 5, 0},  {0, 6, 1, 1},  {0, 7, 1, 0},  {0, 8, 4, 4},   {0, 12, 2, 2},
        {0, 14, 1, 0}, {0, 15, 1, 0}, {0, 16, 4, 1}, {0, 20, 8, 0}, {0, 28, 1, 0},  {0, 29, 3, 1},
        {1, 0, 4, 2},  {1, 4, 4, 1},  {1, 8, 4, 15}, {2, 0, 32, 0}};
    for (unsigned f = 0; f < 16; ++f) {
        // Writing all ones into one field of the empty block shows where it lives.
        Q5RenderStateBlock b;
        b.SetStateMask(f);
        const uint64_t ones = (uint64_t(1) << expected[f].width) - 1;
        for (unsigned w = 0; w < 3; ++w)
            EXPECT_EQ(b.mData[w], w == expected[f].word ? uint32_t(ones << expected[f].bit) : 0u) << "field " << f;
        EXPECT_EQ(Q5RenderStateBlock::kDefault.InternalGetRenderState(f), expected[f].def) << "field " << f;
    }
    // The default block as words: depth test on, function 4, clockwise culling,
    // alpha function 1, blend add/one/zero, all colours written.
    EXPECT_EQ(Q5RenderStateBlock::kDefault.mData[0], 0x1u | 0x40u | (4u << 8) | (2u << 12) | (1u << 16) | (1u << 29));
    EXPECT_EQ(Q5RenderStateBlock::kDefault.mData[1], 2u | (1u << 4) | (15u << 8));
    EXPECT_EQ(Q5RenderStateBlock::kDefault.mData[2], 0u);
}

TEST_F(StateBlocks, NamedBlocksAndSetGetRoundTrip) {
    for (uint32_t w : Q5RenderStateBlock::kEmpty.mData) EXPECT_EQ(w, 0u);
    for (uint32_t w : Q5RenderStateBlock::kInvalid.mData) EXPECT_EQ(w, 0xFFFFFFFFu);
    Q5RenderStateBlock b = Q5RenderStateBlock::kDefault;
    b.InternalSetRenderState(15, 0x80402010u);
    b.InternalSetRenderState(11, 3);
    b.InternalSetRenderState(12, 14);
    EXPECT_EQ(b.InternalGetRenderState(15), 0x80402010u);
    EXPECT_EQ(b.InternalGetRenderState(11), 3u);
    EXPECT_EQ(b.InternalGetRenderState(12), 14u);
    EXPECT_EQ(b.InternalGetRenderState(13), 1u);   // the neighbours keep their values
    EXPECT_EQ(b.InternalGetRenderState(10), 0u);
}

TEST_F(StateBlocks, MergeTakesTheMaskedStatesFromTheOtherBlock) {
    Q5RenderStateBlock other;
    other.InternalSetRenderState(4, 8);
    other.InternalSetRenderState(14, 7);
    other.InternalSetRenderState(15, 0x11223344u);
    const Q5RenderStateBlock& def = Q5RenderStateBlock::kDefault;
    EXPECT_EQ(def.Merge(other, Q5RenderStateBlock::kEmpty), def);
    EXPECT_EQ(def.Merge(other, Q5RenderStateBlock::kInvalid), other);
    Q5RenderStateBlock mask;
    mask.SetStateMask(4);
    mask.SetStateMask(15);
    const Q5RenderStateBlock merged = def.Merge(other, mask);
    for (unsigned f = 0; f < 16; ++f) {
        const Q5RenderStateBlock& from = (f == 4 || f == 15) ? other : def;
        EXPECT_EQ(merged.InternalGetRenderState(f), from.InternalGetRenderState(f)) << "field " << f;
    }
}

TEST_F(StateBlocks, BlendModesWriteTheirRowsAndForcingAlphaPromotesThree) {
    // Start from a block whose blend fields hold values no mode writes, so a
    // dash ("unchanged") shows as that value.
    Q5RenderStateBlock start = Q5RenderStateBlock::kDefault;
    const unsigned kAlphaFunc = 8, kRef = 9, kOp = 11, kSrc = 12, kDst = 13;
    start.InternalSetRenderState(7, 1);
    start.InternalSetRenderState(kAlphaFunc, 7);
    start.InternalSetRenderState(kRef, 3);
    start.InternalSetRenderState(10, 1);
    start.InternalSetRenderState(kOp, 2);
    start.InternalSetRenderState(kSrc, 10);
    start.InternalSetRenderState(kDst, 8);
    // mode: alpha test, function, reference, blend, operation, source, destination
    const struct { unsigned at, af, ref, blend, op, src, dst; } rows[10] = {
        {0, 7, 3, 0, 2, 10, 8},     // normal: alpha test and blending off, the rest as it was
        {0, 7, 3, 1, 1, 5, 6},      // alpha
        {1, 5, 127, 1, 1, 5, 6},    // alpha + alpha test
        {1, 5, 127, 0, 2, 10, 8},   // alpha test
        {1, 2, 128, 0, 2, 10, 8},   // inverse alpha test
        {0, 7, 3, 1, 1, 2, 2},      // add
        {0, 7, 3, 1, 1, 9, 1},      // multiply
        {0, 7, 3, 1, 1, 1, 4},      // inverse multiply
        {0, 7, 3, 1, 1, 5, 2},      // alpha add
        {0, 7, 3, 1, 3, 5, 2},      // alpha subtract
    };
    const unsigned forced[10] = {1, 1, 2, 2, 4, 8, 6, 7, 8, 9};
    for (unsigned mode = 0; mode < 10; ++mode) {
        for (bool force : {false, true}) {
            Q5RenderStateBlock b = start;
            b.SetBlendMode(mode, force);
            const auto& r = rows[force ? forced[mode] : mode];
            const unsigned got[7] = {b.InternalGetRenderState(7), b.InternalGetRenderState(8),
                                     b.InternalGetRenderState(9), b.InternalGetRenderState(10),
                                     b.InternalGetRenderState(11), b.InternalGetRenderState(12),
                                     b.InternalGetRenderState(13)};
            const unsigned want[7] = {r.at, r.af, r.ref, r.blend, r.op, r.src, r.dst};
            for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << "mode " << mode << " force " << force << " #" << i;
            EXPECT_EQ(b.InternalGetRenderState(4), 4u);   // nothing outside the blend fields moves
        }
    }
    Q5RenderStateBlock b = start;
    b.SetBlendMode(10, true);
    EXPECT_EQ(b, start);
}

TEST_F(StateBlocks, StateCrcIsFnvOverTheWidths) {
    uint32_t crc = 0x811C9DC5u;
    Q5RenderStateBlock::CalculateStateCrc(crc);
    uint32_t want = 0x811C9DC5u;
    for (uint32_t w : {1u, 5u, 1u, 1u, 4u, 2u, 1u, 1u, 4u, 8u, 1u, 3u, 4u, 4u, 4u, 32u}) want = want * 0x01000193u ^ w;
    EXPECT_EQ(crc, want);
    uint32_t zero = 0;
    Q5RenderStateBlock::CalculateStateCrc(zero);
    EXPECT_NE(zero, crc);   // the start value enters
}

TEST_F(StateBlocks, SamplerFieldsAndDefault) {
    const struct { unsigned shift, width; } fields[4] = {{0, 4}, {4, 4}, {8, 1}, {9, 4}};
    for (unsigned f = 0; f < 4; ++f) {
        Q5SamplerStateBlock b;
        b.InternalSetSamplerState(f, (1u << fields[f].width) - 1);
        EXPECT_EQ(b.mData, ((1u << fields[f].width) - 1) << fields[f].shift) << "field " << f;
    }
    EXPECT_EQ(Q5SamplerStateBlock::kDefault.mData, 0x111u);   // repeat, repeat, filtered
    EXPECT_EQ(Q5SamplerStateBlock::kInvalid.mData, 0xFFFFFFFFu);
    EXPECT_EQ(Q5SamplerStateBlock::kEmpty.mData, 0u);
}

TEST(RenderPasses, SetsHoldTheirPassesOnceTheEffectsFillThem) {
    EXPECT_EQ(Q5RenderPasses::smColorPasses.mPasses, 0u);   // empty at start-up
    Q5RenderPasses::Initialize();
    const Q5RenderPasses& color = Q5RenderPasses::smColorPasses;
    for (int p = 0; p < 17; ++p) {
        EXPECT_EQ(color.TestPass(RenderPass(p)), p == 1 || p == 2 || p == 5 || p == 6 || p == 12) << p;
        EXPECT_TRUE(Q5RenderPasses::smAllPasses.TestPass(RenderPass(p)));
    }
    EXPECT_EQ(Q5RenderPasses::smAllPasses.mPasses, 0xFFFFFFFFu);
    EXPECT_EQ(Q5RenderPasses::smAfterEffectPasses.mPasses, (1u << 9) | (1u << 10));
    EXPECT_EQ(Q5RenderPasses::smGlowPasses.mPasses, 1u << 8);
    EXPECT_EQ(Q5RenderPasses::smShadowPasses.mPasses, 1u << 11);
    const Q5RenderPasses five(1u << 5);
    EXPECT_TRUE(five.TestPass(RenderPass(5)));
    EXPECT_FALSE(five.TestPass(RenderPass(4)));
    EXPECT_FALSE(five.TestPass(RenderPass(6)));
}

TEST(ContentHash, PointersFoldBothHalves) {
    EXPECT_EQ(Q5HashStep(kQ5HashStart, 7u), (0x811C9DC5u * 0x01000193u) ^ 7u);
    // Addresses equal in their low 32 bits hash apart.
    const auto* a = reinterpret_cast<const void*>(uintptr_t(0x0000000112345678ull));
    const auto* b = reinterpret_cast<const void*>(uintptr_t(0x0000000212345678ull));
    EXPECT_NE(Q5HashStepPointer(kQ5HashStart, a), Q5HashStepPointer(kQ5HashStart, b));
    EXPECT_EQ(Q5HashStepPointer(kQ5HashStart, a), Q5HashStep(Q5HashStep(kQ5HashStart, 0x12345678u), 1u));
    EXPECT_EQ(Q5HashStepFloat(kQ5HashStart, 1.0f), Q5HashStep(kQ5HashStart, 0x3F800000u));
}

TEST(StateBlockFiles, BlocksStreamAsTheirPackedWordsAndReadBack) {
    Q5RenderStateBlock::Initialize();
    Q5RenderStateBlock block = Q5RenderStateBlock::kDefault;
    block.InternalSetRenderState(15, 0xA1B2C3D4u);
    FileMemory file;
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(&s, &block));
    ASSERT_TRUE(s.Close());
    std::vector<char> got(file.FileSize());
    file.Seek(0, eSeek_Begin);
    file.Read(got.data(), int(got.size()));
    ASSERT_GE(got.size(), 12u);
    uint32_t words[3];
    std::memcpy(words, got.data() + got.size() - 12, 12);
    EXPECT_EQ(words[0], block.mData[0]);
    EXPECT_EQ(words[1], block.mData[1]);
    EXPECT_EQ(words[2], 0xA1B2C3D4u);
    Q5RenderStateBlock back;
    file.Seek(0, eSeek_Begin);
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(&s, &back));
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(back, block);
}
