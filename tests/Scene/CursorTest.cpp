// The game cursor: its billboard at the cursor position (clamped to the area,
// alpha-tested), the settings read from cursor property sets, and rolling onto
// and off agents with a rollover (settings switched, or the script called).
#include "ModuleFixture.h"

#include <vector>

#include "Game/GameWindow.h"
#include "Render/Q5Texture.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"

namespace {

class CursorTest : public ModuleFixture {
protected:
    void SetUp() override {
        ModuleFixture::SetUp();
        mSaved = GetRenderServices().mUtility.mDraw;
        GetRenderServices().mUtility.mDraw = [this](const Q5OverlayDraw& d) {
            mDraws.push_back(d);
            return true;
        };
        mpCache->AddCachedObject("arrow.d3dtx", new Q5Texture());
        mpCache->AddCachedObject("hand.d3dtx", new Q5Texture());
        mDefault = Handle<PropertySet>(mpCache->AddCachedObject("cursor_default.prop", new PropertySet()));
        mDefault->SetKeyValue(Symbol("Cursor Size"), 24.0f);
        mDefault->SetKeyValue(Symbol("Cursor Offset X"), 1.0f);
        mDefault->SetKeyValue(Symbol("Cursor Offset Y"), 1.0f);
        mDefault->SetKeyValue(Symbol("Cursor Texture"), Handle<Q5Texture>("arrow.d3dtx"));
        mHand = Handle<PropertySet>(mpCache->AddCachedObject("cursor_hand.prop", new PropertySet()));
        mHand->SetKeyValue(Symbol("Cursor Size"), 40.0f);
        mHand->SetKeyValue(Symbol("Cursor Texture"), Handle<Q5Texture>("hand.d3dtx"));
        RenderDevice::SetCursorProps(mDefault);
        RenderDevice::mbDrawCursor = true;
        mpWindow->ShowCursor(false);
        SetDeviceRect(CRect{0, 0, 480, 320});
    }
    void TearDown() override {
        RenderDevice::ReleaseCursorObjects();
        RenderDevice::mbDrawCursor = false;
        RenderDevice::SetRolledOnCallback("");
        RenderDevice::SetRolledOffCallback("");
        RenderDevice::mCursorSize = 24.0f;
        RenderDevice::mCursorOffsetX = RenderDevice::mCursorOffsetY = 1.0f;
        GameWindow::msLastCursorPos = CPoint{};
        GetRenderServices().mUtility.mDraw = mSaved;
        mDefault.Clear();
        mHand.Clear();
        ModuleFixture::TearDown();
    }
    Agent* Door() {
        return Boxed(SceneNamed("room"), "door", Vector3(0, 0, 5), Vector3(-1, -1, -1), Vector3(1, 1, 1),
                     {"module_selectable.prop", "module_rollover.prop"},
                     [&](PropertySet& p) { p.SetKeyValue(Symbol("Rollover Cursor Props"), mHand); });
    }
    static void PointAt(int x, int y) {
        GameWindow::msbCursorEnabled = false;
        GameWindow::msLastCursorPos = CPoint{x, y};
    }

    Service<bool(const Q5OverlayDraw&)> mSaved;
    std::vector<Q5OverlayDraw> mDraws;
    Handle<PropertySet> mDefault, mHand;
};

}  // namespace

TEST_F(CursorTest, BillboardAtTheCursorClampedToTheArea) {
    struct Case { int x, y; float px, py; };
    // Pixel space y grows upwards: the billboard's lower edge is height - y - size + offset.
    const Case cases[] = {{-5, 10000, 0 + 1, 320 - 320 - 24 + 1}, {100, 50, 101, 320 - 50 - 24 + 1},
                          {900, -7, 481, 320 - 0 - 24 + 1}};
    for (const Case& c : cases) {
        mDraws.clear();
        PointAt(c.x, c.y);
        RenderDevice::DrawCursor();
        ASSERT_EQ(mDraws.size(), 1u) << c.x;
        const Q5OverlayDraw& d = mDraws[0];
        EXPECT_EQ(d.mPosition, Vector3(c.px, c.py, 0)) << c.x;
        EXPECT_EQ(d.mScale, Vector3(24, 24, 1));
        EXPECT_EQ(d.mBlendMode, RenderDevice::kBlendAlphaTest);
        EXPECT_EQ(d.mpTexture, Handle<Q5Texture>("arrow.d3dtx").GetObject());
        // The pixel space is the area: x 0..480 and y 0..320 onto the screen.
        EXPECT_FLOAT_EQ(d.mProjection.m[0][0], 2.0f / 480.0f);
        EXPECT_FLOAT_EQ(d.mProjection.m[1][1], 2.0f / 320.0f);
    }
}

