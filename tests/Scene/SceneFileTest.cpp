// The "scene" file: written by the engine's writer and read back equal,
// transient records dropped, names differing in case, and damaged files.
#include "SceneFixture.h"

namespace {

class SceneFile : public SceneFixture {
protected:
    // A scene with every written member off its start value and three records.
    Scene* Fill(Scene* s) {
        s->mbHidden = true;
        s->mbAfterEffectEnabled = true;
        s->mGlowClearColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
        s->mb2DShadowEnabled = true;
        s->m2DShadowSize = 1.5f;
        s->m2DShadowCIntensity = 0.25f;
        s->m2DShadowBIntensity = 0.75f;
        s->m2DShadowZMin = -2.0f;
        s->m2DShadowZMax = 8.0f;
        s->mFXColorActive = true;
        s->mFXColor = Color(1, 0.5f, 0.25f, 1);
        s->mFXColorOpacity = 0.6f;
        s->mFXLevelsActive = true;
        s->mFXLevelsBlack = 0.1f;
        s->mFXLevelsWhite = 0.9f;
        s->mFXLevelsIntensity = 0.5f;
        Handle<PropertySet> cls = ClassSet("prop_class.prop", {"module_renderable.prop"});
        s->AddAgent("World", cls);
        s->AddAgent("Lamp", cls, Vector3(1, 2, 3), Quaternion(Vector3::Up, 0.5f), false);
        Scene::AgentInfo* box = s->AddAgent("Box", cls);
        box->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedKey, true);
        box->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedAgentKey, String("Lamp"));
        box->mAgentSceneProps.SetKeyValue(Symbol("Custom Key"), 42);
        return s;
    }
    Scene* Load(const String& name) { return Handle<Scene>(name).GetObject(); }
};

TEST_F(SceneFile, WrittenAndReadBackEqual) {
    Scene* other = NewScene("other.scene");
    ASSERT_TRUE(Save(*other, "other.scene"));
    Scene* s = Fill(NewScene("World"));
    s->mReferencedScenes.Push_Back(HandleLock<Scene>("other.scene"));
    ASSERT_TRUE(Save(*s, "world.scene"));

    Scene* r = Load("world.scene");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetName(), "World");
    const struct { float got, want; } floats[] = {
        {r->m2DShadowSize, 1.5f}, {r->m2DShadowCIntensity, 0.25f}, {r->m2DShadowBIntensity, 0.75f},
        {r->m2DShadowZMin, -2.0f}, {r->m2DShadowZMax, 8.0f}, {r->mFXColorOpacity, 0.6f},
        {r->mFXLevelsBlack, 0.1f}, {r->mFXLevelsWhite, 0.9f}, {r->mFXLevelsIntensity, 0.5f},
    };
    for (const auto& f : floats) EXPECT_EQ(f.got, f.want);
    EXPECT_TRUE(r->mbHidden && r->mbAfterEffectEnabled && r->mb2DShadowEnabled && r->mFXColorActive &&
                r->mFXLevelsActive);
    EXPECT_EQ(r->mGlowClearColor, s->mGlowClearColor);
    EXPECT_EQ(r->mFXColor, s->mFXColor);
    ASSERT_EQ(r->mReferencedScenes.GetSize(), 1);
    EXPECT_EQ(r->mReferencedScenes[0].GetObjectName(), "other.scene");
    EXPECT_GE(r->mReferencedScenes[0].GetHandleObjectInfo()->mLockCount, 1);

    std::vector<std::string> names;
    for (Scene::AgentInfo* info : r->GetAgentList()) names.push_back(info->mAgentName);
    EXPECT_EQ(names, (std::vector<std::string>{"World", "Lamp", "Box"}));
    Scene::AgentInfo* lamp = r->FindAgentInfo(Symbol("lamp"));
    ASSERT_NE(lamp, nullptr);
    Vector3 pos;
    Quaternion rot;
    EXPECT_TRUE(lamp->mAgentSceneProps.GetKeyValue(Scene::kSceneStartPosKey, pos, PropertySet::eSearchLocal));
    EXPECT_TRUE(lamp->mAgentSceneProps.GetKeyValue(Scene::kSceneStartRotKey, rot, PropertySet::eSearchLocal));
    EXPECT_EQ(pos, Vector3(1, 2, 3));
    EXPECT_EQ(rot, Quaternion(Vector3::Up, 0.5f));
    EXPECT_TRUE(lamp->mAgentSceneProps.mPropertyFlags & PropertySet::eAgentRecordSerialized);
    Scene::AgentInfo* box = r->FindAgentInfo(Symbol("Box"));
    int custom = 0;
    String attach;
    EXPECT_TRUE(box->mAgentSceneProps.GetKeyValue(Symbol("Custom Key"), custom, PropertySet::eSearchLocal));
    EXPECT_EQ(custom, 42);
    EXPECT_TRUE(box->mAgentSceneProps.GetKeyValue(Scene::kSceneAttachedAgentKey, attach, PropertySet::eSearchLocal));
    EXPECT_EQ(attach, "Lamp");
    // The class set is a parent again, linked by name.
    Handle<PropertySet> cls("prop_class.prop");
    EXPECT_TRUE(box->mAgentSceneProps.IsMyParent(cls, false));

    // Writing what was read gives the same bytes.
    ASSERT_TRUE(Save(*r, "again.scene"));
    EXPECT_EQ(mFiles.mFiles["again.scene"], mFiles.mFiles["world.scene"]);
}

