// The keyframed float channel's stream layout, written by the generic walk,
// byte for byte. Local stand-ins carry the member lists of the animation types;
// the samples are a real DCArray.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Containers/DCArray.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace kf {

struct AnimationValueInterfaceBase {
    Symbol mName;
    int    mFlags = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, AnimationValueInterfaceBase, mName);
        META_MEMBER(d, AnimationValueInterfaceBase, mFlags);
    }
};

struct AnimatedValueInterfaceFloat : AnimationValueInterfaceBase {
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        MetaAddBaseClass<AnimatedValueInterfaceFloat, AnimationValueInterfaceBase>(d);
    }
};

struct KeyframedValueInterface {
    static void InternalGetMetaClassDescription(MetaClassDescription* d) { d->mFlags |= MetaFlag_NotSerialized; }
};

struct Sample {
    float mTime = 0;
    float mRecipTimeToNextSample = 1.0f;
    bool  mbInterpolateToNextKey = true;
    int   mTangentMode = 0;
    float mValue = 0;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, Sample, mTime);
        META_MEMBER(d, Sample, mbInterpolateToNextKey);
        META_MEMBER(d, Sample, mTangentMode)
            ->AddEnumValue("eTangentFlat", 4).AddEnumValue("eTangentSmooth", 3).AddEnumValue("eTangentKnot", 2)
            .AddEnumValue("eTangentStepped", 1).AddEnumValue("eTangentUnknown", 0);
        META_MEMBER(d, Sample, mValue);
        META_MEMBER_FLAGS(d, Sample, mRecipTimeToNextSample, 0x21);
    }
};

struct KeyframedValueFloat : KeyframedValueInterface, AnimatedValueInterfaceFloat {
    float       mMinVal = 0;
    float       mMaxVal = 0;
    DCArray<Sample> mSamples;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        d->AddMember("Baseclass_AnimatedValueInterface<T>",
                     MetaBaseClassOffset<KeyframedValueFloat, AnimatedValueInterfaceFloat>(), MetaMemberFlag_BaseClass,
                     &MetaClassDescription_Typed<AnimatedValueInterfaceFloat>::GetMetaClassDescription);
        META_BASECLASS(d, KeyframedValueFloat, KeyframedValueInterface);
        META_MEMBER(d, KeyframedValueFloat, mMinVal);
        META_MEMBER(d, KeyframedValueFloat, mMaxVal);
        META_MEMBER(d, KeyframedValueFloat, mSamples);
    }
};

struct Bytes {
    std::vector<char> b;
    template <class T>
    Bytes& Put(T v) {
        const char* p = reinterpret_cast<const char*>(&v);
        b.insert(b.end(), p, p + sizeof(T));
        return *this;
    }
};

}  // namespace kf

namespace {
class NoDebugFile : public FileMemory {
public:
    bool HasDebugStrings() const override { return false; }
};
}  // namespace

TEST(KeyframedValueLayout, FloatChannelMatchesTheFastReadersTable) {
    kf::KeyframedValueFloat value;
    value.mName = Symbol("channel");
    value.mFlags = 0x03000000;
    value.mMinVal = -1.0f;
    value.mMaxVal = 2.0f;
    value.mSamples.Push_Back({0.0f, 9.0f, true, 2, 0.5f});
    value.mSamples.Push_Back({1.5f, 9.0f, false, 4, 1.25f});

    NoDebugFile file;
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
    ASSERT_TRUE(PerformMetaSerialize(&s, &value));
    ASSERT_TRUE(s.Close());

    kf::Bytes want;
    want.Put<uint32_t>(4 + 4 + 8 + 4)   // block of "Baseclass_AnimatedValueInterface<T>"
        .Put<uint32_t>(4 + 8 + 4)       // block of its "Baseclass_AnimationValueInterfaceBase"
        .Put<uint64_t>(Symbol("channel").GetCRC())
        .Put<int32_t>(0x03000000)
        .Put<float>(-1.0f)
        .Put<float>(2.0f)
        .Put<uint32_t>(4 + 4 + 2 * 13)  // block of mSamples
        .Put<int32_t>(2);
    want.Put<float>(0.0f).Put<char>('1').Put<int32_t>(2).Put<float>(0.5f);
    want.Put<float>(1.5f).Put<char>('0').Put<int32_t>(4).Put<float>(1.25f);

    std::vector<char> got(file.FileSize());
    file.Seek(0, eSeek_Begin);
    file.Read(got.data(), (int)got.size());
    ASSERT_GE(got.size(), want.b.size());
    EXPECT_EQ(std::vector<char>(got.end() - want.b.size(), got.end()), want.b);

    kf::KeyframedValueFloat back;
    file.Seek(0, eSeek_Begin);
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(&s, &back));
    EXPECT_TRUE(s.Close());
    ASSERT_EQ(back.mSamples.GetSize(), 2);
    EXPECT_EQ(back.mSamples[1].mTangentMode, 4);
    EXPECT_FALSE(back.mSamples[1].mbInterpolateToNextKey);
    EXPECT_EQ(back.mSamples[1].mRecipTimeToNextSample, 1.0f);   // never streamed
    EXPECT_EQ(back.mName, value.mName);
}
