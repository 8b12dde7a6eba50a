// The node begin and end call text: the exact form for plain names, and
// names that cannot add code, checked against the stock interpreter.
#include <cstdio>
#include <fstream>

#include "DlgRunSupport.h"
#include "TestTempDir.h"

namespace dlgrun {
namespace {

// What the stock lua5.1 prints for a chunk (or "compile error").
std::string StockLua(const std::string& chunk) {
    const std::filesystem::path dir = QVTestTempDir("dlgcallback");
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "chunk.lua").string();
    std::ofstream(path) << chunk;
    std::string out;
    if (FILE* p = popen(("lua5.1 " + path + " 2>&1").c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

const char* const kPrinter = "function F(...) local t = {} for i = 1, select('#', ...) do "
                             "t[#t + 1] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end "
                             "io.write(table.concat(t, '|')) end\n";

TEST(DlgCallbackText, PlainNamesGiveTheDocumentedCall) {
    DlgObjID node;
    node.mID = Symbol(uint64_t(42));
    EXPECT_EQ(DlgCallbacks::BuildNodeCallbackText("F", "intro.dlog", node, 3, 0),
              "F(\"intro.dlog\", \"dlg_id: 42\", 3, 0);");
    EXPECT_EQ(StockLua(kPrinter + DlgCallbacks::BuildNodeCallbackText("F", "intro.dlog", node, 3, 0)),
              "string:intro.dlog|string:dlg_id: 42|number:3|number:0");
}

TEST(DlgCallbackText, HostileResourceNamesStayData) {
    DlgObjID node;
    node.mID = Symbol(uint64_t(18446744073709551615ull));
    const char* names[] = {
        "a\", os.exit(3), \"b.dlog",
        "x.dlog\") os.exit(4) --",
        "line\nbreak.dlog",
        "back\\slash\\\".dlog",
        "bell\a\r\x01.dlog",
        "]]..os.exit(5)..[[",
    };
    for (const char* name : names) {
        const String text = DlgCallbacks::BuildNodeCallbackText("F", name, node, 1, 2);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(StockLua(kPrinter + text),
                  std::string("string:") + name + "|string:dlg_id: 18446744073709551615|number:1|number:2")
            << text;
    }
}

TEST(DlgCallbackText, FunctionNamesMustBeNames) {
    DlgObjID node;
    for (const char* bad : {"", "os.exit(1) F", "F;os.exit", "1F", "F.", "F x"})
        EXPECT_TRUE(DlgCallbacks::BuildNodeCallbackText(bad, "a.dlog", node, 1, 1).empty()) << bad;
    for (const char* good : {"F", "Game.OnNode", "obj:Method", "_under_1"})
        EXPECT_FALSE(DlgCallbacks::BuildNodeCallbackText(good, "a.dlog", node, 1, 1).empty()) << good;
}

TEST(DlgCallbackText, VisibilityWrappersCompileUnderTheStockInterpreter) {
    struct Case {
        const char* script;
        const char* wrapped;
    } cases[] = {
        {"  x == nil  ", "return x == nil\n"},
        {"return 1", "return 1"},
        {"local a = 1 return a", "local a = 1 return a"},
        {" \t\n ", ""},
    };
    for (const Case& c : cases) {
        const String w = DlgVisibilityConditionsOwnerInstance::WrapVisibilityScript(c.script);
        EXPECT_EQ(w, c.wrapped);
        if (!w.empty()) {
            EXPECT_EQ(StockLua("local r = (function() " + w + " end)() io.write('ok')"), "ok") << w;
        }
    }
    // The texts the visibility test reads as hiding.
    EXPECT_EQ(StockLua("io.write(tostring(false), tostring(nil))"), "falsenil");
}

using DlgVisibilityScript = DlgRunTest;

TEST_F(DlgVisibilityScript, FalseAndNilHideWhateverTheirCaseZeroAndEmptyDoNot) {
    struct Case {
        const char* script;
        bool visible;
    } cases[] = {{"false", false}, {"nil", false}, {"'FALSE'", false}, {"'Nil'", false},
                 {"0", true},      {"''", true},   {"true", true},      {"return 1, false", false}};
    auto* start = Node<DlgNodeStart>("start");
    auto* n = Say("n");
    Line({start, n});
    for (const Case& c : cases) {
        n->mVisCond.mScriptVisCond = c.script;
        Ptr<DlgNodeInstance> i = DlgCreateNodeInstance(n, Context().get(), Handle<Dlg>());
        EXPECT_EQ(i->IsNodeVisible(), c.visible) << c.script;
    }
}

TEST_F(DlgVisibilityScript, ExchangesCountOnlyWhenRunOrRendered) {
    auto* start = Node<DlgNodeStart>("start");
    auto* talk = Node<DlgNodeExchange>("talk");
    Line({start, talk});
    Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(9), start->GetID(), false);
    EXPECT_EQ(Count(talk), 0);
    Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(9), start->GetID(), true);
    EXPECT_EQ(Count(talk), 1);
    RunFrames(Run(start));
    EXPECT_EQ(Count(talk), 2) << "without chore or lines it completes at once";
    EXPECT_EQ(Manager().mCurChoreInstanceID, -1);
}

}  // namespace
}  // namespace dlgrun