TEST_F(SceneFile, TransientRecordsAreDroppedOnRead) {
    Scene* s = NewScene("S");
    Handle<PropertySet> none;
    s->AddAgent("Keep", none);
    s->AddAgent("Gone", none, Vector3::Zero, Quaternion::kIdentity, true);
    ASSERT_TRUE(Save(*s, "s.scene"));
    Scene* r = Load("s.scene");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetAgentList().size(), 1);
    EXPECT_NE(r->FindAgentInfo(Symbol("Keep")), nullptr);
    EXPECT_EQ(r->FindAgentInfo(Symbol("Gone")), nullptr);
}

TEST_F(SceneFile, NamesDifferingInCaseShareOneIndexSlot) {
    Scene* s = NewScene("S");
    Handle<PropertySet> none;
    Scene::AgentInfo* a = s->AddAgent("Door", none);
    // AddAgent finds the record by Symbol: a second case gives the same record.
    EXPECT_EQ(s->AddAgent("DOOR", none), a);
    Scene::AgentInfo* b = new Scene::AgentInfo();
    b->mAgentName = "DOOR";
    b->mAgentNameSymbol = Symbol("DOOR");
    s->GetAgentList().push_back(b);
    s->IndexAgentInfo(b);
    EXPECT_EQ(s->FindAgentInfo(Symbol("door")), a);
    ASSERT_TRUE(Save(*s, "s.scene"));
    Scene* r = Load("s.scene");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetAgentList().size(), 2);
    EXPECT_EQ(r->FindAgentInfo(Symbol("Door"))->mAgentName, "Door");
}

TEST_F(SceneFile, DamagedFilesFailToLoadWithAMessage) {
    Scene* s = Fill(NewScene("World"));
    ASSERT_TRUE(Save(*s, "good.scene"));
    const std::string good = mFiles.mFiles["good.scene"];
    const struct { const char* name; std::string bytes; } cases[] = {
        {"empty.scene", ""},
        {"header.scene", good.substr(0, 20)},
        {"half.scene", good.substr(0, good.size() / 2)},
        {"short.scene", good.substr(0, good.size() - 3)},
    };
    for (const auto& c : cases) {
        mLog.clear();
        mFiles.mFiles[c.name] = c.bytes;
        EXPECT_EQ(Load(c.name), nullptr) << c.name;
        EXPECT_FALSE(mLog.empty()) << c.name;
    }
    // A record count far beyond the data.
    std::string huge = good;
    const std::string marker(reinterpret_cast<const char*>("\x03\x00\x00\x00"), 4);
    const size_t at = huge.rfind(marker, huge.find("World", huge.find("World") + 1));
    ASSERT_NE(at, std::string::npos);
    huge.replace(at, 4, std::string("\xff\xff\xff\x7f", 4));
    mFiles.mFiles["huge.scene"] = huge;
    mLog.clear();
    EXPECT_EQ(Load("huge.scene"), nullptr);
    EXPECT_TRUE(Logged("MetaOperation_Serialize: The scene \"huge.scene\" is damaged"));
}

TEST_F(SceneFile, TypeDescriptionOperations) {
    MetaClassDescription* desc = MetaClassDescription_Typed<Scene>::GetMetaClassDescription();
    EXPECT_STREQ(desc->mpExt, "scene");
    Scene* s = NewScene("Bar");
    String name;
    PerformMetaOperation(s, desc, nullptr, eMetaOpGetName, nullptr, &name);
    EXPECT_EQ(name, "Scene: Bar");
    float length = 0;
    PerformMetaOperation(s, desc, nullptr, eMetaOpGetLength, nullptr, &length);
    EXPECT_EQ(length, 1.0f);
    const String renamed = "Baz";
    PerformMetaOperation(s, desc, nullptr, eMetaOpSetObjectName, nullptr, const_cast<String*>(&renamed));
    EXPECT_EQ(s->GetName(), "Baz");
    // Members 1, 2 and 5 never reach a file.
    for (const char* member : {"mTimeScale", "mbActive"})
        EXPECT_TRUE(desc->GetMemberDescription(member)->mFlags & MetaMemberFlag_NotSerialized);
    EXPECT_TRUE(desc->GetMemberDescription("mAgentList")->GetMemberClassDescription()->mFlags & MetaFlag_NotSerialized);
}

}  // namespace
