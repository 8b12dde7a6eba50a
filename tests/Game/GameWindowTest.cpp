// The game window: play mode's message table, coordinate conversions against
// the logical screen, the cursor, agent picking and the window modes.
#include "InputFixture.h"
#include "Game/GameServices.h"

#include "Game/GameWindowModes.h"
#include "Platforms/iPhone/GameWindow_iPhone.h"
#include "Game/InputCodes.h"
#include "Render/RenderDevice.h"
#include "Shell/EAGLView.h"
#include "Shell/iPhone_Shell.h"

using E = InputMapper;

// A headless 64x48 back buffer, upright, so the logical screen is 64x48.
class GameWindowTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        HostDisplayConfig config;
        config.mbHeadless = true;
        config.mWidth = 64;
        config.mHeight = 48;
        mpView = EAGLView::initWithConfig(config);
        ASSERT_NE(mpView, nullptr);
        mOrientation = RenderDevice::mCurrentDeviceOrientation;
        RenderDevice::mCurrentDeviceOrientation = 0;
        iPhone_GetBackBufferSize(RenderDevice::sBackbufferWidth, RenderDevice::sBackbufferHeight);
        GameWindow::msLastCursorPos = CPoint(-1, -1);
        GameWindow::msbCursorEnabled = true;
    }
    void TearDown() override {
        RenderDevice::mCurrentDeviceOrientation = mOrientation;
        RenderDevice::sBackbufferWidth = RenderDevice::sBackbufferHeight = 0;
        delete mpView;
        InputTest::TearDown();
    }
    EAGLView* mpView = nullptr;
    int mOrientation = 0;
};

struct Queued { int code, type; float x, y; const char* agent; };

static std::vector<Queued> TakeQueued() {
    std::vector<Queued> out;
    for (const E::RawEvent& e : E::smPendingEvents) {
        Agent* a = e.mAgent.Get();
        out.push_back({e.mKey, e.mType, e.mX, e.mY, a ? a->GetName().c_str() : ""});
        EXPECT_EQ(e.mController, -1);
        EXPECT_TRUE(e.mIMAPFilter.IsEmpty());
    }
    E::smPendingEvents.Clear();
    return out;
}

TEST_F(GameWindowTest, PlayModeTurnsWindowMessagesIntoRawEvents) {
    MakeWindow();
    mWindow->mCursor = CPoint(16, 36);   // (0.25, 0.75) of the screen
    spAgentAtCursor = NewAgent("Lamp");
    const struct { unsigned long msg; long a; bool handled; int code, type; bool atCursor, withAgent; } cases[] = {
        {1, 'a', true, 65, 0, true, true},     {1, 0xF704, true, 112, 0, true, true},
        {1, 300, true, 0, 0, false, false},    {2, 'b', true, 66, 1, true, true},
        {3, 0, true, 768, 0, true, true},      {3, 1, true, 769, 0, true, true},
        {3, 2, true, 770, 0, true, true},      {3, 7, true, 0, 0, false, false},
        {4, 0, true, 768, 1, true, true},      {4, 2, true, 770, 1, true, true},
        {5, 0, true, 784, 0, true, false},     {6, 1, true, 801, 1, true, true},
        {6, 0, true, 802, 1, true, true},      {6, -2, true, 802, 1, true, true},
        {7, 0, true, 772, 1, true, true},      {7, 1, true, 769, 1, true, true},
        {7, 2, true, 770, 1, true, true},      {8, 0, true, 0, 0, false, false},
        {9, 0, true, 0, 0, false, false},      {10, 0, true, 0, 0, false, false},
        {15, 0, true, 1304, 0, false, false},  {16, 0, true, 1304, 1, false, false},
        {17, 0, true, 1305, 0, false, false},  {18, 0, true, 1305, 1, false, false},
        {0, 0, false, 0, 0, false, false},     {11, 0, false, 0, 0, false, false},
        {14, 0, false, 0, 0, false, false},    {19, 0, false, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        const std::string what = "message " + std::to_string(c.msg) + " a=" + std::to_string(c.a);
        EXPECT_EQ(mWindow->GetCurrentMode()->ProcessMessage(c.msg, c.a, 0, 0), c.handled) << what;
        const std::vector<Queued> q = TakeQueued();
        if (c.code == 0) {
            EXPECT_TRUE(q.empty()) << what;
            continue;
        }
        ASSERT_EQ(q.size(), 1u) << what;
        EXPECT_EQ(q[0].code, c.code) << what;
        EXPECT_EQ(q[0].type, c.type) << what;
        EXPECT_FLOAT_EQ(q[0].x, c.atCursor ? 0.25f : 0.0f) << what;
        EXPECT_FLOAT_EQ(q[0].y, c.atCursor ? 0.75f : 0.0f) << what;
        EXPECT_STREQ(q[0].agent, c.withAgent ? "Lamp" : "") << what;
    }
}

TEST_F(GameWindowTest, ConversionsUseTheLogicalScreenAndTheDeviceRectangle) {
    EXPECT_EQ(GameWindow::ScreenRelativeToAbsolute(Vector2(0.5f, 0.5f)), CPoint(0, 0));   // no window yet
    EXPECT_FLOAT_EQ(GameWindow::ScreenAbsoluteToRelative(CPoint(64, 48)).x, 0.0f);
    EXPECT_FLOAT_EQ(GameWindow::GetCursorPosRelative().x, 0.0f);
    EXPECT_EQ(GameWindow::DeviceRelativeToAbsolute(Vector2(1.0f, 1.0f)), CPoint(0, 0));
    MakeWindow();
    mWindow->SetDeviceRect(CRect{0, 0, 200, 100});
    const Vector2 corner = GameWindow::ScreenAbsoluteToRelative(CPoint(64, 48));
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    const Vector2 mid = GameWindow::ScreenAbsoluteToRelative(CPoint(16, 12));
    EXPECT_FLOAT_EQ(mid.x, 0.25f);
    EXPECT_FLOAT_EQ(mid.y, 0.25f);
    EXPECT_EQ(GameWindow::ScreenRelativeToAbsolute(Vector2(0.5f, 0.25f)), CPoint(32, 12));
    EXPECT_EQ(GameWindow::ScreenRelativeToAbsolute(Vector2(0.999f, 0.999f)), CPoint(63, 47));   // truncated
    EXPECT_EQ(GameWindow::DeviceRelativeToAbsolute(Vector2(0.5f, 0.25f)), CPoint(100, 25));
    // Turned orientations turn the logical screen.
    RenderDevice::mCurrentDeviceOrientation = 3;
    const Vector2 turned = GameWindow::ScreenAbsoluteToRelative(CPoint(48, 64));
    EXPECT_FLOAT_EQ(turned.x, 1.0f);
    EXPECT_FLOAT_EQ(turned.y, 1.0f);
    EXPECT_EQ(GameWindow::ScreenRelativeToAbsolute(Vector2(1.0f, 1.0f)), CPoint(48, 64));
}

TEST_F(GameWindowTest, TheCursorComesFromTheWindowWhileEnabled) {
    // A window that does not know its cursor leaves the stored one.
    struct BlindWindow : GameWindow {};
    {
        BlindWindow blind;
        EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(-1, -1));
        GameWindow::SetCursorPos(CPoint(32, 24));   // stored, and a "Mouse Move" queued
        EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(32, 24));
        const std::vector<Queued> q = TakeQueued();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].code, 784);
        EXPECT_FLOAT_EQ(q[0].x, 0.5f);
        EXPECT_FLOAT_EQ(q[0].y, 0.5f);
    }
    MakeWindow();
    mWindow->mCursor = CPoint(8, 6);
    EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(8, 6));
    GameWindow::EnableCursor(false);
    mWindow->mCursor = CPoint(1, 2);
    EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(8, 6));   // the last one, not asked again
    GameWindow::EnableCursor(true);
    EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(1, 2));
}

