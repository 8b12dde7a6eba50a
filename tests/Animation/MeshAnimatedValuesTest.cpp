// Animated values of meshes: vertex samples share their data until written,
// vertex and texture values are filed into the mixers of their vertex
// animation or texture instance (or refused), and the texture channels follow
// their mixers each frame, also when the animation manager routes them.
#include "Scene/SceneFixture.h"

#include "Animation/AnimationManager.h"
#include "Animation/MeshAnimatedValues.h"
#include "Animation/PlaybackController.h"
#include "Animation/SingleValue.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/D3DMesh.h"

namespace {

using PC = PlaybackController;

Q5PositionSample Sample(std::initializer_list<Vector3> vs) {
    Q5PositionSample s(Q5HeapAllocator::Instance);
    s._GetData().SetNumVerts((int)vs.size());
    int i = 0;
    for (const Vector3& v : vs) *s._GetData().GetData(i++) = v;
    return s;
}

Vector3 At(const Q5PositionSample& s, int i) { return *s.GetSharedData()->GetData(i); }

TEST(VertexBufferSample, CopiesShareTheirDataUntilOneIsWritten) {
    Q5PositionSample a = Sample({{1, 2, 3}, {4, 5, 6}});
    Q5PositionSample b = a;
    EXPECT_EQ(a.GetSharedData(), b.GetSharedData());
    EXPECT_EQ(a.GetSharedData()->GetRefCount(), 2);
    *b._GetData().GetData(0) = Vector3(9, 9, 9);
    EXPECT_NE(a.GetSharedData(), b.GetSharedData());
    EXPECT_EQ(At(a, 0), Vector3(1, 2, 3));
    EXPECT_EQ(At(b, 0), Vector3(9, 9, 9));
    EXPECT_EQ(At(b, 1), Vector3(4, 5, 6));
    EXPECT_EQ(a.GetSharedData()->GetRefCount(), 1);

    // Resizing keeps the first vertices and zero-fills new ones.
    b._GetData().SetNumVerts(3);
    EXPECT_EQ(At(b, 1), Vector3(4, 5, 6));
    EXPECT_EQ(At(b, 2), Vector3(0, 0, 0));
    b._GetData().SetNumVerts(1);
    EXPECT_EQ(b.GetSharedData()->GetNumVerts(), 1);
    EXPECT_EQ(At(b, 0), Vector3(9, 9, 9));
}

TEST(VertexBufferSample, AccumulatingAtFullWeightIntoAnEmptySampleShares) {
    Q5PositionSample a = Sample({{2, 4, 6}});
    Q5PositionSample whole, half;
    whole.ScaledAccumulate(a, 1.0f, 0);
    EXPECT_EQ(whole.GetSharedData(), a.GetSharedData());
    half.BlendAccumulate(a, 0.5f, 0);
    EXPECT_NE(half.GetSharedData(), a.GetSharedData());
    EXPECT_EQ(At(half, 0), Vector3(1, 2, 3));
    Q5PositionSample none;
    half.ScaledAccumulate(none, 1.0f, 0);   // no vertices: nothing
    EXPECT_EQ(At(half, 0), Vector3(1, 2, 3));
}

// Written and read back through a meta stream; a damaged header is refused.
TEST(VertexBufferSample, ReadsBackWhatItWroteAndRefusesOtherLayouts) {
    struct Case {
        const char* what;
        int numVerts, vertSize;
        bool ok;
    };
    const Case cases[] = {
        {"as written", 2, 12, true},
        {"another vertex size", 2, 16, false},
        {"more vertices than the stream holds", 1000000, 12, false},
        {"a negative count", -1, 12, false},
    };
    Q5VertexBufferSample_RegisterTypes();
    ConsoleCapture console;
    for (const Case& k : cases) {
        FileMemory file;
        MetaStream w;
        ASSERT_TRUE(w.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
        int count = k.numVerts, size = k.vertSize;
        PerformMetaSerialize(&w, &count);
        PerformMetaSerialize(&w, &size);
        const float xyz[6] = {1, 2, 3, 4, 5, 6};
        w.serialize_bytes(const_cast<float*>(xyz), sizeof xyz);
        w.Close();
        file.Seek(0, eSeek_Begin);
        MetaStream r;
        ASSERT_TRUE(r.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
        Q5PositionSample s;
        EXPECT_EQ(PerformMetaSerialize(&r, &s), k.ok) << k.what;
        EXPECT_EQ(console.Contains("could not read"), !k.ok) << k.what;
        if (k.ok) {
            EXPECT_EQ(s.GetSharedData()->GetNumVerts(), 2);
            EXPECT_EQ(At(s, 1), Vector3(4, 5, 6));
        }
    }
}

class MeshAnimatedValuesTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
        mMesh.mDiffuseTextureNames.Push_Back(String("skin.d3dtx"));
        mMesh.mDiffuseTextureNames.Push_Back(String("eyes.d3dtx"));
        for (const char* name : {"smile", "blink"}) {
            D3DMesh::VertexAnimation& va = mMesh.mVertexAnimations.Push_Back();
            va.mName = Symbol(name);
            va.mNumVertices = 2;
        }
        mHandle = Handle<D3DMesh>(&mMesh, String("face.d3dmesh"), false);
        mObject = new RenderObject_Mesh(nullptr);
        mObject->SetMesh(mHandle);
        mController = new PC();
        mController->SetLength(10.0f);
        mController->Play();
        PC::UpdatePlaybackControllers(0.0f, 0.0f);
    }
    void TearDown() override {
        delete mObject;
        mController = nullptr;
        PC::TerminateAll();
        SceneFixture::TearDown();
        for (auto* v : mValues) delete v;
        PC::GarbageCollect();
    }
    template <class T>
    AnimationValueInterfaceBase* Value(const char* name, uint32_t target, const T& v) {
        auto* value = new SingleValue<T>(v);
        value->mName = name ? Symbol(name) : Symbol();
        value->mFlags = target << AnimationValueInterfaceBase::eTargetTypeShift;
        mValues.push_back(value);
        return value;
    }
    RenderObject_Mesh::TextureInstance& Skin() { return *mObject->GetTextureInstance(Symbol("skin.d3dtx")); }

    D3DMesh mMesh;
    Handle<D3DMesh> mHandle;
    RenderObject_Mesh* mObject = nullptr;
    Ptr<PC> mController;
    std::vector<AnimationValueInterfaceBase*> mValues;
};

TEST_F(MeshAnimatedValuesTest, TextureValuesAreFiledByTargetTypeNameAndValueType) {
    struct Case {
        const char* what;
        const char* texture;
        uint32_t target;
        bool isFloat;
        bool accepted;
    };
    const Case cases[] = {
        {"type 16", "skin.d3dtx", 16, true, false},   {"UV offset x", "skin.d3dtx", 17, true, true},
        {"UV rotation", "skin.d3dtx", 21, true, true}, {"type 24", "skin.d3dtx", 24, true, false},
        {"no such texture", "hair.d3dtx", 17, true, false},
        {"a channel of another type", "skin.d3dtx", 18, false, false},
        {"no name", nullptr, 17, true, false},
    };
    for (const Case& k : cases) {
        AnimationValueInterfaceBase* v = k.isFloat ? Value(k.texture, k.target, 0.5f) : Value(k.texture, k.target, 2);
        EXPECT_EQ(mObject->AddAnimatedTextureValue(mController, v), k.accepted) << k.what;
    }
    EXPECT_TRUE(mObject->AddAnimatedTextureValue(mController, Value("skin.d3dtx", 22, String("pale.d3dtx"))));
    EXPECT_TRUE(mObject->AddAnimatedTextureValue(mController, Value("skin.d3dtx", 23, false)));
    EXPECT_FALSE(mObject->AddAnimatedTextureValue(mController, Value("skin.d3dtx", 23, String("x"))));
    EXPECT_EQ(mObject->GetTextureInstance(Symbol("eyes.d3dtx"))->mpAnimatedValues, nullptr);
    EXPECT_FALSE(Logged("Attempting to animate mesh"));
}

TEST_F(MeshAnimatedValuesTest, VertexValuesShareTheMixerOfTheirVertexAnimation) {
    AnimationValueInterfaceBase* a = Value("smile", 65, Sample({{1, 0, 0}, {0, 1, 0}}));
    AnimationValueInterfaceBase* b = Value("smile", 65, Sample({{0, 0, 1}, {1, 1, 1}}));
    ASSERT_TRUE(mObject->AddAnimatedVertexValue(mController, a));
    auto& smile = mObject->mVertexAnimationInstances[0];
    ASSERT_TRUE(smile.mpMixers && smile.mpMixers->mpPositions);
    AnimationMixerBase* mixer = smile.mpMixers->mpPositions.get();
    ASSERT_TRUE(mObject->AddAnimatedVertexValue(mController, b));
    EXPECT_EQ(smile.mpMixers->mpPositions.get(), mixer);
    EXPECT_EQ(static_cast<AnimationMixerBase*>(mixer)->GetNumActiveValues(), 2);
    EXPECT_EQ(smile.mpMixers->mpNormals, nullptr);

    EXPECT_FALSE(mObject->AddAnimatedVertexValue(mController, Value("frown", 65, Sample({{1, 0, 0}}))));
    EXPECT_FALSE(mObject->AddAnimatedVertexValue(mController, Value("blink", 67, Sample({{1, 0, 0}}))));
    EXPECT_FALSE(mObject->AddAnimatedVertexValue(mController, Value("blink", 65, Vector3(1, 0, 0))));
    EXPECT_EQ(mObject->mVertexAnimationInstances[1].mpMixers->mpPositions->GetNumActiveValues(), 0);

    // The two equal-weight values mix to their average, computed into a sample of its own.
    Q5PositionSample mixed;
    float c[2] = {0.0f, 0.0f};
    mixer->ComputeValue(&mixed, c, 0.0f, 1.0f);
    ASSERT_TRUE(mixed.HasData());
    EXPECT_EQ(At(mixed, 0), Vector3(0.5f, 0, 0.5f));
    EXPECT_EQ(At(mixed, 1), Vector3(0.5f, 1, 0.5f));

    mObject->RemoveAnimation(mController);
    EXPECT_EQ(mixer->GetNumActiveValues(), 0);
}

TEST_F(MeshAnimatedValuesTest, WithoutItsMeshAValueIsRefusedWithAMessage) {
    RenderObject_Mesh bare(nullptr);
    EXPECT_FALSE(bare.AddAnimatedVertexValue(mController, Value("smile", 65, Sample({{1, 0, 0}}))));
    EXPECT_TRUE(Logged("AddAnimatedVertexValue: Attempting to animate mesh \"\", but the mesh could not be loaded."));
    EXPECT_FALSE(bare.AddAnimatedTextureValue(mController, Value("skin.d3dtx", 17, 1.0f)));
    EXPECT_TRUE(Logged("AddAnimatedTextureValue: Attempting to animate mesh"));
}

TEST_F(MeshAnimatedValuesTest, TheManagerRoutesMeshValuesAndTheChannelsFollowEachFrame) {
    Scene* scene = NewScene("studio");
    scene->Initialize();
    Handle<PropertySet> cls = ClassSet("actor.prop", {});
    Ptr<Agent> actor = scene->CreateAgent("actor", cls, Vector3(), Quaternion::kIdentity, false);
    RenderObject_Mesh* mesh = new RenderObject_Mesh(scene);
    mesh->SetMesh(mHandle);
    actor->GetNode()->AddObjData(mesh, Symbol::EmptySymbol);

    Animation anim;   // the test owns the values
    anim.AddAnimatedValue(Value("skin.d3dtx", 17, 0.25f));
    anim.AddAnimatedValue(Value("skin.d3dtx", 21, 1.5f));
    anim.AddAnimatedValue(Value("eyes.d3dtx", 23, false));
    AnimationManager* m = AnimationManager::GetManager(actor, true);
    m->ApplyAnimation(mController, Ptr<Animation>(&anim), -1);
    m->UpdateAnimation(-2);
    RenderObject_Mesh::TextureInstance* skin = mesh->GetTextureInstance(Symbol("skin.d3dtx"));
    EXPECT_EQ(skin->mUVOffset.x, 0.25f);
    EXPECT_EQ(skin->mUVOffset.y, 0.0f);
    EXPECT_EQ(skin->mUVRotation, 1.5f);
    EXPECT_FALSE(skin->mbTextureHidden);
    EXPECT_TRUE(mesh->GetTextureInstance(Symbol("eyes.d3dtx"))->mbTextureHidden);

    // Taken away, the channels keep their last values.
    m->RemoveAnimation(mController);
    skin->mUVOffset.x = 0.75f;
    m->UpdateAnimation(-2);
    EXPECT_EQ(skin->mUVOffset.x, 0.75f);
    anim.mValues.Clear();
}

}  // namespace
