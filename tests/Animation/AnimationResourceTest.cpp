// The ".anm" resource: every layout version read from files made by the test
// writer, the engine's own writer read back, ownership, and damaged files.
#include <cstring>
#include <memory>
#include <vector>

#include "AnimationFixture.h"
#include "AnmWriter.h"
#include "Animation/AnimOrChore.h"
#include "Animation/AnimationMixer.h"
#include "Animation/Animation.h"
#include "Animation/KeyframedValue.h"
#include "Animation/PhonemeKey.h"
#include "Animation/SingleValue.h"
#include "ConsoleCapture.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/MetaStream.h"

namespace {

class AnimationFile : public ::testing::Test {
protected:
    void SetUp() override {
        Animation_RegisterTypes();
        AnimationValueTypes::RegisterAll();
    }
    // Reads the file into a, through the resource's Serialize operation.
    static bool Read(FileMemory& file, Animation& a, const char* name = "test.anm") {
        file.SetFilename(name);
        file.Seek(0, eSeek_Begin);
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
        return PerformMetaSerialize(&s, &a);
    }
    static float Eval(AnimationValueInterfaceBase* v, float t) {
        float out = 0, c[2] = {0, 0};
        v->ComputeValue(&out, c, t, 1.0f);
        return out;
    }
};

anm::Spec TwoValueSpec(int version) {
    anm::Spec spec;
    spec.version = version;
    spec.name = Symbol("walk");
    spec.length = 2.0f;
    spec.types.push_back({"SingleValue<float>", {anm::FloatBody(0.25f), anm::FloatBody(0.75f)}});
    spec.flags = {0x03000020u, 0x20u};
    spec.names = {Symbol("Alpha"), Symbol("Beta")};
    return spec;
}

TEST_F(AnimationFile, EveryVersionReadsValuesFlagsAndNames) {
    struct Case { int version; bool flags, names; };
    for (const Case& k : {Case{0, false, false}, Case{1, false, false}, Case{2, false, true}, Case{3, true, true},
                          Case{4, true, true}}) {
        FileMemory file;
        anm::Write(file, TwoValueSpec(k.version));
        Animation a;
        ASSERT_TRUE(Read(file, a)) << k.version;
        EXPECT_EQ(a.mVersion, k.version);
        EXPECT_EQ(a.mName, Symbol("walk"));
        EXPECT_EQ(a.mLength, 2.0f);
        ASSERT_EQ(a.GetNumValues(), 2);
        EXPECT_EQ(Eval(a.GetValue(0), 0), 0.25f);
        EXPECT_EQ(Eval(a.GetValue(1), 0), 0.75f);
        EXPECT_EQ(a.GetValue(0)->mFlags, k.flags ? 0x03000020u : 0u) << k.version;
        EXPECT_EQ(a.GetValue(1)->mName, k.names ? Symbol("Beta") : Symbol()) << k.version;
    }
}

TEST_F(AnimationFile, Version4MixesKeyframedAndSingleValuesOfBlockedTypes) {
    anm::Spec spec;
    spec.name = Symbol("mix");
    const Transform pose(Quaternion(0, 0.70710678f, 0, 0.70710678f), Vector3(1, 2, 3));
    spec.types.push_back({"KeyframedValue<float>",
                          {anm::KeyframedFloatBody(Symbol(), 0, {{0, 0, eTangentKnot}, {2, 4, eTangentKnot}})}});
    spec.types.push_back({"SingleValue<Transform>", {anm::SerializedBody(pose)}});
    spec.flags = {0x20u, 0x03000000u};
    spec.names = {Symbol("Alpha"), Symbol("head")};
    FileMemory file;
    anm::Write(file, spec);
    Animation a;
    ASSERT_TRUE(Read(file, a));
    ASSERT_EQ(a.GetNumValues(), 2);
    EXPECT_FLOAT_EQ(Eval(a.GetValue(0), 0.5f), 1.0f);   // reciprocals computed: 4 over 2 s
    Transform t;
    float c[2];
    a.GetValue(1)->ComputeValue(&t, c, 0.0f, 1.0f);
    EXPECT_EQ(t, pose);
    EXPECT_EQ(a.FindAnimatedValue(Symbol("head"), nullptr, 3, false), a.GetValue(1));
    EXPECT_EQ(a.FindAnimatedValue(Symbol("head"), nullptr, 4, false), nullptr);
    EXPECT_EQ(a.FindAnimatedValue(Symbol("Alpha"), MetaClassDescription_Typed<float>::GetMetaClassDescription(), 0,
                                  false),
              a.GetValue(0));
    EXPECT_EQ(a.FindAnimatedValue(Symbol("Alpha"), nullptr, 0, true), nullptr);
}

// Phoneme keys and animation-or-chore references load in every value family.
TEST_F(AnimationFile, PhonemeKeyAndReferenceValuesLoad) {
    ObjCacheMgr cache;   // references are named through the cache
    PhonemeKey aa;
    aa.mPhoneme = Symbol("AA");
    aa.mHoldTime = 0.5f;
    KeyframedValue<PhonemeKey> keys;
    for (float t : {0.0f, 1.0f}) {
        auto& s = keys.mSamples.Push_Back();
        s.mTime = t;
        s.mTangentMode = eTangentKnot;
        s.mValue = aa;
    }
    keys.mSamples[1].mValue.mPhoneme = Symbol("MM");
    AnimOrChore wave, bow;
    wave.SetFileName("wave.anm");
    bow.SetFileName("bow.chore");
    // Two keys 0 s and 2 s, both straight (code 1).
    const anm::Body compressedRefs = [&](MetaStream& s) {
        uint16_t n = 2;
        s.serialize_uint16(n);
        for (auto [ref, time] : {std::pair<AnimOrChore, float>{wave, 0.0f}, {bow, 2.0f}}) {
            PerformMetaSerialize(&s, &ref);
            s.serialize_float(time);
        }
        uint8_t modes = 0x05;
        s.serialize_bytes(&modes, 1);
    };
    anm::Spec spec;
    spec.types.push_back({"KeyframedValue<PhonemeKey>", {anm::SerializedBody(keys)}});
    spec.types.push_back({"SingleValue<PhonemeKey>", {anm::SerializedBody(aa)}});
    spec.types.push_back({"CompressedKeys<AnimOrChore>", {compressedRefs}});
    spec.types.push_back({"SingleValue<AnimOrChore>", {anm::SerializedBody(bow)}});
    spec.dataSize = 12;   // the compressed list's times and modes
    spec.flags = {0x20u, 0x20u, 0u, 0u};
    spec.names = {Symbol("Phoneme"), Symbol("Phoneme Override"), Symbol("refs"), Symbol("ref")};
    FileMemory file;
    anm::Write(file, spec);
    Animation a;
    ASSERT_TRUE(Read(file, a));
    ASSERT_EQ(a.GetNumValues(), 4);
    auto key = [&](int i, float t) {
        PhonemeKey out;
        float c[2] = {0, 0};
        a.GetValue(i)->ComputeValue(&out, c, t, 1.0f);
        return out;
    };
    auto ref = [&](int i, float t) {
        AnimOrChore out;
        float c[2] = {0, 0};
        a.GetValue(i)->ComputeValue(&out, c, t, 1.0f);
        return out.GetName();
    };
    EXPECT_EQ(key(0, 0.9f), aa);
    EXPECT_EQ(key(0, 1.0f).mPhoneme, Symbol("MM"));
    EXPECT_EQ(key(1, 3.0f), aa);
    EXPECT_EQ(ref(2, 0.99f), "wave.anm");
    EXPECT_EQ(ref(2, 1.0f), "bow.chore");
    EXPECT_EQ(ref(3, 0.0f), "bow.chore");
    EXPECT_EQ(a.GetValue(0)->GetValueClassDescription(), MetaClassDescription_Typed<PhonemeKey>::GetMetaClassDescription());
    EXPECT_EQ(a.GetValue(2)->GetValueClassDescription(), MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription());
}

TEST_F(AnimationFile, EmptyNamesComeFromTheFileName) {
    struct Case { const char* file; const char* expect; };
    for (const Case& k : {Case{"x/y/run.anm", "run.anm"}, Case{"a\\b/walk.anm", "b/walk.anm"}}) {
        anm::Spec spec = TwoValueSpec(4);
        spec.name = Symbol();
        FileMemory file;
        anm::Write(file, spec);
        Animation a;
        ASSERT_TRUE(Read(file, a, k.file));
        EXPECT_EQ(a.mName, Symbol(k.expect)) << k.file;
    }
}

TEST_F(AnimationFile, WhatTheEngineWritesReadsBackValueForValue) {
    Animation a;
    a.mName = Symbol("saved");
    a.mLength = 3.0f;
    auto* k = new KeyframedValue<float>();
    k->mSamples.Push_Back();
    k->mSamples.Push_Back();
    k->mSamples[1].mTime = 2.0f;
    k->mSamples[1].mValue = 4.0f;
    k->mSamples[0].mTangentMode = k->mSamples[1].mTangentMode = eTangentKnot;
    k->mName = Symbol("Alpha");
    k->mFlags = 0x20;
    auto* v3 = new SingleVector3Value();
    v3->mValue = Vector3(0.1f, -7.0f, 3.5f);
    v3->mName = Symbol("absoluteNode");
    v3->mFlags = 0x04000000;
    auto* f = new SingleValue<float>(0.5f);
    f->mName = Symbol("Beta");
    a.AddAnimatedValue(k);
    a.AddAnimatedValue(v3);
    a.AddAnimatedValue(f);
    FileMemory file;
    {
        MetaStream s;
        ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
        ASSERT_TRUE(PerformMetaSerialize(&s, &a));
        ASSERT_TRUE(s.Close());
    }
    Animation b;
    ASSERT_TRUE(Read(file, b));
    ASSERT_EQ(b.GetNumValues(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.GetValue(i)->mName, a.GetValue(i)->mName);
        EXPECT_EQ(b.GetValue(i)->mFlags, a.GetValue(i)->mFlags);
        EXPECT_EQ(b.GetValue(i)->GetMetaClassDescription(), a.GetValue(i)->GetMetaClassDescription());
    }
    EXPECT_FLOAT_EQ(Eval(b.GetValue(0), 0.5f), 1.0f);
    Vector3 v;
    float c;
    b.GetValue(1)->ComputeValue(&v, &c, 0, 1);
    EXPECT_EQ(v, v3->mValue);
    EXPECT_EQ(Eval(b.GetValue(2), 0), 0.5f);
}

// Ownership and a mixer's pending work are the engine's: a stored flags word,
// or a flags word inside a value's body, sets only the other bits.
TEST_F(AnimationFile, StoredFlagsNeverSetTheEnginesOwnBits) {
    constexpr uint32_t kEngine = AnimationValueInterfaceBase::eOwnedByMixerEntry | AnimationValueInterfaceBase::eResort |
                                 AnimationValueInterfaceBase::eNotOwnedByAnimation;
    struct Case { int version; uint32_t stored, body, want; };
    const Case cases[] = {
        {3, 0x0300FF20u, 0u, 0x03003F20u},
        {4, 0xFFFFFFFFu, 0u, ~kEngine},
        {4, kEngine | 0x10001u, 0u, 0x10001u},
        {2, 0u, 0x0302C021u, 0x03000021u},   // no stored word: the body's own flags
        {4, 0x20u, kEngine, 0x20u},          // the stored word replaces the body's
    };
    for (const Case& k : cases) {
        anm::Spec spec;
        spec.version = k.version;
        spec.types.push_back({"KeyframedValue<float>", {anm::KeyframedFloatBody(Symbol("k"), k.body, {{0, 1, eTangentKnot}})}});
        spec.types.push_back({"SingleValue<float>", {anm::FloatBody(2.0f)}});
        spec.flags = {k.stored, k.stored};
        spec.names = {Symbol("a"), Symbol("b")};
        FileMemory file;
        anm::Write(file, spec);
        Animation a;
        ASSERT_TRUE(Read(file, a)) << k.version;
        ASSERT_EQ(a.GetNumValues(), 2);
        EXPECT_EQ(a.GetValue(0)->mFlags, k.want) << std::hex << k.stored << " v" << k.version;
        if (k.version >= 3) {
            EXPECT_EQ(a.GetValue(1)->mFlags, k.want) << std::hex << k.stored;
        }
    }
}

// A value of the value block that a file marks "owned by the mixer entry"
// stays the animation's: the entry lets it go without destroying it.
TEST_F(AnimationFile, AMixerEntryNeverDestroysAValueOfTheFile) {
    anm::Spec spec = TwoValueSpec(4);
    spec.flags = {AnimationValueInterfaceBase::eOwnedByMixerEntry, AnimationValueInterfaceBase::eNotOwnedByAnimation};
    FileMemory file;
    anm::Write(file, spec);
    auto a = std::make_unique<Animation>();
    ASSERT_TRUE(Read(file, *a));
    {
        Ptr<PlaybackController> c = new PlaybackController();
        c->SetLength(1.0f);
        c->Play();
        AnimationMixer<float, 0> mixer;
        for (int i = 0; i < a->GetNumValues(); ++i)
            mixer.AddValue(c, a->GetValue(i), 1.0f, nullptr, -3.4028235e38f, 3.4028235e38f);
        float v = 0, w = 0;
        mixer.ComputeValue(&v, &w, 0.0f, 1.0f);
        EXPECT_GT(w, 0.0f);
        mixer.RemoveValue(c);
        c->Stop();
    }
    a.reset();   // destroys both values once, in place
    PlaybackController::GarbageCollect();
}

TEST_F(AnimationFile, CopyingTransfersTheValues) {
    FileMemory file;
    anm::Write(file, TwoValueSpec(4));
    Animation a;
    ASSERT_TRUE(Read(file, a));
    Animation b;
    b = a;
    EXPECT_EQ(a.GetNumValues(), 0);
    EXPECT_EQ(a.mName, Symbol("walk"));
    EXPECT_EQ(a.mLength, 2.0f);
    ASSERT_EQ(b.GetNumValues(), 2);
    Ptr<AnimationValueInterfaceBase> first = b.GetValue(0);
    b.RemoveAnimatedValue(first);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(b.GetNumValues(), 1);
    EXPECT_EQ(Eval(b.GetValue(0), 0), 0.75f);
}

// Damaged files fail the read with one message naming the file.
TEST_F(AnimationFile, DamagedValueSectionsAreRefused) {
    struct Case { const char* what; std::function<void(anm::Spec&)> spoil; };
    const Case cases[] = {
        {"more values than bodies", [](anm::Spec& s) { s.numValues = 5; }},
        {"fewer values than bodies", [](anm::Spec& s) { s.numValues = 1; }},
        {"a class that is no value", [](anm::Spec& s) { s.types[0].className = "Animation"; }},
        {"an abstract value class", [](anm::Spec& s) { s.types[0].className = "AnimationValueInterfaceBase"; }},
        {"an unknown class", [](anm::Spec& s) { s.types[0].className = "NoSuchValue<float>"; }},
        {"a data block beyond the file", [](anm::Spec& s) { s.dataSize = 0x7FFFFFF0; }},
        {"a negative value count", [](anm::Spec& s) { s.numValues = -1 - 1; }},
        {"flags and names missing", [](anm::Spec& s) { s.cutAfterBodies = true; }},
    };
    for (int version : {1, 4}) {
        for (const Case& k : cases) {
            anm::Spec spec = TwoValueSpec(version);
            k.spoil(spec);
            const std::string what = k.what;
            if (version < 4 && (what == "flags and names missing" || what == "a data block beyond the file")) continue;
            FileMemory file;
            anm::Write(file, spec);
            ConsoleCapture console;
            Animation a;
            EXPECT_FALSE(Read(file, a, "bad.anm")) << k.what << " v" << version;
            EXPECT_EQ(a.GetNumValues(), 0);
            int naming = 0;
            for (const std::string& line : console.lines)
                if (line.find("Animation::Serialize: \"bad.anm\"") == 0) ++naming;
            EXPECT_EQ(naming, 1) << k.what << " v" << version;
        }
    }
}

// Every prefix of a good file is refused or read whole, never read past.
TEST_F(AnimationFile, TruncatedFilesAreRefused) {
    anm::Spec spec;
    spec.types.push_back({"KeyframedValue<float>",
                          {anm::KeyframedFloatBody(Symbol("k"), 0, {{0, 0, eTangentKnot}, {2, 4, eTangentSmooth}})}});
    spec.types.push_back({"SingleValue<float>", {anm::FloatBody(1.0f)}});
    spec.flags = {0, 0};
    spec.names = {Symbol("a"), Symbol("b")};
    FileMemory good;
    anm::Write(good, spec);
    std::vector<char> bytes(good.FileSize());
    good.Read(bytes.data(), (int)bytes.size());
    ConsoleCapture console;
    for (size_t n = 0; n < bytes.size(); ++n) {
        FileMemory cut;
        cut.Write(bytes.data(), (int)n);
        Animation a;
        EXPECT_FALSE(Read(cut, a)) << n;
        EXPECT_EQ(a.GetNumValues(), 0);
    }
}

}  // namespace

namespace {
// The resource's own operations, and the object-state walk over its values.
TEST_F(AnimationFile, TheDescriptionCarriesItsOperations) {
    MetaClassDescription* desc = MetaClassDescription_Typed<Animation>::GetMetaClassDescription();
    for (int id : {eMetaOpAddToCache, eMetaOpGetLength, eMetaOpObjectState, eMetaOpSetObjectName, eMetaOpSerialize})
        EXPECT_NE(desc->GetOperationSpecialization(id), nullptr) << "operation " << id;
    FileMemory file;
    anm::Write(file, TwoValueSpec(4));
    Animation a;
    ASSERT_TRUE(Read(file, a));
    EXPECT_EQ(PerformMetaOperation(&a, desc, nullptr, eMetaOpObjectState, &Meta::MetaOperation_ObjectState, nullptr),
              eMetaOp_Succeed);
}
}  // namespace
