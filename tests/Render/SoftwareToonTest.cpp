// Software toon: when the cache asks for a new stream, the clamped outline in
// quantised units, the outline extrusion and the lighting byte for one and
// for several lights.
#include <gtest/gtest.h>

#include <cstring>

#include "Render/RenderObject_MeshSkinning.h"

namespace {

using K = RenderObject_MeshSkinning;

struct ToonSource {
    int16_t p[3];
    signed char n[3];
    signed char spare;
    signed char o[3];
    signed char spare2[3];
};
static_assert(sizeof(ToonSource) == 16);

struct ToonLit {
    int16_t o[3];
    signed char light;
    signed char zero;
};
static_assert(sizeof(ToonLit) == 8);

}  // namespace

TEST(SoftwareToon, TheCacheRecomputesOnlyPastTenPercent) {
    struct Case { float cached, pad; bool changed; };
    const Case cases[] = {{1.0f, 1.0f, false}, {1.0f, 1.05f, false}, {1.0f, 1.2f, true}, {1.0f, 0.8f, true},
                          {0.0f, 0.5f, true},  {0.0f, 0.0f, false},  {0.5f, 0.5f + 5e-7f, false}};
    for (const Case& c : cases) EXPECT_EQ(K::ToonOutlineChanged(c.cached, c.pad), c.changed) << c.cached << " " << c.pad;
    EXPECT_FALSE(K::ToonLightMoved(Vector3(1, 2, 3), Vector3(1, 2, 3.00005f)));
    EXPECT_TRUE(K::ToonLightMoved(Vector3(1, 2, 3), Vector3(1, 2, 3.001f)));
}

TEST(SoftwareToon, OutlineUnitsAreTruncatedAndHeldAt2047) {
    EXPECT_EQ(K::ToonOutlineUnits(0.01f, 15360.0f), 153);
    EXPECT_EQ(K::ToonOutlineUnits(1.0f, 15360.0f), 2047);
    EXPECT_EQ(K::ToonOutlineUnits(-1.0f, 15360.0f), -2047);
    EXPECT_EQ(K::ToonOutlineUnits(0.0f, 15360.0f), 0);
}

TEST(SoftwareToon, OutlineExtrusionAndLightingByte) {
    // Two vertices at the quantised origin (offset 0, scale 100): normals +x and -x.
    const SkinningQuantization q{0.0f, 100.0f, 0.0f};
    ToonSource src[2] = {{{1000, -2000, 30}, {127, 0, 0}, 0, {127, 0, -64}, {}},
                         {{0, 0, 0}, {-127, 0, 0}, 0, {-127, 64, 0}, {}}};
    ToonLit out[2];
    const Vector3 right(1000.0f, 0.0f, 0.0f);   // far along +x: along +x for both vertices
    K::DoToonVertices(out, 8, src, 16, 2, 256, q, &right, nullptr, nullptr);
    EXPECT_EQ(out[0].o[0], 1000 - 254);   // (256 x 127) >> 7
    EXPECT_EQ(out[0].o[1], -2000);
    EXPECT_EQ(out[0].o[2], 30 + 128);
    EXPECT_EQ(out[1].o[0], 254);
    EXPECT_EQ(out[1].o[1], -128);
    // Facing the light: (1 - 0.5) x 255 truncated; facing away: -0.5 x 255.
    EXPECT_EQ(out[0].light, 127);
    EXPECT_EQ(out[0].zero, 0);
    EXPECT_EQ(out[1].light, -127);

    // A byte normal a little longer than 1 sums above 1 with one light: held at 127, not wrapped.
    ToonSource longer = {{0, 0, 0}, {90, 90, 0}, 0, {0, 0, 0}, {}};
    const Vector3 diagonal(50.0f, 50.0f, 0.0f);
    K::DoToonVertices(out, 8, &longer, 16, 1, 0, q, &diagonal, nullptr, nullptr);
    EXPECT_EQ(out[0].light, 127);
    // Two lights each fully facing: capped at 1.
    const Vector3 up(0.0f, 1.0f, 0.0f);
    K::DoToonVertices(out, 8, &src[0], 16, 1, 0, q, &right, nullptr, &up);
    EXPECT_EQ(out[0].light, 127);
    EXPECT_EQ(K::ToonLightingByte(0.75f), 63);
    EXPECT_EQ(K::ToonLightingByte(2.0f), 127);
}

TEST(SoftwareToon, WithoutLightsOnlyOutlinePositionsAreWritten) {
    const SkinningQuantization q{0.0f, 100.0f, 0.0f};
    ToonSource src = {{10, 20, 30}, {127, 0, 0}, 0, {0, 0, 0}, {}};
    unsigned char out[8];
    std::memset(out, 0xEE, sizeof out);
    K::DoToonVertices(out, 6, &src, 16, 1, 100, q, nullptr, nullptr, nullptr);
    int16_t o[3];
    std::memcpy(o, out, 6);
    EXPECT_EQ(o[0], 10);
    EXPECT_EQ(o[2], 30);
    EXPECT_EQ(out[6], 0xEE);
    EXPECT_EQ(out[7], 0xEE);
}
