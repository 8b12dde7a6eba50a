// Animated resource handles and vertex samples: their segment rules in
// keyframed and packed-key values, their mixers from the type system, and
// ".anm" files holding them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimationFixture.h"
#include "AnmWriter.h"
#include "KeyframedRoundTrip.h"
#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/AnimationValueSerializeContext.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/PhonemeTable.h"
#include "Animation/Q5VertexBufferSample.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"
#include "Render/D3DMesh.h"
#include "Render/Q5Texture.h"

namespace {

using PC = PlaybackController;
using V = std::vector<Vector3>;

template <class S>
S Sample(const V& verts) {
    S s;
    auto& d = s._GetData();
    d.SetNumVerts((int)verts.size());
    for (size_t i = 0; i < verts.size(); ++i) *d.GetData((int)i) = verts[i];
    return s;
}

template <class S>
V Verts(const S& s) {
    V out;
    if (const auto* d = s.GetSharedData())
        for (int i = 0; i < d->GetNumVerts(); ++i) out.push_back(*d->GetData(i));
    return out;
}

void ExpectNear(const V& got, const V& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-5f) << what << " vertex " << i;
}

template <class T>
KeyframedValue<T> Keys(const std::vector<std::tuple<float, T, int>>& samples) {
    KeyframedValue<T> v;
    for (const auto& [time, value, mode] : samples) {
        auto& s = v.mSamples.Push_Back();
        s.mTime = time;
        s.mValue = value;
        s.mTangentMode = mode;
    }
    v.ComputeRecipTimes();
    return v;
}

template <class T>
T At(AnimationValueInterfaceBase& v, float time, float* contribution = nullptr) {
    T out = AnimZeroValue<T>();
    float c[2] = {-1, -1};
    v.ComputeValue(&out, c, time, 1.0f);
    if (contribution) *contribution = c[0];
    return out;
}

class ResourceValues : public MixerFeedTest {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
    }
    static std::unique_ptr<AnimationMixerBase> MixerOf(MetaClassDescription* type, int op) {
        AnimationMixerBase* m = nullptr;
        PerformMetaOperation(nullptr, type, nullptr, op, nullptr, &m);
        return std::unique_ptr<AnimationMixerBase>(m);
    }
    ObjCacheMgr cache;   // handles are named through the cache
};

// A handle never blends: a straight segment gives the second key from the
// first key's time on, a curved one gives its P3, which the second key's mode
// picks (the key after it when smooth, the first key when flat).
TEST_F(ResourceValues, HandleSegmentsGiveTheirFourthControlPoint) {
    const Handle<D3DMesh> a(String("a.d3dmesh")), b(String("b.d3dmesh")), c(String("c.d3dmesh"));
    struct Case { int m0, m1; float at; const char* expect; };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.0f, "b.d3dmesh"},
        {eTangentKnot, eTangentKnot, 0.2f, "b.d3dmesh"},
        {eTangentStepped, eTangentKnot, 0.9f, "a.d3dmesh"},
        {eTangentSmooth, eTangentSmooth, 0.1f, "c.d3dmesh"},   // the key after the segment
        {eTangentSmooth, eTangentFlat, 0.5f, "a.d3dmesh"},
        {eTangentFlat, eTangentKnot, 0.5f, "b.d3dmesh"},
        {eTangentFlat, eTangentStepped, 0.5f, "b.d3dmesh"},
        {eTangentKnot, eTangentKnot, -1.0f, "a.d3dmesh"},
        {eTangentKnot, eTangentKnot, 2.0f, "c.d3dmesh"},
    };
    for (const Case& k : cases) {
        KeyframedValue<Handle<D3DMesh>> v =
            Keys<Handle<D3DMesh>>({{0, a, k.m0}, {1, b, k.m1}, {2, c, eTangentKnot}});
        float weight = 0;
        EXPECT_EQ(At<Handle<D3DMesh>>(v, k.at, &weight).GetObjectName(), k.expect)
            << k.m0 << " " << k.m1 << " at " << k.at;
        EXPECT_EQ(weight, 1.0f);
    }
    KeyframedValue<Handle<Q5Texture>> none;
    float weight = 1;
    EXPECT_TRUE(At<Handle<Q5Texture>>(none, 0.5f, &weight).IsEmpty());
    EXPECT_EQ(weight, 0.0f);
}

