// The shell's touch handling: which window messages finger counts become, the
// pointer as touches, the tracked-touch key, and the cursor in landscape.
#include "ScopedValue.h"
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Effects/Q5EffectMatricesInterface.h"
#include "Game/GameEngine.h"
#include "Game/GameWindow.h"
#include "Game/InputMapper.h"
#include "Game/Platform.h"
#include "Render/RenderDevice.h"
#include "Shell/EAGLView.h"
#include "Shell/iPhone_Shell.h"

using Steps = std::vector<std::string>;

static Steps Messages() {
    Steps out;
    for (const std::string& s : EngineFixture::sSteps)
        if (s.rfind("GameEngine_Event(", 0) == 0) out.push_back(s.substr(17, s.size() - 18));
    return out;
}

struct Touch { enum { kBegan, kEnded } mKind; int mCount; int mEnded; };

TEST(ShellTouches, FingerCountsBecomeWindowMessages) {
    const struct { const char* name; std::vector<Touch> touches; Steps messages; } cases[] = {
        {"two fingers together", {{Touch::kBegan, 2, 0}, {Touch::kEnded, 2, 1}, {Touch::kEnded, 1, 1}}, {"15", "16"}},
        {"three fingers lifted one by one",
         {{Touch::kBegan, 3, 0}, {Touch::kEnded, 3, 1}, {Touch::kEnded, 2, 1}, {Touch::kEnded, 1, 1}},
         {"15", "17", "18", "16"}},
        {"one finger then a second, both lifted",
         {{Touch::kBegan, 1, 0}, {Touch::kBegan, 2, 0}, {Touch::kEnded, 2, 2}}, {"3", "15", "4", "16"}},
        {"one finger alone", {{Touch::kBegan, 1, 0}, {Touch::kEnded, 1, 1}}, {"3", "4"}},
    };
    EngineFixture f("touches");
    for (const auto& c : cases) {
        EngineFixture::Clear();
        for (const Touch& t : c.touches) {
            if (t.mKind == Touch::kBegan) IPhone_TouchesBegan(t.mCount, 1.0f, 1.0f);
            else IPhone_TouchesCancelled(t.mCount, t.mEnded);
        }
        EXPECT_EQ(Messages(), c.messages) << c.name;
        EXPECT_FALSE(IPhone_IsTrackingTouch()) << c.name;
    }
}

TEST(ShellTouches, PointerButtonsPressOneTwoAndThreeFingers) {
    EngineFixture f("pointer");
    EAGLView* view = f.mpView;
    auto press = [&](HostEvent::Kind kind, int fingers) { view->HandleTouchEvent(HostEvent{kind, fingers, 10.0f, 10.0f}); };
    press(HostEvent::kFingerDown, 1);
    press(HostEvent::kFingerMove, 1);
    press(HostEvent::kFingerDown, 2);   // one plus two fingers: three touches
    press(HostEvent::kFingerUp, 2);
    press(HostEvent::kFingerUp, 1);
    press(HostEvent::kFingerUp, 1);     // a lift without a press is ignored
    press(HostEvent::kFingerDown, 3);
    press(HostEvent::kFingerUp, 3);
    EXPECT_EQ(Messages(), (Steps{"3", "15", "17", "18", "16", "4", "15", "17", "18", "16"}));
}

TEST(ShellTouches, LeftButtonKeyIsPressedExactlyWhileASingleTouchIsTracked) {
    EngineFixture f("keypressed");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    Platform* p = Platform::smInstance;
    EXPECT_FALSE(p->IsKeyPressed(768));
    IPhone_TouchesBegan(1, 5.0f, 5.0f);
    EXPECT_TRUE(p->IsKeyPressed(768));
    EXPECT_FALSE(p->IsKeyPressed(769));
    IPhone_TouchesEnded(1, 1);
    EXPECT_FALSE(p->IsKeyPressed(768));
}

