// Lights and light groups: keys and their set-up, group moves, world place,
// the nearest-light queries against a sorting oracle, the per-frame change
// counter, the scene's groups over its life, and lights read from a scene file.
#include "SceneFixture.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

#include "Foundation/Periodic.h"
#include "Scene/LightGroup.h"
#include "Scene/LightInstance.h"

namespace {

LightType Type(int t) {
    LightType type;
    type.mLightType = t;
    return type;
}

Set<String> Groups(std::initializer_list<const char*> names) {
    Set<String> s;
    for (const char* n : names) s.insert(n);
    return s;
}

class LightTest : public SceneFixture {
protected:
    Scene* GetScene() {
        if (!mpScene) {
            mpScene = NewScene("lights");
            mpScene->Initialize();
        }
        return mpScene;
    }
    // A light agent; the keys go on its own class set so they are applied at set-up.
    LightInstance* MakeLight(const String& name, const Vector3& pos, const std::function<void(PropertySet&)>& keys,
                             const Quaternion& rot = Quaternion::kIdentity) {
        Handle<PropertySet> cls = ClassSet(name + ".prop", {"module_light.prop"});
        if (keys) keys(*cls.GetObject());
        Ptr<Agent> a = GetScene()->CreateAgent(name, cls, pos, rot, false);
        return a ? a->GetNode()->GetObjData<LightInstance>(Symbol::EmptySymbol, false) : nullptr;
    }
    LightInstance* PointLight(const String& name, const Vector3& pos, const char* group = "g") {
        return MakeLight(name, pos, [&](PropertySet& p) {
            p.SetKeyValue(Symbol("Light Type"), Type(LightType::ePointLight));
            p.SetKeyValue(Symbol("Light Turned On"), true);
            p.SetKeyValue(Symbol("Light Dimmer"), 1.0f);
            p.SetKeyValue(Symbol("Light Groups"), Groups({group}));
        });
    }
    // Sets a runtime key of the light's agent and lets the callbacks run.
    template <class T>
    void Change(LightInstance* light, const char* key, const T& value) {
        light->GetAgent()->GetPropertySet()->SetKeyValue(Symbol(key), value);
        PropertySet::UpdatePropertyChanges();
    }
    std::vector<LightInstance*> Members(LightGroup* g) {
        std::vector<LightInstance*> v;
        for (const Ptr<LightInstance>& l : g->mLights) v.push_back(l);
        return v;
    }
    Scene* mpScene = nullptr;
};

TEST_F(LightTest, LightTypeNamesConvertIgnoringCase) {
    const struct { const char* text; bool ok; int value; } cases[] = {
        {"Directional", true, 0},         {"POINT LIGHT", true, 1},
        {"local ambient light", true, 2}, {"Directional Casting Shadows", true, 3},
        {"point casting shadows", true, 4}, {"Spot", false, 3},
        {"Point", false, 3},              {"", false, 3},
    };
    for (const auto& c : cases) {
        LightType t = Type(3);
        EXPECT_EQ(PerformMeta_FromString(t, String(c.text)), c.ok) << c.text;
        EXPECT_EQ(t.mLightType, c.value) << c.text;
    }
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(LightType().mLightType, 0);
    MetaClassDescription* desc = MetaClassDescription_Typed<LightInstance>::GetMetaClassDescription();
    EXPECT_EQ(desc->mGlue.New, nullptr);   // lights come only from their module
}

TEST_F(LightTest, SetUpAppliesEveryKeyAndLeavesAbsentOnesAtZero) {
    LightInstance* l = MakeLight("Lamp", Vector3(1, 2, 3), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Light Color"), Color(0.1f, 0.2f, 0.3f, 1.0f));
        p.SetKeyValue(Symbol("Light Bump Light"), true);
        p.SetKeyValue(Symbol("Light Intensity"), 2.5f);
        p.SetKeyValue(Symbol("Light Bump Intensity"), 0.5f);
        p.SetKeyValue(Symbol("Light Dimmer"), 0.75f);
        p.SetKeyValue(Symbol("Light Type"), Type(LightType::eLocalAmbient));
        p.SetKeyValue(Symbol("Light Groups"), Groups({"a", "b"}));
        p.SetKeyValue(Symbol("Light Turned On"), true);
        p.SetKeyValue(Symbol("Dynamic on LightMap"), true);
    });
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->mColor, Color(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_TRUE(l->mbBumpLight && l->mbOn && l->mbDynamicOnLightMap);
    EXPECT_EQ(l->mIntensity, 2.5f);
    EXPECT_EQ(l->mBumpIntensity, 0.5f);
    EXPECT_EQ(l->mDimmer, 0.75f);
    EXPECT_EQ(l->mLightType.mLightType, LightType::eLocalAmbient);
    EXPECT_EQ(l->mGroups, Groups({"a", "b"}));
    EXPECT_FALSE(l->mbKeyLight);
    EXPECT_EQ(l->GetNumLightCameras(), 0);
    for (unsigned long i : {0ul, 3ul, 4ul, 100ul}) EXPECT_EQ(l->GetLightCameraNum(i), nullptr);
    l->SetLightCameraVisible(3, true);
    l->SetLightCameraVisible(4, true);
    EXPECT_TRUE(l->GetLightCameraVisible(3));
    EXPECT_FALSE(l->GetLightCameraVisible(4));
    EXPECT_EQ(mpScene->GetLightInstances().size(), 1);

    LightInstance* bare = MakeLight("Bare", Vector3(0, 0, 0), nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->mDimmer, 0.0f);
    EXPECT_FALSE(bare->mbOn || bare->mbBumpLight);
    EXPECT_EQ(bare->mLightType.mLightType, 0);
    EXPECT_EQ(bare->mColor, Color(0, 0, 0, 1));
    EXPECT_EQ(bare->mIntensity, 1.0f);
    EXPECT_TRUE(bare->mGroups.empty());

    // An agent outside the module gets no light.
    Handle<PropertySet> other = ClassSet("other.prop", {"module_camera.prop"});
    Ptr<Agent> a = GetScene()->CreateAgent("Other", other, Vector3(0, 0, 0), Quaternion::kIdentity, false);
    EXPECT_EQ(a->GetNode()->GetObjData<LightInstance>(Symbol::EmptySymbol, false), nullptr);
}

TEST_F(LightTest, KeyLightByNameInAnyCase) {
    const struct { const char* name; bool key; } cases[] = {
        {"KeyLight", true}, {"fill_KEY", true}, {"Monkey", true}, {"Kee", false}, {"Fill", false},
    };
    for (const auto& c : cases) {
        LightInstance* l = MakeLight(c.name, Vector3(0, 0, 0), nullptr);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->mbKeyLight, c.key) << c.name;
    }
}

