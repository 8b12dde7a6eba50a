// Animated sound handles: the engine's start-up registers their value
// families, so ".anm" files holding sound tracks load, and they mix.
#include <gtest/gtest.h>

#include <memory>

#include "Animation/AnimationAdditiveMixer.h"
#include "Animation/AnimationValueTypes.h"
#include "Animation/AnmWriter.h"
#include "Audio/SoundData.h"
#include "FileSystem/FileMemory.h"
#include "Services/ConnectServices.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

using Sound = Handle<SoundData>;

class SoundTrackValues : public ::testing::Test {
protected:
    void SetUp() override {
        MetaStream::Initialize();
        ConnectServices();
        AnimationValueTypes::RegisterAll();
    }
    static Sound At(AnimationValueInterfaceBase& v, float time) {
        Sound out;
        float c[2] = {0, 0};
        v.ComputeValue(&out, c, time, 1.0f);
        return out;
    }
    ObjCacheMgr mCache;   // sounds are named through the cache
};

TEST_F(SoundTrackValues, FilesHoldingSoundTracksLoadAndEvaluate) {
    for (MetaClassDescription* d : {MetaClassDescription_Typed<SingleValue<Sound>>::GetMetaClassDescription(),
                                    MetaClassDescription_Typed<KeyframedValue<Sound>>::GetMetaClassDescription(),
                                    MetaClassDescription_Typed<CompressedKeys<Sound>>::GetMetaClassDescription()})
        EXPECT_TRUE(AnimationValueTypes::IsValueClass(d));

    KeyframedValue<Sound> steps;
    for (auto [time, name, mode] : {std::tuple<float, const char*, int>{0.0f, "step1.wav", eTangentStepped},
                                    {1.0f, "step2.wav", eTangentSmooth},
                                    {2.0f, "step3.wav", eTangentSmooth}}) {
        auto& s = steps.mSamples.Push_Back();
        s.mTime = time;
        s.mValue = Sound(String(name));
        s.mTangentMode = mode;
    }
    const anm::Body packed = [](MetaStream& s) {
        uint16_t n = 2;
        s.serialize_uint16(n);
        for (auto [name, time] : {std::pair<const char*, float>{"door.wav", 0.0f}, {"bell.wav", 1.0f}}) {
            Sound key{String(name)};
            PerformMetaSerialize(&s, &key);
            s.serialize_float(time);
        }
        uint8_t modes = 0x05;   // both straight
        s.serialize_bytes(&modes, 1);
    };
    anm::Spec spec;
    spec.types.push_back({"KeyframedValue<Handle<SoundData>>", {anm::SerializedBody(steps)}});
    spec.types.push_back({"CompressedKeys<Handle<SoundData>>", {packed}});
    spec.dataSize = 12;
    spec.flags = {0x20u, 0x20u};
    spec.names = {Symbol("Footstep"), Symbol("Ambience")};
    FileMemory file;
    anm::Write(file, spec);
    file.SetFilename("sounds.anm");
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
    Animation a;
    ASSERT_TRUE(PerformMetaSerialize(&s, &a));
    ASSERT_EQ(a.GetNumValues(), 2);
    EXPECT_EQ(At(*a.GetValue(0), 0.9f).GetObjectName(), "step1.wav");
    EXPECT_EQ(At(*a.GetValue(0), 1.5f).GetObjectName(), "step3.wav");   // a curve: its P3, the second key
    EXPECT_EQ(At(*a.GetValue(1), 0.0f).GetObjectName(), "bell.wav");
    EXPECT_EQ(a.GetValue(1)->GetValueClassDescription(), MetaClassDescription_Typed<Sound>::GetMetaClassDescription());

    for (int op : {eMetaOpCreateAnimMixer, eMetaOpCreateAnimAdditiveMixer}) {
        AnimationMixerBase* made = nullptr;
        EXPECT_EQ(PerformMetaOperation(nullptr, MetaClassDescription_Typed<Sound>::GetMetaClassDescription(), nullptr,
                                       op, nullptr, &made),
                  eMetaOp_Succeed);
        std::unique_ptr<AnimationMixerBase> mixer(made);
        ASSERT_NE(mixer, nullptr) << op;
        EXPECT_EQ(mixer->GetValueClassDescription(), MetaClassDescription_Typed<Sound>::GetMetaClassDescription());
    }
}

}  // namespace
