// The token automaton: states, transitions, pre-translation and callbacks.
#include <gtest/gtest.h>

#include <vector>

#include "Containers/DFA.h"

namespace {

std::vector<String> gEntered;
void OnEnter(const String& token, void* user) {
    gEntered.push_back(token);
    ++*static_cast<int*>(user);
}
void Classify(const String& input, String& output, void*) {
    output = input.size() > 0 && input[0] >= '0' && input[0] <= '9' ? String("float") : input;
}

}  // namespace

TEST(DFA, StartsWithNothing) {
    DFA<String> dfa;
    EXPECT_EQ(dfa.GetNumStates(), 0);
    EXPECT_EQ(dfa.GetCurrentState(), "");
    EXPECT_FALSE(dfa.IsAccepting());
    EXPECT_FALSE(dfa.ProcessInputToken("x"));
    dfa.SetStartState("MISSING");
    dfa.Reset();
    EXPECT_FALSE(dfa.IsAccepting());
}

TEST(DFA, WalksTransitionsWithPreTranslationAndCallbacks) {
    gEntered.clear();
    int calls = 0;
    DFA<String> dfa;
    dfa.AddState("START", false, nullptr);
    dfa.AddState("PAUSE", true, nullptr);
    dfa.AddState("PAUSETIME", true, &OnEnter);
    dfa.AddState("PAUSE", false, nullptr);  // exists: unchanged
    dfa.SetStartState("START");
    dfa.AddTransition("START", "pause", "PAUSE");
    dfa.AddTransition("PAUSE", "float", "PAUSETIME");
    dfa.AddTransition("NOWHERE", "x", "START");  // no such from-state: ignored
    dfa.SetUserData(&calls);
    dfa.SetPreTranslate(&Classify);
    dfa.Reset();
    EXPECT_FALSE(dfa.IsAccepting());
    EXPECT_FALSE(dfa.ProcessInputToken("Pause"));  // case matters
    EXPECT_TRUE(dfa.ProcessInputToken("pause"));
    EXPECT_TRUE(dfa.IsAccepting());  // PAUSE kept its first flag
    EXPECT_TRUE(dfa.ProcessInputToken("2.5"));
    EXPECT_EQ(dfa.GetCurrentState(), "PAUSETIME");
    EXPECT_EQ(gEntered, (std::vector<String>{"2.5"}));  // the untranslated token
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dfa.ProcessInputToken("pause"));  // no way out: stays
    EXPECT_EQ(dfa.GetCurrentState(), "PAUSETIME");
    dfa.Reset();
    EXPECT_EQ(dfa.GetCurrentState(), "START");
    EXPECT_FALSE(dfa.IsAccepting());
}