// At set-up the two distances are taken together (max as given, min kept at
// or below it); afterwards each change is clamped against the other's value.
TEST_F(LightTest, DistancesAtSetUpAndLaterChanges) {
    const struct { std::optional<float> max, min; float wantMax, wantMin; } cases[] = {
        {0.5f, 0.2f, 0.5f, 0.2f},          // a small light keeps its range
        {3.0f, 5.0f, 3.0f, 3.0f},          // min above max: min is held at max
        {std::nullopt, 5.0f, 2.0f, 2.0f},
        {0.5f, std::nullopt, 0.5f, 0.5f},
        {std::nullopt, std::nullopt, 2.0f, 1.0f},
        {10.0f, 4.0f, 10.0f, 4.0f},
    };
    int n = 0;
    for (const auto& c : cases) {
        LightInstance* l = MakeLight("L" + std::to_string(n++), Vector3(0, 0, 0), [&](PropertySet& p) {
            if (c.max) p.SetKeyValue(Symbol("Light Max Distance"), *c.max);
            if (c.min) p.SetKeyValue(Symbol("Light Min Distance"), *c.min);
        });
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->mMaxDistance, c.wantMax) << n;
        EXPECT_EQ(l->mMinDistance, c.wantMin) << n;
    }

    LightInstance* l = MakeLight("Later", Vector3(0, 0, 0), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Light Max Distance"), 0.5f);
        p.SetKeyValue(Symbol("Light Min Distance"), 0.2f);
    });
    Change(l, "Light Min Distance", 0.8f);   // above the max: held at it
    EXPECT_EQ(l->mMinDistance, 0.5f);
    Change(l, "Light Min Distance", 0.1f);
    EXPECT_EQ(l->mMinDistance, 0.1f);
    Change(l, "Light Max Distance", 0.05f);  // below the min: held at it
    EXPECT_EQ(l->mMaxDistance, 0.1f);
    Change(l, "Light Max Distance", 7.0f);
    EXPECT_EQ(l->mMaxDistance, 7.0f);
}

