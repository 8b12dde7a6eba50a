// The mesh render object's type (its members, walked by the generic
// operations, and its abstract base) and the pool its objects come from.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Render/RenderObject_Mesh.h"

namespace {

struct MemberRow {
    const char* mName;
    const char* mType;
};

std::vector<std::string> NamesOf(const MetaClassDescription* d) {
    std::vector<std::string> names;
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.push_back(m->mName.c_str());
    return names;
}

const MetaMemberDescription* Member(const MetaClassDescription* d, const char* name) {
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
        if (m->mName == name) return m;
    return nullptr;
}

template <class T>
T& At(void* object, const MetaMemberDescription* m) {
    return *reinterpret_cast<T*>(static_cast<char*>(object) + m->mOffset);
}

TEST(MeshObjectType, MembersAreRegisteredInOrderWithTheirTypesAndPlaces) {
    const MetaClassDescription* d = MetaClassDescription_Typed<RenderObject_Mesh>::GetMetaClassDescription();
    const MemberRow expected[] = {
        {"Baseclass_RenderObjectInterface", "RenderObjectInterface"},
        {"mbDraw", "bool"}, {"mbCameraFacing", "bool"}, {"mCamFacingType", "CameraFacingTypes"},
        {"mbZTest", "bool"}, {"mbZWrite", "bool"}, {"mbZWriteAlpha", "bool"}, {"mbZ3DAlpha", "bool"},
        {"mZFunc", "ZTestFunction"}, {"mbColorWrite", "bool"}, {"mbCulling", "bool"}, {"mbShowNormals", "bool"},
        {"mbShowTangents", "bool"}, {"mbShowBounds", "bool"}, {"mObjectScale", "float"}, {"mAxisScale", "Vector3"},
        {"mhD3DMesh", "Handle<D3DMesh>"}, {"mSharedSkeletonAgentName", "String"}, {"mbShareSkeleton", "bool"},
        {"mRenderMeshID", "int"}, {"mTextureInstances", "DCArray<RenderObject_Mesh::TextureInstance>"},
        {"mbPreparedToDraw", "bool"}, {"mLightMapTextureInstances", "DCArray<RenderObject_Mesh::TextureInstance>"},
        {"mbCastShadows", "bool"}, {"mbReceiveShadowsNew", "bool"}, {"mbCast2DShadows", "bool"},
        {"mRecShadowsIntensity", "float"}, {"mbConstantAlpha", "bool"}, {"mAlphaStreamValue", "float"},
        {"mbForceAsAlpha", "bool"}, {"mbHasGlow", "bool"}, {"mbHasAlpha", "bool"},
    };
    ASSERT_EQ(NamesOf(d).size(), std::size(expected));
    const MetaMemberDescription* m = d->mpFirstMember;
    for (const MemberRow& row : expected) {
        EXPECT_EQ(m->mName, row.mName);
        EXPECT_EQ(m->GetMemberClassDescription()->GetToolDescriptionName(), row.mType) << row.mName;
        m = m->mpNextMember;
    }
    EXPECT_TRUE(Member(d, "Baseclass_RenderObjectInterface")->mFlags & MetaMemberFlag_BaseClass);

    // The offsets reach the object's own fields, through the base class too.
    auto mesh = std::make_unique<RenderObject_Mesh>(nullptr);
    At<float>(mesh.get(), Member(d, "mObjectScale")) = 2.5f;
    At<bool>(mesh.get(), Member(d, "mbHasAlpha")) = true;
    At<float>(mesh.get(), Member(d, "mAlphaStreamValue")) = 0.25f;
    At<DCArray<RenderObject_Mesh::TextureInstance>>(mesh.get(), Member(d, "mLightMapTextureInstances")).Push_Back();
    EXPECT_EQ(mesh->mObjectScale, 2.5f);
    EXPECT_TRUE(mesh->mbHasAlpha);
    EXPECT_EQ(mesh->mAlphaStreamValue, 0.25f);
    EXPECT_EQ(mesh->mLightMapTextureInstances.GetSize(), 1);
    EXPECT_EQ(mesh->mTextureInstances.GetSize(), 0);

    const MetaMemberDescription* base = Member(d, "Baseclass_RenderObjectInterface");
    const MetaClassDescription* b = base->GetMemberClassDescription();
    void* asBase = static_cast<char*>(static_cast<void*>(mesh.get())) + base->mOffset;
    EXPECT_EQ(asBase, static_cast<void*>(static_cast<RenderObjectInterface*>(mesh.get())));
    At<int>(asBase, Member(b, "mRenderLayer")) = 7;   // through the base's own member
    EXPECT_EQ(mesh->GetRenderLayer(), 7);

    // The texture instances are a type without members.
    EXPECT_EQ(MetaClassDescription_Typed<RenderObject_Mesh::TextureInstance>::GetMetaClassDescription()->mpFirstMember,
              nullptr);
}

TEST(MeshObjectType, TheBaseIsAbstractAndDeletesTheWholeObject) {
    MetaClassDescription* d = MetaClassDescription_Typed<RenderObjectInterface>::GetMetaClassDescription();
    EXPECT_EQ(NamesOf(d), (std::vector<std::string>{"mpScene", "mpAgent", "mRenderLayer"}));
    EXPECT_TRUE(!d->mGlue.New || d->mGlue.New() == nullptr);   // nothing is made
    EXPECT_FALSE(d->CanConstruct());
    // Deleting through the base's glue runs the mesh object's destructor and
    // gives its block back to its pool.
    const int before = RenderObject_Mesh::smMyGPool.GetNumAllocatedBytes();
    RenderObjectInterface* obj = new RenderObject_Mesh(nullptr);
    EXPECT_GT(RenderObject_Mesh::smMyGPool.GetNumAllocatedBytes(), before);
    ASSERT_NE(d->mGlue.Delete, nullptr);
    d->mGlue.Delete(obj);
    EXPECT_EQ(RenderObject_Mesh::smMyGPool.GetNumAllocatedBytes(), before);
}

TEST(MeshObjectPool, HoldsAThousandAndTwentyFourObjectsThenGrowsBySixtyFour) {
    GPool& pool = RenderObject_Mesh::smMyGPool;
    GPool::ManageMemory();   // pages grown by earlier tests go back
    ASSERT_EQ(pool.GetNumAllocatedBytes(), 0);
    EXPECT_STREQ(pool.GetName(), "RenderObject_Mesh");
    const int block = pool.GetBlockSize();
    EXPECT_GE(block, int(sizeof(RenderObject_Mesh)));
    std::vector<std::unique_ptr<RenderObject_Mesh>> objects;
    auto fill = [&](int pooledBlocks) {
        // Until every pooled block is handed out.
        for (int i = 0; i <= pooledBlocks && pool.GetNumAllocatedBytes() < pooledBlocks * block; ++i)
            objects.push_back(std::make_unique<RenderObject_Mesh>(nullptr));
        ASSERT_EQ(pool.GetNumAllocatedBytes(), pooledBlocks * block);
    };
    objects.push_back(std::make_unique<RenderObject_Mesh>(nullptr));
    EXPECT_EQ(pool.GetNumPooledBytes(), 1024 * block);   // the first page, made on first use
    fill(1024);
    EXPECT_EQ(pool.GetNumPooledBytes(), 1024 * block);   // full, not grown yet
    objects.push_back(std::make_unique<RenderObject_Mesh>(nullptr));
    EXPECT_EQ(pool.GetNumPooledBytes(), (1024 + 64) * block);
    fill(1024 + 64);
    objects.push_back(std::make_unique<RenderObject_Mesh>(nullptr));
    EXPECT_EQ(pool.GetNumPooledBytes(), (1024 + 128) * block);
    const int allocated = pool.GetNumAllocatedBytes();
    objects.pop_back();
    EXPECT_EQ(pool.GetNumAllocatedBytes(), allocated - block);   // back to the pool
    objects.clear();
    EXPECT_EQ(pool.GetNumAllocatedBytes(), 0);
}

}  // namespace
