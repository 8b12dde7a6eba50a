// Host inputs: the scripted-input line format, signals as events, and the
// locale-to-language rule.
#include "ScopedValue.h"
#include "ConsoleCapture.h"
#include <gtest/gtest.h>

#include <csignal>

#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostInputScript.h"
#include "Platforms/Host/HostSignals.h"
#include "Platforms/Host/HostSystem.h"

TEST(HostInputScript, EventsComeDueAtTheirTickInFileOrder) {
    HostInputScript script;
    script.Parse("# a comment\n"
                 "3 down 10 20\n"
                 "\n"
                 "5 move 11.5 21\n"
                 "3 down2\n"
                 "5 up\n"
                 "6 up2\n"
                 "7 memwarn\n"
                 "8 suspend\n"
                 "9 resume\n"
                 "10 quit\n");
    std::vector<HostEvent> out;
    script.TakeEvents(2, out);
    EXPECT_TRUE(out.empty());
    script.TakeEvents(3, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].mKind, HostEvent::kFingerDown);
    EXPECT_EQ(out[0].mFingers, 1);
    EXPECT_EQ(out[0].mX, 10.0f);
    EXPECT_EQ(out[0].mY, 20.0f);
    EXPECT_EQ(out[1].mKind, HostEvent::kFingerDown);
    EXPECT_EQ(out[1].mFingers, 2);
    out.clear();
    script.TakeEvents(5, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].mKind, HostEvent::kFingerMove);
    EXPECT_EQ(out[0].mX, 11.5f);
    EXPECT_EQ(out[1].mKind, HostEvent::kFingerUp);
    out.clear();
    script.TakeEvents(100, out);
    const HostEvent::Kind rest[] = {HostEvent::kFingerUp, HostEvent::kMemoryWarning, HostEvent::kSuspend,
                                    HostEvent::kResume, HostEvent::kQuit};
    ASSERT_EQ(out.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(out[i].mKind, rest[i]);
    EXPECT_EQ(out[0].mFingers, 2);
    EXPECT_TRUE(script.IsEmpty());
}

TEST(HostInputScript, BadLinesAreReportedAndSkipped) {
    HostInputScript script;
    std::vector<std::string> lines;
    {
        ConsoleCapture console;
        script.Parse("0 up\nx down 1 2\n4 jump\n4 down 1\n4 up extra\n5 quit\n");
        lines = console.mLines;
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "HostInputScript::Parse: line 2: cannot read \"x down 1 2\"");
    std::vector<HostEvent> out;
    script.TakeEvents(5, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].mKind, HostEvent::kQuit);
    EXPECT_FALSE(script.Load("/nonexistent/input.txt"));
}

static int sInterrupts = 0;

TEST(HostSignals, SignalsBecomeQuitAndMemoryWarning) {
    sInterrupts = 0;
    HostSignals::Install(+[] { ++sInterrupts; });
    std::raise(SIGUSR1);
    std::raise(SIGTERM);
    EXPECT_EQ(sInterrupts, 1);   // a running script is interrupted at once
    std::vector<HostEvent> out;
    HostSignals::TakeEvents(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].mKind, HostEvent::kMemoryWarning);
    EXPECT_EQ(out[1].mKind, HostEvent::kQuit);
    out.clear();
    HostSignals::TakeEvents(out);
    EXPECT_TRUE(out.empty());
    HostSignals::Uninstall();
}

// The second quit signal does not wait for the engine, taken or not, and
// also not once the stop is over (Uninstall) and the process ends.
TEST(HostSignalsDeathTest, ASecondQuitSignalEndsTheProgramAtOnce) {
    const struct { int first, second, code; bool uninstalled; } cases[] = {
        {SIGINT, SIGINT, 130, false}, {SIGINT, SIGTERM, 143, false}, {SIGTERM, SIGINT, 130, false},
        {SIGINT, SIGINT, 130, true},  {SIGTERM, SIGTERM, 143, true},
    };
    for (const auto& c : cases) {
        const std::string second = c.second == SIGINT ? "SIGINT" : "SIGTERM";
        EXPECT_EXIT(
            {
                HostSignals::Install();
                std::raise(c.first);
                std::vector<HostEvent> out;
                HostSignals::TakeEvents(out);
                if (c.uninstalled) HostSignals::Uninstall();
                std::raise(c.second);
                std::exit(0);
            },
            testing::ExitedWithCode(c.code), "HostSignals: " + second + " a second time, ending at once")
            << c.uninstalled;
    }
}

TEST(HostSystem, LanguageOfLocale) {
    const struct { const char* locale; const char* language; } cases[] = {
        {"", "en"},           {"C", "en"},          {"C.UTF-8", "en"},     {"POSIX", "en"},
        {"fr_FR.UTF-8", "fr"}, {"de_DE@euro", "de"}, {"ja_JP", "ja"},      {"pt_BR.UTF-8", "pt"},
        {"zh_CN.UTF-8", "zh-Hans"}, {"zh_TW.UTF-8", "zh-Hant"}, {"zh_HK", "zh-Hant"}, {"KO_kr", "ko"},
    };
    for (const auto& c : cases) EXPECT_EQ(HostSystem::LanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST(HostSystem, UserFolderFollowsXdgDataHome) {
    ScopedEnv xdg("XDG_DATA_HOME", "/tmp/qv-xdg");
    HostSystem::SetResourceFolder("/games/MyGame/");
    EXPECT_EQ(HostSystem::GetResourceFolder(), "/games/MyGame");
    EXPECT_EQ(HostSystem::GetUserFolder(), "/tmp/qv-xdg/qvengine/MyGame");
    HostSystem::SetUserFolder("/tmp/elsewhere");
    EXPECT_EQ(HostSystem::GetUserFolder(), "/tmp/elsewhere");
    HostSystem::SetUserFolder("");
    HostSystem::SetResourceFolder("");
    EXPECT_FALSE(HostSystem::GetOSName().empty());
}