TEST_F(LightTest, ChangingGroupsLeavesAllThenJoinsInSetOrder) {
    LightInstance* l = MakeLight("L", Vector3(0, 0, 0), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Light Groups"), Groups({"a", "b"}));
    });
    LightInstance* m = MakeLight("M", Vector3(0, 0, 0), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Light Groups"), Groups({"B"}));   // names match ignoring case
    });
    LightGroup* a = mpScene->GetLightGroup(Symbol("a"), false);
    LightGroup* b = mpScene->GetLightGroup(Symbol("b"), false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Members(b), (std::vector<LightInstance*>{l, m}));
    EXPECT_EQ(mpScene->GetLightGroup(Symbol("c"), false), nullptr);

    Change(l, "Light Groups", Groups({"b", "c"}));
    EXPECT_TRUE(Members(a).empty());
    EXPECT_EQ(Members(b), (std::vector<LightInstance*>{m, l}));   // rejoined last
    LightGroup* c = mpScene->GetLightGroup(Symbol("C"), false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Members(c), (std::vector<LightInstance*>{l}));

    // A deleted light leaves every group it named.
    mpScene->RequestDeleteAgent(l->GetAgent());
    mpScene->DeleteQueuedAgents();
    EXPECT_EQ(Members(b), (std::vector<LightInstance*>{m}));
    EXPECT_TRUE(Members(c).empty());
    EXPECT_EQ(mpScene->GetLightInstances().size(), 1);
}

TEST_F(LightTest, WorldPlaceByType) {
    const Quaternion turn(Vector3::Up, (float)M_PI / 2);
    const Vector3 pos(1, 2, 3);
    const Vector3 fwd = Vector3::Forward * turn;
    const struct { int type; Vector3 want; } cases[] = {
        {LightType::eDirectional, pos - fwd * 1000.0f},
        {LightType::ePointLight, pos},
        {LightType::eLocalAmbient, pos},
        {LightType::eDirectionalShadows, Vector3(0, 0, 0)},
        {LightType::ePointShadows, Vector3(0, 0, 0)},
    };
    int n = 0;
    for (const auto& c : cases) {
        LightInstance* l = MakeLight("T" + std::to_string(n++), pos, [&](PropertySet& p) {
            p.SetKeyValue(Symbol("Light Type"), Type(c.type));
        }, turn);
        ASSERT_NE(l, nullptr);
        const Vector3 got = l->GetWorldPosition();
        EXPECT_NEAR((got - c.want).Length(), 0.0f, 1e-3f) << c.type;
        EXPECT_NEAR((l->GetDirection() - fwd).Length(), 0.0f, 1e-5f);
    }
    LightInstance* d = MakeLight("Sun", Vector3(0, 0, 0), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Light Type"), Type(LightType::eDirectional));
    });
    ASSERT_NE(d, nullptr);
    EXPECT_NEAR((d->GetWorldPosition() - Vector3(0, 0, -1000)).Length(), 0.0f, 1e-3f);
    // The cached transform follows the node once it moves.
    d->GetAgent()->GetNode()->SetWorldPosition(Vector3(5, 0, 0));
    EXPECT_EQ(d->GetWorldTransform().mTrans, Vector3(5, 0, 0));
}

// ---- Queries

// What each query should give, by sorting the qualifying members by their
// ranked distance (stable, so earlier members win ties).
struct Oracle {
    struct Entry { LightInstance* light; float d; };
    using Adjust = std::function<std::optional<float>(LightInstance*, float)>;
    static std::vector<LightInstance*> Rank(const std::vector<LightInstance*>& members, const Vector3& p, int type,
                                            float bound, const Adjust& adjust, size_t count) {
        std::vector<Entry> v;
        for (LightInstance* l : members) {
            if (!l->mbOn || l->mLightType.mLightType != type) continue;
            const std::optional<float> d = adjust(l, (l->GetWorldTransform().mTrans - p).Length());
            if (d && *d < bound) v.push_back({l, *d});
        }
        std::stable_sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) { return a.d < b.d; });
        std::vector<LightInstance*> out;
        for (size_t i = 0; i < count; ++i) out.push_back(i < v.size() ? v[i].light : nullptr);
        return out;
    }
};