// The host's landscape window is the logical screen as it stands: a window
// pixel is the cursor position, and every event queued for it carries that
// pixel's window-relative position.
TEST(ShellCursor, APointerPixelIsTheCursorPositionOnTheLandscapeHost) {
    EngineFixture f("cursor");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(IPhone_GetDeviceOrientation(), 1);             // the host's own, unturned
    EXPECT_EQ(RenderDevice::mCurrentDeviceOrientation, 0);
    EXPECT_EQ(RenderDevice::GetCurrentLogicalScreen(), (CRect{0, 0, 64, 48}));   // the fixture's back buffer
    const struct { float x, y; float cx, cy; } cases[] = {
        {60, 40, 60, 40}, {16, 36, 16, 36}, {0, 0, 0, 0}, {64, 48, 64, 48},
        {-100, 1000, 0, 48},   // outside the device rectangle: clamped to its edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        InputMapper::smPendingEvents.Clear();
        f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerDown, 1, c.x, c.y});
        float x = -1.0f, y = -1.0f;
        GetIPhoneCursorPosition(&x, &y);
        EXPECT_FLOAT_EQ(x, c.cx);
        EXPECT_FLOAT_EQ(y, c.cy);
        EXPECT_EQ(GameWindow::GetCursorPos(), CPoint(int(c.cx), int(c.cy)));
        // The move, then the button at the cursor: both at the pixel's relative position.
        ASSERT_EQ(InputMapper::smPendingEvents.GetSize(), 2);
        for (const InputMapper::RawEvent& e : InputMapper::smPendingEvents) {
            EXPECT_FLOAT_EQ(e.mX, c.cx / 64.0f) << e.mKey;
            EXPECT_FLOAT_EQ(e.mY, c.cy / 48.0f) << e.mKey;
        }
        EXPECT_EQ(InputMapper::smPendingEvents[0].mKey, 784);
        EXPECT_EQ(InputMapper::smPendingEvents[1].mKey, 768);
        f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerUp, 1, 0.0f, 0.0f});
    }
    GetIPhoneCursorPosition(nullptr, nullptr);                // null pointers: nothing
    InputMapper::smPendingEvents.Clear();
}

// A mouse moved with nothing pressed moves the cursor (the move alone, no
// button and no window message); while a finger is down the finger leads.
TEST(ShellCursor, APointerMovedWithNothingPressedMovesOnlyTheCursor) {
    EngineFixture f("hover");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    InputMapper::smPendingEvents.Clear();
    EngineFixture::Clear();
    f.mpView->HandleTouchEvent(HostEvent{HostEvent::kPointerMove, 0, 30.0f, 20.0f});
    float x = -1.0f, y = -1.0f;
    GetIPhoneCursorPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 30.0f);
    EXPECT_FLOAT_EQ(y, 20.0f);
    ASSERT_EQ(InputMapper::smPendingEvents.GetSize(), 1);
    EXPECT_EQ(InputMapper::smPendingEvents[0].mKey, 784);   // the mouse move only
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(IPhone_IsTrackingTouch());

    f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerDown, 1, 10.0f, 10.0f});
    f.mpView->HandleTouchEvent(HostEvent{HostEvent::kPointerMove, 0, 50.0f, 40.0f});   // not while pressed
    GetIPhoneCursorPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(y, 10.0f);
    f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerUp, 1, 0.0f, 0.0f});
    InputMapper::smPendingEvents.Clear();
}

// The turn code, as on a device held landscape right over a portrait back
// buffer: a view point (x, y) is the screen point (h - y, x) of the turned screen.
TEST(ShellCursor, ATurnedDeviceTurnsTheViewPoint) {
    EngineFixture f("cursor-turned");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    RenderDevice::mCurrentDeviceOrientation = 3;
    const float w = 64.0f, h = 48.0f;                        // the device rectangle
    InputMapper::smPendingEvents.Clear();
    SetIPhoneCursorPosition(16.0f, 36.0f);
    ASSERT_EQ(InputMapper::smPendingEvents.GetSize(), 1);
    const InputMapper::RawEvent& move = InputMapper::smPendingEvents[0];
    EXPECT_FLOAT_EQ(move.mX, (h - 36.0f) / 48.0f);           // of the turned 48x64 logical screen
    EXPECT_FLOAT_EQ(move.mY, 16.0f / 64.0f);
    float x = -1.0f, y = -1.0f;
    GetIPhoneCursorPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, move.mX * h);
    EXPECT_FLOAT_EQ(y, move.mY * w);
    RenderDevice::mCurrentDeviceOrientation = 0;
    InputMapper::smPendingEvents.Clear();
}