TEST_F(GameWindowTest, AgentsArePickedThroughTheSelectableServices) {
    EXPECT_EQ(GameWindow::GetAgentAtCursorPos(true), nullptr);   // no window
    MakeWindow();
    Agent* chest = NewAgent("Chest");
    Agent* door = NewAgent("Door");
    spAgentAtCursor = chest;
    EXPECT_EQ(GameWindow::GetAgentAtCursorPos(true), chest);
    EXPECT_TRUE(GameWindow::IsAgentUnderCursor(chest));
    EXPECT_FALSE(GameWindow::IsAgentUnderCursor(door));
    EXPECT_FALSE(GameWindow::IsAgentUnderDevicePos(nullptr, CPoint(1, 1)));
    mWindow->mbActive = false;   // an inactive window finds nothing
    EXPECT_EQ(GameWindow::GetAgentAtScreenPos(CPoint(1, 1), true), nullptr);
    GetGameServices().mFindAgentAtScreenPos = nullptr;   // no selectable module yet
    mWindow->mbActive = true;
    EXPECT_EQ(GameWindow::GetAgentAtScreenPos(CPoint(1, 1), true), nullptr);
}

TEST_F(GameWindowTest, ModesDecideWhetherInputIsMapped) {
    E::EnableInputMapping(false);
    MakeWindow();
    EXPECT_EQ(GameWindow::smpGameWin, mWindow.get());
    EXPECT_TRUE(E::IsInputMappingEnabled());   // play mode is in force
    EXPECT_FALSE(mWindow->IsSystemCursorShown());
    auto* game = static_cast<GameWindow_GameMode*>(mWindow->GetCurrentMode());
    EXPECT_EQ(game->GetCurrentIndex(), GameWindow_GameMode::kPlayMode);
    EXPECT_EQ(game->GetMode(GameWindow_GameMode::kNoMode), nullptr);
    CGameWinMessageMap* system = game->GetMode(GameWindow_GameMode::kSystemMessageMode);
    system->ActivateMode();
    EXPECT_FALSE(E::IsInputMappingEnabled());
    EXPECT_FALSE(system->ProcessMessage(3, 0, 0, 0));
    system->DeactivateMode();
    EXPECT_TRUE(E::IsInputMappingEnabled());
    game->GetMode(GameWindow_GameMode::kPlayMode)->DeactivateMode();
    EXPECT_FALSE(E::IsInputMappingEnabled());
    EXPECT_TRUE(mWindow->IsSystemCursorShown());
    mWindow.reset();
    EXPECT_EQ(GameWindow::smpGameWin, nullptr);
}

TEST_F(GameWindowTest, ThePhonesWindowIsTheBackBufferAndTheShellsCursor) {
    GameWindow_iPhone window;
    CRect device;
    window.GetDeviceRect(&device);
    EXPECT_EQ(device, (CRect{0, 0, 0, 0}));
    window.OnCreate();
    window.GetDeviceRect(&device);
    EXPECT_EQ(device, (CRect{0, 0, 64, 48}));
    SetIPhoneCursorPosition(20.7f, 10.2f);   // upright: stored as given, its move queued
    EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(20, 10));
    EXPECT_TRUE(window.ProcessMessage(15, 0, 0, 0));
    EXPECT_FALSE(window.ProcessMessage(99, 0, 0, 0));
    const std::vector<Queued> q = TakeQueued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].code, 784);
    EXPECT_FLOAT_EQ(q[0].x, 20.0f / 64.0f);
    EXPECT_FLOAT_EQ(q[0].y, 10.0f / 48.0f);
    EXPECT_EQ(q[1].code, 1304);
}