TEST_F(LightTest, QueriesMatchASortingOracle) {
    std::mt19937 rng(18);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f), range(0.5f, 8.0f);
    std::uniform_int_distribution<int> type(0, 4), coin(0, 3);
    std::vector<LightInstance*> lights;
    for (int i = 0; i < 24; ++i) {
        const float maxD = range(rng), minD = range(rng) * 0.5f;
        LightInstance* l = MakeLight("Q" + std::to_string(i), Vector3(coord(rng), coord(rng), coord(rng)),
                                     [&](PropertySet& p) {
                                         p.SetKeyValue(Symbol("Light Type"), Type(i < 12 ? 1 : type(rng)));
                                         p.SetKeyValue(Symbol("Light Turned On"), coin(rng) != 0);
                                         p.SetKeyValue(Symbol("Light Dimmer"), coin(rng) != 0 ? 1.0f : 0.0f);
                                         p.SetKeyValue(Symbol("Light Intensity"), coin(rng) != 0 ? 1.0f : 0.0f);
                                         p.SetKeyValue(Symbol("Light Max Distance"), maxD);
                                         p.SetKeyValue(Symbol("Light Min Distance"), minD);
                                         p.SetKeyValue(Symbol("Light Groups"), Groups({"q"}));
                                     });
        ASSERT_NE(l, nullptr);
        lights.push_back(l);
    }
    LightGroup* g = mpScene->GetLightGroup(Symbol("q"), false);
    ASSERT_NE(g, nullptr);
    const auto plain = [](LightInstance*, float d) { return std::optional<float>(d); };
    const auto radii2 = [](LightInstance* l, float d) {
        if (d > l->mMaxDistance) return std::optional<float>(9999999.0f);
        return std::optional<float>(d > l->mMinDistance ? d - l->mMinDistance : 0.0f);
    };
    for (int trial = 0; trial < 200; ++trial) {
        const Vector3 p(coord(rng), coord(rng), coord(rng));
        const float tol = range(rng) - 0.5f;
        const auto lit3 = [](bool radii, float t) {
            return [radii, t](LightInstance* l, float d) -> std::optional<float> {
                if (l->mIntensity == 0.0f || l->mDimmer == 0.0f) return std::nullopt;
                if (!radii) return d;
                if (d >= l->mMaxDistance) {
                    if (d - l->mMaxDistance > t) return std::nullopt;
                    return l->mMaxDistance;
                }
                return d > l->mMinDistance ? d - l->mMinDistance : 0.0f;
            };
        };
        for (bool radii : {false, true}) {
            Ptr<LightInstance> r1 = lights[0], r2 = lights[1], r3 = lights[2];
            g->FindLight2PointLights(p, r1, r2, radii);
            EXPECT_EQ((std::vector<LightInstance*>{r1, r2}),
                      Oracle::Rank(lights, p, 1, 1e7f, radii ? std::function(radii2) : std::function(plain), 2));
            g->FindLight3PointLights(p, tol, r1, r2, r3, radii);
            EXPECT_EQ((std::vector<LightInstance*>{r1, r2, r3}),
                      Oracle::Rank(lights, p, 1, 1e7f, lit3(radii, tol), 3));
        }
        Ptr<LightInstance> d = lights[0], a = lights[0];
        g->FindDirectionalLight(p, d);
        EXPECT_EQ(d.get(), Oracle::Rank(lights, p, 0, 1e6f, plain, 1)[0]);
        g->FindLightLocalAmbient(p, a);
        EXPECT_EQ(a.get(), Oracle::Rank(lights, p, 2, 1e7f, plain, 1)[0]);
    }
}