// The host reports each device orientation it is told; the render device
// turns the drawing by it, and a pointer at the window pixel where a point of
// the turned screen is drawn puts the cursor on that point. Landscape
// orientations run on a portrait view, as on a device.
TEST(ShellCursor, EveryHostOrientationPutsTheCursorWhereItsPointIsDrawn) {
    const struct { int host, turn, w, h; } cases[] = {{1, 0, 64, 48}, {2, 1, 64, 48}, {3, 2, 48, 64}, {4, 3, 48, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "host orientation " << c.host);
        IPhone_SetHostDeviceOrientation(c.host);
        {
            EngineFixture f("cursor-orientation", true, c.w, c.h);
            ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
            EXPECT_EQ(IPhone_GetDeviceOrientation(), c.host);
            RenderDevice::UpdateDeviceOrientation();
            ASSERT_EQ(RenderDevice::mCurrentDeviceOrientation, c.turn);
            const CRect screen = RenderDevice::GetCurrentLogicalScreen();
            const float LW = float(screen.Width()), LH = float(screen.Height());
            EXPECT_EQ(c.turn >= 2 ? c.h : c.w, int(LW)) << "the logical screen is landscape";
            const Matrix4 turn = Q5EffectMatricesInterface::OrientationMatrix(c.turn);
            for (const Vector2 l : {Vector2(10, 10), Vector2(50, 12), Vector2(6, 40), Vector2(32, 24)}) {
                SCOPED_TRACE(testing::Message() << "point " << l.x << ", " << l.y);
                // Where the drawing puts the logical point: clip space, turned, to window pixels (y down).
                const Vector4 clip = Vector4(2.0f * l.x / LW - 1.0f, 1.0f - 2.0f * l.y / LH, 0.0f, 1.0f) * turn;
                const float px = (clip.x + 1.0f) * 0.5f * float(c.w), py = (1.0f - clip.y) * 0.5f * float(c.h);
                InputMapper::smPendingEvents.Clear();
                f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerDown, 1, px, py});
                ASSERT_GE(InputMapper::smPendingEvents.GetSize(), 1);
                const InputMapper::RawEvent& move = InputMapper::smPendingEvents[0];
                EXPECT_EQ(move.mKey, 784);
                EXPECT_NEAR(move.mX * LW, l.x, 1.01f);
                EXPECT_NEAR(move.mY * LH, l.y, 1.01f);
                f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerUp, 1, 0.0f, 0.0f});
            }
            InputMapper::smPendingEvents.Clear();
        }
        IPhone_SetHostDeviceOrientation(1);
    }
    RenderDevice::mCurrentDeviceOrientation = 0;
}

TEST(PlatformLanguage, PreferredLanguageChoosesTheLanguageName) {
    const struct { const char* locale; int number; const char* name; } cases[] = {
        {"fr_FR.UTF-8", 1, "french"}, {"it_IT", 2, "italian"},  {"de_DE", 3, "german"},
        {"es_ES", 4, "spanish"},      {"ja_JP", 5, "japanese"}, {"nl_NL", 6, "dutch"},
        {"zh_CN", 7, "simple chinese"}, {"zh_TW", 7, "simple chinese"}, {"ko_KR", 8, "korean"},
        {"pt_BR", 0, "english"},      {"C", 0, "english"},
    };
    EngineFixture f("language");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    for (const auto& c : cases) {
        ScopedEnv locale("LC_ALL", c.locale);
        EXPECT_EQ(Platform::smInstance->GetSystemLanguage(), c.number) << c.locale;
        EXPECT_EQ(Platform::smInstance->GetSystemLanguageString(), c.name) << c.locale;
    }
    EXPECT_EQ(Platform::smInstance->GetOSString().rfind("Mac: Linux, ", 0), 0u);
    EXPECT_EQ(Platform::mSaveGameFile, "QVN");
    EXPECT_EQ(Platform::GetSaveGameSize(), 3145728);
    EXPECT_EQ(Platform::mSaveGameTitle[0], "Fernwick Games");
    EXPECT_EQ(Platform::GetPlatformType(), 7);
}