// Vertex samples blend straight between knots; a curved segment is its P0
// made private (normals renormalised), and the stored samples never change.
TEST_F(ResourceValues, VertexSampleSegmentsBlendOrTakeTheirFirstControlPoint) {
    const V first = {{0, 0, 0}, {2, 2, 2}}, second = {{4, 4, 4}, {6, 6, 6}}, before = {{1, 0, 0}, {0, 1, 0}};
    struct Case { int m0, m1; float at; V expect; };
    const Case cases[] = {
        {eTangentKnot, eTangentKnot, 0.5f, {{2, 2, 2}, {4, 4, 4}}},
        {eTangentKnot, eTangentKnot, 0.25f, {{1, 1, 1}, {3, 3, 3}}},
        {eTangentStepped, eTangentKnot, 0.9f, first},
        {eTangentFlat, eTangentKnot, 0.5f, second},
        {eTangentSmooth, eTangentKnot, 0.5f, before},           // the sample before the segment
        {eTangentKnot, eTangentSmooth, 0.5f, {{-4, -4, -4}, {-2, -2, -2}}},   // second drawn through first by 2
        {eTangentUnknown, eTangentFlat, 0.75f, {{-4, -4, -4}, {-2, -2, -2}}},
    };
    const Q5PositionSample s0 = Sample<Q5PositionSample>(before), s1 = Sample<Q5PositionSample>(first),
                           s2 = Sample<Q5PositionSample>(second);
    for (const Case& k : cases) {
        const std::string what = std::to_string(k.m0) + " " + std::to_string(k.m1) + " at " + std::to_string(k.at);
        KeyframedValue<Q5PositionSample> v =
            Keys<Q5PositionSample>({{-1, s0, eTangentKnot}, {0, s1, k.m0}, {1, s2, k.m1}});
        const Q5PositionSample out = At<Q5PositionSample>(v, k.at);
        ExpectNear(Verts(out), k.expect, what);
        if (k.m0 == eTangentStepped) {
            EXPECT_EQ(out.GetSharedData(), s1.GetSharedData());   // the stored sample itself
        } else {
            for (const Q5PositionSample* stored : {&s0, &s1, &s2})
                EXPECT_NE(out.GetSharedData(), stored->GetSharedData()) << what;
        }
    }
    ExpectNear(Verts(s0), before, "stored");
    ExpectNear(Verts(s1), first, "stored");
    ExpectNear(Verts(s2), second, "stored");

    const Q5NormalSample n0 = Sample<Q5NormalSample>({{0, 3, 4}}), n1 = Sample<Q5NormalSample>({{0, 0, 2}});
    KeyframedValue<Q5NormalSample> normals = Keys<Q5NormalSample>({{0, n0, eTangentSmooth}, {1, n1, eTangentKnot}});
    ExpectNear(Verts(At<Q5NormalSample>(normals, 0.5f)), {{0, 0.6f, 0.8f}}, "normal curve");
    ExpectNear(Verts(n0), {{0, 3, 4}}, "stored normal");
    KeyframedValue<Q5NormalSample> none;
    float weight = 1;
    EXPECT_FALSE(At<Q5NormalSample>(none, 0.5f, &weight).HasData());
    EXPECT_EQ(weight, 0.0f);
}