// Kept mesh sets set their lights again while any local ambient light is on
// in their group, however far: a point light or one switched off is none.
TEST_F(LightTest, AGroupHasALocalAmbientLightWhileOneIsOn) {
    LightInstance* lamp = PointLight("Lamp", Vector3(1, 0, 0), "amb");
    LightGroup* g = mpScene->GetLightGroup(Symbol("amb"), false);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->HasLightLocalAmbient());
    LightInstance* glow = PointLight("Glow", Vector3(5e7f, 0, 0), "amb");
    ASSERT_NE(glow, nullptr);
    EXPECT_FALSE(g->HasLightLocalAmbient());
    glow->SetLightType(Type(LightType::eLocalAmbient));
    EXPECT_TRUE(g->HasLightLocalAmbient());   // beyond the nearest-light search, still there
    glow->SetOnOff(false);
    EXPECT_FALSE(g->HasLightLocalAmbient());
    lamp->SetLightType(Type(LightType::eLocalAmbient));
    EXPECT_TRUE(g->HasLightLocalAmbient());
    lamp->SetLightType(Type(LightType::ePointLight));
    EXPECT_FALSE(g->HasLightLocalAmbient());
}

TEST_F(LightTest, QueryEdgeCases) {
    LightInstance* near1 = PointLight("A", Vector3(1, 0, 0));
    LightInstance* near2 = PointLight("B", Vector3(-1, 0, 0));   // same distance, joined later
    LightGroup* g = mpScene->GetLightGroup(Symbol("g"), false);
    Ptr<LightInstance> r1, r2, r3;
    g->FindLight2PointLights(Vector3(0, 0, 0), r1, r2, false);
    EXPECT_EQ(r1.get(), near1);
    EXPECT_EQ(r2.get(), near2);
    g->FindLight3PointLights(Vector3(0, 0, 0), 0.0f, r1, r2, r3, false);
    EXPECT_EQ(r1.get(), near1);
    EXPECT_EQ(r2.get(), near2);
    EXPECT_EQ(r3.get(), nullptr);

    // Radii: 3 beyond its maximum is inside a tolerance of 5, outside one of 2.
    LightInstance* far = PointLight("Far", Vector3(0, 0, 0), "r");
    far->mMaxDistance = 2.0f;
    far->mMinDistance = 1.0f;
    LightGroup* r = mpScene->GetLightGroup(Symbol("r"), false);
    g->mLights.clear();
    g->FindLight3PointLights(Vector3(5, 0, 0), 5.0f, r1, r2, r3, true);
    EXPECT_EQ(r1.get(), nullptr);   // the group lost its lights
    r->FindLight3PointLights(Vector3(5, 0, 0), 5.0f, r1, r2, r3, true);
    EXPECT_EQ(r1.get(), far);
    r->FindLight3PointLights(Vector3(5, 0, 0), 2.0f, r1, r2, r3, true);
    EXPECT_EQ(r1.get(), nullptr);
    // The two-light query keeps it as a fallback.
    r->FindLight2PointLights(Vector3(50, 0, 0), r1, r2, true);
    EXPECT_EQ(r1.get(), far);

    // Outputs are cleared: a light switched off is not handed back from the last search.
    LightInstance* sun = MakeLight("Sun", Vector3(0, 0, 0), [](PropertySet& p) {
        p.SetKeyValue(Symbol("Light Type"), Type(LightType::eDirectional));
        p.SetKeyValue(Symbol("Light Turned On"), true);
        p.SetKeyValue(Symbol("Light Groups"), Groups({"r"}));
    });
    Ptr<LightInstance> dir;
    r->FindDirectionalLight(Vector3(0, 0, 0), dir);
    EXPECT_EQ(dir.get(), sun);
    r->FindLight2PointLights(Vector3(0, 0, 0), r1, r2, false);
    EXPECT_EQ(r1.get(), far);
    EXPECT_EQ(r2.get(), nullptr);
    Change(sun, "Light Turned On", false);
    Change(far, "Light Turned On", false);
    r->FindDirectionalLight(Vector3(0, 0, 0), dir);
    EXPECT_EQ(dir.get(), nullptr);
    r->FindLight2PointLights(Vector3(0, 0, 0), r1, r2, false);
    EXPECT_EQ(r1.get(), nullptr);
    EXPECT_EQ(r2.get(), nullptr);
    // A directional light a million away is not chosen.
    Change(sun, "Light Turned On", true);
    r->FindDirectionalLight(Vector3(1000000, 0, 0), dir);
    EXPECT_EQ(dir.get(), nullptr);
}