TEST_F(CursorTest, NothingWhileTheSystemCursorShowsOrWithoutATexture) {
    PointAt(10, 10);
    mpWindow->ShowCursor(true);
    RenderDevice::DrawCursor();
    EXPECT_TRUE(mDraws.empty());
    mpWindow->ShowCursor(false);
    RenderDevice::SetCursorTexture(Handle<Q5Texture>());
    RenderDevice::DrawCursor();
    EXPECT_TRUE(mDraws.empty());
    RenderDevice::mbDrawCursor = false;
    RenderDevice::ResetCursor();
    RenderDevice::DrawCursor();
    EXPECT_TRUE(mDraws.empty());
}

// The host hides the system pointer on this answer: it must say whether the
// frame shows the cursor, or the player sees two cursors or none. Clamped to
// the area's right or lower edge, the billboard lies just outside it.
TEST_F(CursorTest, IsCursorDrawnAnswersWhetherTheFrameShowsTheCursor) {
    struct Case { bool shown, systemCursor, texture; int x, y; bool seen; };
    const Case cases[] = {
        {true, false, true, 10, 10, true},    {false, false, true, 10, 10, false},
        {true, true, true, 10, 10, false},    {true, false, false, 10, 10, false},
        {true, false, true, -50, -50, true},  {true, false, true, 478, 319, true},
        {true, false, true, 479, 100, false}, {true, false, true, 900, 100, false},
        {true, false, true, 100, 5000, true},   // its top row shows at the foot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << c.systemCursor << c.texture << " at " << c.x << ", " << c.y);
        mDraws.clear();
        PointAt(c.x, c.y);
        RenderDevice::mbDrawCursor = c.shown;
        mpWindow->ShowCursor(c.systemCursor);
        RenderDevice::SetCursorTexture(c.texture ? Handle<Q5Texture>("arrow.d3dtx") : Handle<Q5Texture>());
        RenderDevice::DrawCursor();
        EXPECT_EQ(RenderDevice::IsCursorDrawn(), c.seen);
        if (c.seen) {
            EXPECT_EQ(mDraws.size(), 1u);
        } else if (!c.shown || c.systemCursor || !c.texture) {
            EXPECT_TRUE(mDraws.empty());
        }
    }
}

TEST_F(CursorTest, RollingOnSwitchesToTheRolloverSettingsAndBack) {
    Agent* door = Door();
    RenderDevice::HandleRollOn(door);
    EXPECT_EQ(RenderDevice::mCursorSize, 40.0f);
    EXPECT_EQ(RenderDevice::GetCursorTexture().GetObject(), Handle<Q5Texture>("hand.d3dtx").GetObject());
    EXPECT_EQ(RenderDevice::mpCurrRolledOnAgent.get(), door);
    RenderDevice::HandleRollOff();
    EXPECT_EQ(RenderDevice::mCursorSize, 24.0f);
    EXPECT_EQ(RenderDevice::GetCursorTexture().GetObject(), Handle<Q5Texture>("arrow.d3dtx").GetObject());
    EXPECT_EQ(RenderDevice::mpCurrRolledOnAgent.get(), nullptr);
}

TEST_F(CursorTest, WithCallbacksTheScriptIsCalledAndTheSettingsStay) {
    Run("rolled = {} function OnRoll(a, b) rolled[#rolled + 1] = 'on ' .. type(a) .. ' ' .. tostring(b) end\n"
        "function OffRoll(a) rolled[#rolled + 1] = 'off ' .. type(a) end");
    RenderDevice::SetRolledOnCallback("OnRoll");
    RenderDevice::SetRolledOffCallback("OffRoll");
    Agent* door = Door();
    RenderDevice::HandleRollOn(door);
    EXPECT_EQ(RenderDevice::mCursorSize, 24.0f);
    RenderDevice::HandleRollOff();
    RenderDevice::HandleRollOff();   // nobody rolled on: nothing
    EXPECT_EQ(Run("return table.concat(rolled, ',')"), "on table nil,off table");
    // An agent without a rollover is not rolled onto.
    Agent* plain = Cube(SceneNamed("room"), "plain", Vector3(0, 0, 9));
    RenderDevice::HandleRollOn(plain);
    EXPECT_EQ(RenderDevice::mpCurrRolledOnAgent.get(), nullptr);
}

TEST_F(CursorTest, TheCursorFollowsTheAgentUnderIt) {
    Agent* door = Door();
    PointAt(kCx, kCy);
    SetDeviceRect(CRect{0, 0, 640, 480});
    RenderDevice::DrawCursor();
    EXPECT_EQ(RenderDevice::mpCurrRolledOnAgent.get(), door);
    ASSERT_EQ(mDraws.size(), 1u);
    EXPECT_EQ(mDraws[0].mScale, Vector3(40, 40, 1));
    PointAt(5, 5);
    RenderDevice::DrawCursor();
    EXPECT_EQ(RenderDevice::mpCurrRolledOnAgent.get(), nullptr);
    EXPECT_EQ(mDraws.back().mScale, Vector3(24, 24, 1));
}