// Mixers made through each type: a handle mixer takes a higher group of any
// weight, a sample mixer blends groups by weight; additive samples add on top.
TEST_F(ResourceValues, MixersOfEveryHandleAndSampleTypeComeFromTheTypeSystem) {
    auto handles = [&](auto tag, const char* lowName, const char* highName) {
        using H = decltype(tag);
        MetaClassDescription* type = MetaClassDescription_Typed<H>::GetMetaClassDescription();
        for (int op : {eMetaOpCreateAnimMixer, eMetaOpCreateAnimAdditiveMixer}) {
            std::unique_ptr<AnimationMixerBase> m = MixerOf(type, op);
            ASSERT_NE(m, nullptr) << lowName << " op " << op;
            EXPECT_EQ(m->GetValueClassDescription(), type);
            SingleValue<H> low{H(String(lowName))}, high{H(String(highName))};
            Feed(*m, &low, 0, 1.0f);
            Feed(*m, &high, 5, 0.01f);
            EXPECT_EQ(At<H>(*m, 0).GetObjectName(), highName) << op;
            m->RemoveAllValues();
        }
    };
    handles(Handle<D3DMesh>(), "body.d3dmesh", "head.d3dmesh");
    handles(Handle<PhonemeTable>(), "english.ptable", "german.ptable");
    handles(Handle<Q5Texture>(), "skin.d3dtx", "blush.d3dtx");

    auto samples = [&](auto tag, const V& additiveResult) {
        using S = decltype(tag);
        MetaClassDescription* type = MetaClassDescription_Typed<S>::GetMetaClassDescription();
        SingleValue<S> low(Sample<S>({{0, 0, 2}})), high(Sample<S>({{2, 0, 0}}));
        std::unique_ptr<AnimationMixerBase> plain = MixerOf(type, eMetaOpCreateAnimMixer);
        ASSERT_NE(plain, nullptr);
        Feed(*plain, &low, 0, 1.0f);
        Feed(*plain, &high, 5, 0.5f);
        float weight = 0;
        ExpectNear(Verts(At<S>(*plain, 0, &weight)), {{1, 0, 1}}, "groups");
        EXPECT_EQ(weight, 1.0f);
        plain->RemoveAllValues();

        SingleValue<S> offset(Sample<S>({{2, 0, 0}}));   // outlives the mixer's child, which holds it
        offset.mFlags = AnimationValueInterfaceBase::eAdditive;
        std::unique_ptr<AnimationMixerBase> additive = MixerOf(type, eMetaOpCreateAnimAdditiveMixer);
        ASSERT_NE(additive, nullptr);
        Feed(*additive, &low, 0, 1.0f);
        Feed(*additive, &offset, 0, 0.5f);
        ExpectNear(Verts(At<S>(*additive, 0)), additiveResult, "additive");
        additive.reset();
        ExpectNear(Verts(low.mValue), {{0, 0, 2}}, "stored");
    };
    samples(Q5PositionSample(), {{1, 0, 2}});
    samples(Q5NormalSample(), {{0.4472136f, 0, 0.8944272f}});
}


TEST_F(ResourceValues, HandleAndSampleKeysReadBackThroughBothReaders) {
    KeyframedValue<Handle<Q5Texture>> tex = Keys<Handle<Q5Texture>>(
        {{0, Handle<Q5Texture>(String("a.d3dtx")), eTangentKnot}, {2, Handle<Q5Texture>(), eTangentStepped}});
    KeyframedValue<Q5NormalSample> normals = Keys<Q5NormalSample>(
        {{0, Sample<Q5NormalSample>({{1, 0, 0}, {0, 1, 0}}), eTangentKnot},
         {1, Sample<Q5NormalSample>({{0, 0, 1}, {0, 1, 0}}), eTangentKnot}});
    for (bool generic : {false, true}) {
        KeyframedValue<Handle<Q5Texture>> texOut;
        ASSERT_TRUE(RoundTrip(tex, texOut, generic)) << generic;
        ASSERT_EQ(texOut.mSamples.GetSize(), 2);
        EXPECT_EQ(texOut.mSamples[0].mValue.GetObjectName(), "a.d3dtx");
        EXPECT_TRUE(texOut.mSamples[1].mValue.IsEmpty());
        EXPECT_TRUE(At<Handle<Q5Texture>>(texOut, 0.0f).IsEmpty());   // the second key at once
        KeyframedValue<Q5NormalSample> normalsOut;
        ASSERT_TRUE(RoundTrip(normals, normalsOut, generic)) << generic;
        ASSERT_EQ(normalsOut.mSamples.GetSize(), 2);
        ExpectNear(Verts(At<Q5NormalSample>(normalsOut, 0.5f)), {{0.5f, 0, 0.5f}, {0, 1, 0}}, "read normals");
    }
}

// Two packed keys of any class type: value, time, value, time, then the modes.
template <class T>
anm::Body PackedKeys(T a, T b, uint8_t modes) {
    return [=](MetaStream& s) {
        uint16_t n = 2;
        s.serialize_uint16(n);
        for (auto [key, time] : {std::pair<T, float>{a, 0.0f}, {b, 1.0f}}) {
            PerformMetaSerialize(&s, &key);
            s.serialize_float(time);
        }
        uint8_t m = modes;
        s.serialize_bytes(&m, 1);
    };
}