TEST_F(LightTest, ChangeCountOncePerMovedSwitchedOrRegroupedLight) {
    LightInstance* a = PointLight("A", Vector3(0, 0, 0));
    LightInstance* b = PointLight("B", Vector3(1, 0, 0));
    LightGroup* g = mpScene->GetLightGroup(Symbol("g"), false);
    const auto step = [&] {
        const int before = g->mChangeCount;
        g->PeriodicCall();
        return g->mChangeCount - before;
    };
    EXPECT_EQ(step(), 2);   // membership changed: positions and switches rebuilt
    EXPECT_EQ(step(), 0);
    a->GetAgent()->GetNode()->SetWorldPosition(Vector3(0, 0, 0.00001f));   // below the threshold
    EXPECT_EQ(step(), 0);
    a->GetAgent()->GetNode()->SetWorldPosition(Vector3(0, 3, 0));
    b->GetAgent()->GetNode()->SetWorldPosition(Vector3(0, 4, 0));
    EXPECT_EQ(step(), 2);
    Change(b, "Light Turned On", false);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), 0);
    Ptr<LightInstance> r1, r2;
    g->FindLight2PointLights(Vector3(0, 4, 0), r1, r2, false);
    EXPECT_EQ(r1.get(), a);
    EXPECT_EQ(r2.get(), nullptr);

    // Twice a member, removed in one go.
    g->AddLight(a);
    EXPECT_EQ(Members(g), (std::vector<LightInstance*>{a, b, a}));
    EXPECT_EQ(step(), 2);
    g->RemoveLight(a);
    EXPECT_EQ(Members(g), (std::vector<LightInstance*>{b}));
    g->RemoveLight(a);   // not a member: nothing changes
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(step(), 0);
    // The engine's frame reaches the group.
    a->GetAgent()->GetNode()->SetWorldPosition(Vector3(0, 3, 0));
    b->GetAgent()->GetNode()->SetWorldPosition(Vector3(9, 9, 9));
    const int before = g->mChangeCount;
    Periodic::CallPeriodics();
    EXPECT_EQ(g->mChangeCount, before + 1);
}

bool IsPeriodic(const void* object) {
    for (Periodic* p = Periodic::PeriodicList; p; p = p->GetNext())
        if (p == object) return true;
    return false;
}

TEST_F(LightTest, SceneMakesDefaultGroupAndShutdownDoesNotRemakeGroups) {
    PointLight("A", Vector3(0, 0, 0), "a");
    PointLight("B", Vector3(0, 0, 0), "b");
    std::vector<Symbol> names;
    for (LightGroup* g : mpScene->GetLightGroups()) names.push_back(g->mName);
    EXPECT_EQ(names, (std::vector<Symbol>{Symbol("default"), Symbol("a"), Symbol("b")}));
    LightGroup* a = mpScene->GetLightGroup(Symbol("A"), true);
    EXPECT_EQ(mpScene->GetLightGroups().size(), 3);
    EXPECT_TRUE(IsPeriodic(a));

    mpScene->Shutdown();
    EXPECT_TRUE(mpScene->GetLightGroups().empty());
    EXPECT_TRUE(mpScene->GetLightInstances().empty());
    EXPECT_FALSE(IsPeriodic(a));
    // Opened again, it starts with its default group and its lights' groups.
    mpScene->Initialize();
    EXPECT_NE(mpScene->GetLightGroup(Symbol("default"), false), nullptr);
}

