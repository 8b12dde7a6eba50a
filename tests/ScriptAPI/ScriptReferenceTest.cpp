// The script reference against the registration: every registered function
// has its line beside its registration, no line names a function that is not
// registered, and the committed docs/script-api.md is what the lines make.
// The checker's own faults are shown on small texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/ScriptDoc.h"

namespace {

bool AnyContains(const std::vector<std::string>& errors, const std::string& part) {
    for (const std::string& e : errors)
        if (e.find(part) != std::string::npos) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& errors) {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
}

}  // namespace

TEST(ScriptReference, EveryRegisteredFunctionIsDescribedAndTheDocIsCurrent) {
    std::vector<std::string> errors;
    const std::vector<ScriptDoc::Row> rows = ScriptDoc::ParseSources(QV_SOURCE_DIR, errors);
    const std::vector<ScriptDoc::Group> groups = ScriptDoc::Registered(ScriptDoc::Collections());
    size_t registered = 0;
    for (const ScriptDoc::Group& g : groups) registered += g.names.size();
    EXPECT_GE(registered, 827u);
    const std::string md = ScriptDoc::Markdown(groups, rows, errors);
    EXPECT_TRUE(errors.empty()) << Joined(errors);
    EXPECT_EQ(rows.size(), registered);

    std::ifstream in(std::string(QV_SOURCE_DIR) + "/docs/script-api.md", std::ios::binary);
    std::stringstream committed;
    committed << in.rdbuf();
    if (committed.str() != md) {
        const std::filesystem::path fresh = std::filesystem::path(QV_BINARY_DIR) / "test_tmp" / "script-api.md";
        std::filesystem::create_directories(fresh.parent_path());
        std::ofstream(fresh, std::ios::binary) << md;
        ADD_FAILURE() << "docs/script-api.md is out of date: run build/qvscriptdoc . docs/script-api.md (the fresh "
                         "reference is in "
                      << fresh.string() << ")";
    }
}

TEST(ScriptReference, TheCheckerNamesEachFault) {
    const std::vector<ScriptDoc::Group> groups = {{"LuaOne", {"Alpha", "Beta"}}, {"LuaTwo", {"Gamma"}}};
    const struct {
        const char* what;
        const char* text;
        const char* fault;   // a part of the expected message; empty: no fault
    } cases[] = {
        {"complete", "//| Alpha | a | b | no | Does a.\n//| Beta | - | - | yes | Waits.\n  //| Gamma | x | y | no | G.\n",
         ""},
        {"a registered function without a line", "//| Alpha | a | b | no | A.\n//| Gamma | x | y | no | G.\n",
         "Beta (LuaOne) is registered but has no reference line"},
        {"a line for no registered function",
         "//| Alpha | a | b | no | A.\n//| Beta | a | b | no | B.\n//| Gamma | x | y | no | G.\n//| Delta | | | no | D.\n",
         "f.cpp:4: Delta is not a registered function"},
        {"a function described twice",
         "//| Alpha | a | b | no | A.\n//| Beta | a | b | no | B.\n//| Gamma | x | y | no | G.\n//| Alpha | a | b | no | A.\n",
         "f.cpp:4: Alpha is described twice (also f.cpp:1)"},
        {"too few fields", "//| Alpha | a | b | A.\n//| Beta | a | b | no | B.\n//| Gamma | x | y | no | G.\n",
         "f.cpp:1: a reference line needs"},
        {"no description", "//| Alpha | a | b | no | \n//| Beta | a | b | no | B.\n//| Gamma | x | y | no | G.\n",
         "f.cpp:1: a reference line needs"},
        {"a waits that is no answer",
         "//| Alpha | a | b | maybe | A.\n//| Beta | a | b | no | B.\n//| Gamma | x | y | no | G.\n",
         "f.cpp:1: waits is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        std::vector<ScriptDoc::Row> rows;
        ScriptDoc::ParseText(c.text, "f.cpp", rows, errors);
        const std::string md = ScriptDoc::Markdown(groups, rows, errors);
        if (*c.fault) {
            EXPECT_TRUE(AnyContains(errors, c.fault)) << Joined(errors);
        } else {
            EXPECT_TRUE(errors.empty()) << Joined(errors);
            // The groups in order, each function in its group's order with its fields.
            const size_t one = md.find("## LuaOne"), two = md.find("## LuaTwo");
            const size_t alpha = md.find("| `Alpha` | a | b | no | Does a. |"), gamma = md.find("| `Gamma` |");
            EXPECT_NE(alpha, std::string::npos) << md;
            EXPECT_TRUE(one < alpha && alpha < md.find("| `Beta` |") && md.find("| `Beta` |") < two && two < gamma)
                << md;
            EXPECT_NE(md.find("The 3 functions"), std::string::npos);
        }
    }
}
