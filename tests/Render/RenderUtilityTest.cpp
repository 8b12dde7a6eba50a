// The render utilities without a screen: the splash loop over its images in
// name order, 2.5 s of an injected clock each, a missing image taking no time;
// the full-screen rectangle's 16:9 fit; billboards in their pixel space.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Foundation/Thread.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"
#include "ScopedValue.h"

namespace {

class RenderUtilityTest : public testing::Test {
protected:
    void SetUp() override {
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
        mpCache = std::make_unique<ObjCacheMgr>();
        ObjCacheMgr::spGlobalObjCache = mpCache.get();
        GetRenderServices().mUtility = RenderUtility::Services();
        auto& s = GetRenderServices().mUtility;
        s.mDraw = [this](const Q5OverlayDraw& d) {
            mDraws.push_back({d, mNow});
            return true;
        };
        s.mSeconds = [this] { return mNow += 0.25; };
        s.mBeginScene = [] { return true; };
        s.mPresent = [this] { ++mPresents; };
        s.mProcessExitRequests = [this](bool) { ++mExitChecks; return false; };
    }
    void TearDown() override {
        GetRenderServices().mUtility = RenderUtility::Services();
        ObjCacheMgr::spGlobalObjCache = nullptr;
        mpCache.reset();
    }
    struct Draw {
        Q5OverlayDraw mDraw;
        double        mAt;
    };
    std::unique_ptr<ObjCacheMgr> mpCache;
    std::vector<Draw> mDraws;
    double mNow = 100.0;
    int mPresents = 0, mExitChecks = 0;
};

}  // namespace

TEST_F(RenderUtilityTest, SplashImagesShowInNameOrderForTheirTimeEach) {
    Q5Texture* first = new Q5Texture();
    Q5Texture* second = new Q5Texture();
    mpCache->AddCachedObject("qvn_splash1.d3dtx", first);
    mpCache->AddCachedObject("qvn_splash2.d3dtx", second);
    std::vector<String> asked;
    GetRenderServices().mUtility.mGetResourceNames = [&](std::set<String>& names, const StringMask& mask) {
        asked.push_back(mask);
        // Listed out of order, and one that does not load.
        for (const char* n : {"qvn_splash2.d3dtx", "qvn_splash0.d3dtx", "qvn_splash1.d3dtx"}) names.insert(n);
    };
    RenderUtility::DisplaySlashScreens();
    EXPECT_EQ(asked, std::vector<String>{"qvn_splash*.*"});
    ASSERT_FALSE(mDraws.empty());
    size_t firstEnd = 0;
    while (firstEnd < mDraws.size() && mDraws[firstEnd].mDraw.mpTexture == first) ++firstEnd;
    ASSERT_GT(firstEnd, 0u);
    ASSERT_LT(firstEnd, mDraws.size());
    for (size_t i = firstEnd; i < mDraws.size(); ++i) EXPECT_EQ(mDraws[i].mDraw.mpTexture, second);
    // Each image from its first frame to its last covers 2.5 s of the clock; the one that does not load takes none.
    const double shown1 = mDraws[firstEnd - 1].mAt - mDraws[0].mAt + 0.25;
    const double shown2 = mDraws.back().mAt - mDraws[firstEnd].mAt + 0.25;
    EXPECT_GE(shown1, 2.5);
    EXPECT_LT(shown1, 2.5 + 0.5);
    EXPECT_GE(shown2, 2.5);
    EXPECT_LT(shown2, 2.5 + 0.5);
    EXPECT_LT(mNow - 100.0, 5.0 + 1.0);
    EXPECT_EQ(mPresents, int(mDraws.size()));
    EXPECT_EQ(mExitChecks, mPresents);
    // Full-screen, white, keeping the aspect, no depth test.
    EXPECT_EQ(mDraws[0].mDraw.mColor, Color(1, 1, 1, 1));
    EXPECT_FALSE(mDraws[0].mDraw.mbDepthTest);
}

TEST_F(RenderUtilityTest, NoSplashImagesTakeNoTime) {
    RenderUtility::DisplaySlashScreens();
    EXPECT_TRUE(mDraws.empty());
    EXPECT_EQ(mNow, 100.0);
}

TEST_F(RenderUtilityTest, FullScreenRectangleFitsSixteenByNine) {
    ScopedValue<Q5RenderViewport> viewport(RenderDevice::mViewport, Q5RenderViewport(480, 320, 0, 0, 0.0f, 1.0f));
    ScopedValue<int> orientation(RenderDevice::mCurrentDeviceOrientation, 0);
    Q5Texture tex;
    RenderUtility::DrawRectFullScreen(&tex, Color(1, 1, 1, 1), true);
    RenderUtility::DrawRectFullScreen(&tex, Color(1, 1, 1, 1), false);
    ASSERT_EQ(mDraws.size(), 2u);
    // x from (1 - r) / 2 to that + r, r = 1.5 / (16 / 9) = 0.84375.
    const float r = 0.84375f;
    EXPECT_FLOAT_EQ(mDraws[0].mDraw.mProjection.m[0][0], 2.0f / r);
    EXPECT_FLOAT_EQ(mDraws[0].mDraw.mProjection.m[3][0], -1.0f / r);
    EXPECT_FLOAT_EQ(mDraws[1].mDraw.mProjection.m[0][0], 2.0f);
    EXPECT_EQ(mDraws[0].mDraw.mPrimitive, 6u);   // the unit quad as a fan of 2 triangles
    EXPECT_EQ(mDraws[0].mDraw.mNumPrimitives, 2);
    EXPECT_EQ(mDraws[0].mDraw.mBlendMode, RenderDevice::kBlendNormal);
}
