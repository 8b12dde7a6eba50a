// The shell's touch handling: which window messages finger counts become, the
// pointer as touches, the tracked-touch key, and the cursor in landscape.
#include "ScopedValue.h"
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "Game/GameEngine.h"
#include "Render/RenderDevice.h"
#include "Game/Platform.h"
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

TEST(ShellCursor, LandscapePointerGivesItsWindowRelativePosition) {
    EngineFixture f("cursor");
    ASSERT_EQ(GameEngine_Start("", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(IPhone_GetDeviceOrientation(), 4);            // landscape right
    EXPECT_EQ(RenderDevice::mCurrentDeviceOrientation, 3);
    const float w = 64.0f, h = 48.0f;                        // the fixture's back buffer
    f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerDown, 1, 16.0f, 36.0f});
    float x = -1.0f, y = -1.0f;
    GetIPhoneCursorPosition(&x, &y);
    // The stored cursor is (relative x * h, relative y * w) in the turned window.
    EXPECT_FLOAT_EQ(x / h, 16.0f / w);
    EXPECT_FLOAT_EQ(y / w, 36.0f / h);
    GetIPhoneCursorPosition(nullptr, &y);                    // null pointers: nothing
    // A view point outside the device rectangle is clamped to its edge first.
    SetIPhoneCursorPosition(-100.0f, 1000.0f);
    GetIPhoneCursorPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    f.mpView->HandleTouchEvent(HostEvent{HostEvent::kFingerUp, 1, 0.0f, 0.0f});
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