TEST_F(ResourceValues, AnimationFilesHoldEveryFamilyOfTheseTypes) {
    KeyframedValue<Handle<D3DMesh>> meshes = Keys<Handle<D3DMesh>>(
        {{0, Handle<D3DMesh>(String("body.d3dmesh")), eTangentKnot}, {1, Handle<D3DMesh>(String("coat.d3dmesh")), eTangentKnot}});
    KeyframedValue<Q5PositionSample> face = Keys<Q5PositionSample>(
        {{0, Sample<Q5PositionSample>({{0, 0, 0}}), eTangentKnot}, {2, Sample<Q5PositionSample>({{0, 4, 0}}), eTangentKnot}});
    anm::Spec spec;
    spec.types.push_back({"KeyframedValue<Handle<D3DMesh>>", {anm::SerializedBody(meshes)}});
    spec.types.push_back({"SingleValue<Handle<Q5Texture>>", {anm::SerializedBody(Handle<Q5Texture>(String("skin.d3dtx")))}});
    spec.types.push_back({"CompressedKeys<Handle<PhonemeTable>>",
                          {PackedKeys(Handle<PhonemeTable>(String("english.ptable")),
                                      Handle<PhonemeTable>(String("german.ptable")), 0x00)}});   // stepped
    spec.types.push_back({"KeyframedValue<Q5VertexBufferSample<Q5PositionSampleData,Q5HeapAllocator>>",
                          {anm::SerializedBody(face)}});
    // Smooth keys: the curve is the first key, renormalised.
    spec.types.push_back({"CompressedKeys<Q5VertexBufferSample<Q5NormalSampleData,Q5HeapAllocator>>",
                          {PackedKeys(Sample<Q5NormalSample>({{0, 3, 4}}), Sample<Q5NormalSample>({{0, 0, 1}}), 0x0A)}});
    spec.types.push_back({"SingleValue<Q5VertexBufferSample<Q5NormalSampleData,Q5HeapAllocator>>",
                          {anm::SerializedBody(Sample<Q5NormalSample>({{1, 0, 0}, {0, 0, 1}}))}});
    spec.dataSize = 24;   // each packed list: two times and the modes
    spec.flags = {0x40000000u, 0x10000000u, 0x20u, 0x40000000u, 0x41000000u, 0x41000000u};
    spec.names = {Symbol("body"), Symbol("skin"), Symbol("Phoneme Table"), Symbol("smile"), Symbol("smile"),
                  Symbol("frown")};
    FileMemory file;
    anm::Write(file, spec);
    file.SetFilename("faces.anm");
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    Animation a;
    ASSERT_TRUE(PerformMetaSerialize(&s, &a));
    ASSERT_EQ(a.GetNumValues(), 6);
    EXPECT_EQ(At<Handle<D3DMesh>>(*a.GetValue(0), 0.0f).GetObjectName(), "coat.d3dmesh");
    EXPECT_EQ(At<Handle<Q5Texture>>(*a.GetValue(1), 7.0f).GetObjectName(), "skin.d3dtx");
    EXPECT_EQ(At<Handle<PhonemeTable>>(*a.GetValue(2), 0.99f).GetObjectName(), "english.ptable");
    EXPECT_EQ(At<Handle<PhonemeTable>>(*a.GetValue(2), 1.0f).GetObjectName(), "german.ptable");
    ExpectNear(Verts(At<Q5PositionSample>(*a.GetValue(3), 0.5f)), {{0, 1, 0}}, "keyframed positions");
    ExpectNear(Verts(At<Q5NormalSample>(*a.GetValue(4), 0.5f)), {{0, 0.6f, 0.8f}}, "packed normals");
    ExpectNear(Verts(At<Q5NormalSample>(*a.GetValue(5), 0.0f)), {{1, 0, 0}, {0, 0, 1}}, "single normals");
    EXPECT_EQ(a.GetValue(3)->GetValueClassDescription(),
              MetaClassDescription_Typed<Q5PositionSample>::GetMetaClassDescription());
    EXPECT_EQ(a.FindAnimatedValue(Symbol("smile"), MetaClassDescription_Typed<Q5NormalSample>::GetMetaClassDescription(),
                                  0x41, false),
              a.GetValue(4));
}

}  // namespace