// Lights made from a scene file's records choose as written.
TEST_F(LightTest, LightsFromASceneFile) {
    const auto lightClass = [&](const char* name, int type, float intensity, bool bump, const char* group) {
        PropertySet set;
        set.AddParent(Handle<PropertySet>("module_light.prop"), false);
        set.SetKeyValue(Symbol("Light Type"), Type(type));
        set.SetKeyValue(Symbol("Light Turned On"), true);
        set.SetKeyValue(Symbol("Light Intensity"), intensity);
        set.SetKeyValue(Symbol("Light Dimmer"), 1.0f);
        set.SetKeyValue(Symbol("Light Bump Light"), bump);
        set.SetKeyValue(Symbol("Light Color"), Color(1.0f, 0.5f, 0.25f, 1.0f));
        set.SetKeyValue(Symbol("Light Max Distance"), 0.5f);
        set.SetKeyValue(Symbol("Light Min Distance"), 0.2f);
        set.SetKeyValue(Symbol("Light Groups"), Groups({group, "default"}));
        ASSERT_TRUE(Save(set, name)) << ::testing::PrintToString(mLog);
    };
    lightClass("point_class.prop", LightType::ePointLight, 1.0f, false, "room");
    lightClass("bump_class.prop", LightType::ePointLight, 1.0f, true, "room");
    lightClass("dark_class.prop", LightType::ePointLight, 0.0f, false, "room");
    lightClass("sun_class.prop", LightType::eDirectional, 1.0f, false, "room");
    lightClass("ambient_class.prop", LightType::eLocalAmbient, 1.0f, false, "hall");
    {
        Scene s;
        s.SetName("Room");
        Handle<PropertySet> point("point_class.prop"), bump("bump_class.prop"), dark("dark_class.prop"),
            sun("sun_class.prop"), ambient("ambient_class.prop");
        s.AddAgent("KeyLamp", point, Vector3(0, 0, 3), Quaternion::kIdentity, false);
        s.AddAgent("Bumper", bump, Vector3(0, 0, 1), Quaternion::kIdentity, false);
        s.AddAgent("Fill", point, Vector3(0, 0, 2), Quaternion::kIdentity, false);
        s.AddAgent("Dark", dark, Vector3(0, 0, 0.5f), Quaternion::kIdentity, false);
        s.AddAgent("Sun", sun, Vector3(0, 10, 0), Quaternion::kIdentity, false);
        s.AddAgent("Glow", ambient, Vector3(0, 0, 0), Quaternion::kIdentity, false);
        ASSERT_TRUE(Save(s, "room.scene"));
    }
    Scene* room = Handle<Scene>("room.scene").GetObject();
    ASSERT_NE(room, nullptr);
    room->Initialize();
    const auto light = [&](const char* name) {
        Scene::AgentInfo* info = room->FindAgentInfo(Symbol(name));
        return info && info->mpAgent ? info->mpAgent->GetNode()->GetObjData<LightInstance>(Symbol::EmptySymbol, false)
                                     : nullptr;
    };
    LightInstance *key = light("KeyLamp"), *bumper = light("Bumper"), *fill = light("Fill"), *sunL = light("Sun");
    ASSERT_TRUE(key && bumper && fill && sunL && light("Dark") && light("Glow"));
    EXPECT_TRUE(key->mbKeyLight && !fill->mbKeyLight && bumper->mbBumpLight);
    EXPECT_EQ(key->mMaxDistance, 0.5f);
    EXPECT_EQ(key->mMinDistance, 0.2f);
    EXPECT_EQ(key->mColor, Color(1.0f, 0.5f, 0.25f, 1.0f));

    LightGroup* g = room->GetLightGroup(Symbol("Room"), false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Members(g).size(), 5);
    Ptr<LightInstance> r1, r2, r3, dir, amb;
    g->FindLight3PointLights(Vector3(0, 0, 0), 10.0f, r1, r2, r3, false);
    EXPECT_EQ((std::vector<LightInstance*>{r1, r2, r3}), (std::vector<LightInstance*>{bumper, fill, key}));
    g->FindLight2PointLights(Vector3(0, 0, 0), r1, r2, false);   // dark lights count here
    EXPECT_EQ((std::vector<LightInstance*>{r1, r2}), (std::vector<LightInstance*>{light("Dark"), bumper}));
    g->FindDirectionalLight(Vector3(0, 0, 0), dir);
    EXPECT_EQ(dir.get(), sunL);
    g->FindLightLocalAmbient(Vector3(0, 0, 0), amb);
    EXPECT_EQ(amb.get(), nullptr);   // the ambient light lives in another group
    room->GetLightGroup(Symbol("hall"), false)->FindLightLocalAmbient(Vector3(0, 0, 0), amb);
    EXPECT_EQ(amb.get(), light("Glow"));
    EXPECT_EQ(Members(room->GetLightGroup(Symbol("default"), false)).size(), 6);
    room->Shutdown();
}

}  // namespace
