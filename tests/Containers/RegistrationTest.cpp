// Start-up registration order, the engine-wide globals, and the dependency loader.
#include "ScopedValue.h"
#include <gtest/gtest.h>

#include <vector>

#include "Containers/DependencyLoader.h"
#include "Containers/MetaInitialize.h"
#include "Containers/StdGlobals.h"
#include "Foundation/GPool.h"
#include "ObjectModel/ObjectModelServices.h"
#include "StreamTestUtil.h"

namespace {

std::vector<int> gOrder;

}  // namespace

TEST(MetaInitialize, RunsStagesInOrderThenTypesOnce) {
    gOrder.clear();
    Meta::AddTypeRegistration([] { gOrder.push_back(100); });
    Meta::AddIntrinsicInstaller(Meta::eInstall_CreateAnimAdditiveMixer, [] { gOrder.push_back(13); });
    Meta::AddIntrinsicInstaller(Meta::eInstall_Serialize, [] { gOrder.push_back(0); });
    Meta::AddIntrinsicInstaller(Meta::eInstall_ObjectState, [] { gOrder.push_back(4); });
    Meta::AddIntrinsicInstaller(Meta::eInstall_Serialize, [] { gOrder.push_back(1); });
    Meta::AddResourceTypeRegistration([] { gOrder.push_back(200); });
    Meta::Initialize();
    Meta::Initialize();
    EXPECT_EQ(gOrder, (std::vector<int>{0, 1, 4, 13, 100}));
    EXPECT_TRUE(Meta::IsInitialized());
    EXPECT_NE(MetaClassDescription::FindMetaClassDescription(Symbol("DCArray<String>")), nullptr);
    EXPECT_NE(MetaClassDescription::FindMetaClassDescription(Symbol("DependencyLoader<1>")), nullptr);
    Meta::Initialize2();
    Meta::Initialize2();
    EXPECT_EQ(gOrder.back(), 200);
    EXPECT_EQ(gOrder.size(), 6u);
}

TEST(MetaInitialize, RegistersAgainAfterShutdownAndRunsLateAdditionsAtOnce) {
    static int sLate = 0;
    sLate = 0;
    Meta::Initialize();
    Meta::AddTypeRegistration([] { ++sLate; });
    EXPECT_EQ(sLate, 1);
    EXPECT_TRUE(StdGlobals::IsInitialized());

    StdGlobals::Shutdown();
    MetaClassDescription::Shutdown();
    EXPECT_FALSE(Meta::IsInitialized());
    EXPECT_EQ(MetaClassDescription::FindMetaClassDescription(Symbol("Vector2")), nullptr);
    Meta::Initialize();
    EXPECT_TRUE(Meta::IsInitialized());
    EXPECT_EQ(sLate, 2);
    EXPECT_TRUE(StdGlobals::IsInitialized());
    EXPECT_NE(MetaClassDescription::FindMetaClassDescription(Symbol("Vector2")), nullptr);
    EXPECT_NE(MetaClassDescription::FindMetaClassDescription(Symbol("DCArray<String>")), nullptr);
}

TEST(StdGlobals, ModuleFilesAndSceneKeys) {
    StdGlobals::Initialize();
    EXPECT_EQ(StdGlobals::kSceneModuleFile, "module_scene.prop");
    EXPECT_EQ(StdGlobals::kWalkAnimatorModuleFile, "module_walk_animator.prop");
    EXPECT_EQ(StdGlobals::kDialogChoiceModuleFile, "module_dialog_choice.prop");
    EXPECT_EQ(Symbol(StdGlobals::kCameraModuleFile).GetCRC(), 0x8CC030E4D4AC8F1Bull);
    EXPECT_EQ(StdGlobals::kSceneTransientKey.GetCRC(), 0xC120B5E7442846DAull);
    EXPECT_EQ(StdGlobals::kSceneStartRotKey, Symbol("Scene: Start Quaterion"));
    const StdGlobals::PoolSpec* mixer = StdGlobals::FindPoolSpec("AnimationMixerValueInfo");
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->mElementSize, 32);
    EXPECT_EQ(mixer->mInitialCount, 6144);
    EXPECT_EQ(mixer->mGrowCount, 2048);
    EXPECT_EQ(mixer->mHeapType, -2);
    EXPECT_EQ(StdGlobals::FindPoolSpec("NoSuchPool"), nullptr);

    GPool* lights = StdGlobals::GetGlobalPool("LightInstance", 8);
    ASSERT_NE(lights, nullptr);
    EXPECT_STREQ(lights->GetName(), "LightInstance");
    EXPECT_GE(lights->GetBlockSize(), 156);
    GPool* meshes = StdGlobals::GetGlobalPool("RenderObject_Mesh", 600);  // sized by its record
    ASSERT_NE(meshes, nullptr);
    EXPECT_GE(meshes->GetBlockSize(), 600);
    EXPECT_EQ(StdGlobals::GetGlobalPool("RenderObject_Mesh", 600), meshes);
    EXPECT_EQ(StdGlobals::GetGlobalPool("NoSuchPool", 4), nullptr);
}

TEST(StdGlobals, InitializersRunInOrderAndShutDownInReverse) {
    static std::vector<int> order;
    order.clear();
    StdGlobals::Shutdown();
    StdGlobals::AddInitializer([] { order.push_back(1); }, [] { order.push_back(-1); });
    StdGlobals::AddInitializer([] { order.push_back(2); }, [] { order.push_back(-2); });
    StdGlobals::Initialize();
    StdGlobals::Initialize();
    StdGlobals::Shutdown();
    EXPECT_EQ(order, (std::vector<int>{1, 2, -2, -1}));
}

TEST(DependencyLoader, SerializesFlagAndListThenLoads) {
    static std::vector<String> loaded;
    loaded.clear();
    DependencyLoader<1> none;
    PlainMemoryFile empty;
    ASSERT_TRUE(WriteObject(empty, none));
    EXPECT_TRUE(EndsWith(FileBytes(empty), "0"));

    DependencyLoader<1> deps;
    deps.AddResource("a.prop");
    deps.AddResource("b.d3dtx");
    PlainMemoryFile file;
    ASSERT_TRUE(WriteObject(file, deps));
    EXPECT_TRUE(EndsWith(FileBytes(file), "1" + U32(2) + Str("a.prop") + Str("b.d3dtx")));
    DependencyLoader<1> back;
    {
        ScopedValue<Service<void(const String&)>> load(GetObjectModelServices().mDependencies.mLoadResource,
                                                       [](const String& name) { loaded.push_back(name); });
        ASSERT_TRUE(ReadObject(file, back));
    }
    ASSERT_NE(back.GetResources(), nullptr);
    EXPECT_TRUE(DependencyLoader<1>::Equivalent(deps, back));
    EXPECT_EQ(loaded, (std::vector<String>{"a.prop", "b.d3dtx"}));
}
