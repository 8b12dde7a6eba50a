// A ".scene" from the independent writer (tests/writers/scene.py) loads with
// every member and agent record as written, the transient record dropped,
// without a message naming the file; the engine writes it back byte for byte.
#include "SceneFixture.h"

#include "IndependentWriter.h"
#include "ObjectModel/IntrinsicTypes.h"

namespace {

// Key value types registered as the engine's start-up registers them.
class IndependentScene : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        MetaRegisterIntrinsicTypes();
    }
};

template <class T>
T SceneKey(Scene::AgentInfo* info, const char* key) {
    T v{};
    EXPECT_TRUE(info->mAgentSceneProps.GetKeyValue(Symbol(key), v, PropertySet::eSearchLocal)) << key;
    return v;
}

void ExpectWrittenScene(Scene& s) {
    EXPECT_TRUE(s.mbHidden);
    EXPECT_EQ(s.GetName(), "room.scene");
    ASSERT_EQ(s.GetReferencedScenes().GetSize(), 1);
    EXPECT_EQ(s.GetReferencedScenes()[0].GetObjectName(), "other.scene");
    EXPECT_TRUE(s.mbAfterEffectEnabled);
    EXPECT_EQ(s.mGlowClearColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_TRUE(s.mb2DShadowEnabled);
    const struct { float got, want; } floats[] = {
        {s.m2DShadowSize, 4.0f}, {s.m2DShadowCIntensity, 0.25f}, {s.m2DShadowBIntensity, 0.75f},
        {s.m2DShadowZMin, 1.0f}, {s.m2DShadowZMax, 50.0f}, {s.mFXColorOpacity, 0.4f},
        {s.mFXLevelsBlack, 0.05f}, {s.mFXLevelsWhite, 0.95f}, {s.mFXLevelsIntensity, 0.6f},
    };
    for (const auto& f : floats) EXPECT_EQ(f.got, f.want);
    EXPECT_TRUE(s.mFXColorActive);
    EXPECT_EQ(s.mFXColor, Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_TRUE(s.mFXLevelsActive);

    EXPECT_EQ(s.FindAgentInfo(Symbol("Spark")), nullptr);   // transient
    Scene::AgentInfo* hero = s.FindAgentInfo(Symbol("Hero"));
    Scene::AgentInfo* lamp = s.FindAgentInfo(Symbol("Lamp"));
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(hero->mAgentName, "Hero");
    EXPECT_EQ(SceneKey<Vector3>(hero, "Scene: Start Position"), Vector3(1, 0, -2));
    EXPECT_FLOAT_EQ(SceneKey<Quaternion>(hero, "Scene: Start Quaterion").y, 0.6f);
    EXPECT_TRUE(SceneKey<bool>(hero, "Scene: Start Visibility"));
    ASSERT_EQ(hero->mAgentSceneProps.GetParentList().size(), 1u);
    EXPECT_EQ(hero->mAgentSceneProps.GetParentList()[0].GetObjectName(), "hero_class.prop");
    EXPECT_FALSE(SceneKey<bool>(lamp, "Scene: Start Visibility"));
    EXPECT_TRUE(SceneKey<bool>(lamp, "Scene: Attached"));
    EXPECT_EQ(SceneKey<String>(lamp, "Scene: Attach Agent"), "Hero");
    EXPECT_EQ(SceneKey<Symbol>(lamp, "Scene: Attach Node"), Symbol("hand"));
}

TEST_F(IndependentScene, LoadsWholeAndIsWrittenBackAsWritten) {
    Scene* other = NewScene("other.scene");
    ASSERT_TRUE(Save(*other, "other.scene"));
    ClassSet("hero_class.prop", {});
    mFiles.mFiles["room.scene"] = RunIndependentWriter("scene.py", "scene");
    mConsole.Clear();
    Scene* s = Handle<Scene>(String("room.scene")).GetObject();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(LinesNaming(mConsole, "room.scene"), std::vector<std::string>());
    ExpectWrittenScene(*s);

    // The engine keeps no texts of the symbols it reads, so it writes none; its
    // agent record lists the pointer member under the shared pointer type, as
    // the independent writer does.
    ASSERT_TRUE(Save(*s, "again.scene"));
    EXPECT_TRUE(SameFile(mFiles.mFiles["again.scene"],
                         RunIndependentWriter("scene.py", "scene kept --no-symbol-text")))
        << "the engine writes the scene in another form";
}

}  // namespace
