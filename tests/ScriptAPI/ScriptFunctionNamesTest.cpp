// The whole script API against its list of names: every listed name is a
// global C function of a new state, registered once, in its own collection;
// nothing else is registered; the collections register in their fixed order.
// Names whose functions other work still has to build are listed apart; the
// pending list may hold nothing that is registered, so it can only shrink.
#include "ConsoleCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Thread.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"
#include "../../tools/ScriptDoc.h"

namespace {

const std::string kHere = std::string(QV_SOURCE_DIR) + "/tests/ScriptAPI/";

// The collections in their registration order, by binding-file name.
const std::vector<std::pair<std::string, const LuaFunctionCollection*>>& Collections() { return ScriptDoc::Collections(); }

struct Listed {
    std::string collection, section, name;
};

// Lines of words; "#" starts a comment line.
std::vector<std::vector<std::string>> ReadWords(const std::string& file) {
    std::ifstream in(kHere + file);
    EXPECT_TRUE(in) << file;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        rows.push_back(row);
    }
    return rows;
}

std::vector<Listed> ListedNames() {
    std::vector<Listed> listed;
    for (const auto& row : ReadWords("ScriptFunctionNames.txt")) {
        EXPECT_EQ(row.size(), 3u);
        if (row.size() == 3) listed.push_back({row[0], row[1], row[2]});
    }
    return listed;
}

// Pending name -> its section.
std::map<std::string, std::string> PendingNames() {
    std::map<std::string, std::string> pending;
    for (const auto& row : ReadWords("ScriptFunctionsPending.txt")) {
        EXPECT_EQ(row.size(), 2u);
        if (row.size() == 2) {
            EXPECT_TRUE(pending.emplace(row[0], row[1]).second) << "listed twice: " << row[0];
        }
    }
    return pending;
}

// Every record of every registered collection: name -> (collection, function).
struct Record {
    std::string collection;
    lua_CFunction func;
};

std::multimap<std::string, Record> Registered() {
    std::multimap<std::string, Record> records;
    for (const auto& [name, collection] : Collections())
        for (const LuaFunctionRegObject* r = collection->mpFirst; r; r = r->mpNext)
            records.emplace(r->mpName, Record{name, r->mpFunc});
    return records;
}

TEST(ScriptFunctionNames, TheListHoldsEachNameOnceGroupedInRegistrationOrder) {
    ASSERT_EQ(Collections().size(), 46u);
    for (size_t i = 0; i < 46; ++i)
        EXPECT_EQ(gLuaCollectionRegisterOrder[i], Collections()[i].second) << Collections()[i].first;
    std::map<std::string, size_t> position;
    for (size_t i = 0; i < Collections().size(); ++i) position[Collections()[i].first] = i;

    const std::vector<Listed> listed = ListedNames();
    EXPECT_EQ(listed.size(), 827u);
    std::set<std::string> names;
    size_t last = 0;
    int inSection19 = 0;
    for (const Listed& l : listed) {
        EXPECT_TRUE(names.insert(l.name).second) << "listed twice: " << l.name;
        ASSERT_TRUE(position.count(l.collection)) << l.collection;
        EXPECT_GE(position[l.collection], last) << l.name << " is out of its collection's group";
        last = position[l.collection];
        if (l.section.rfind("19.", 0) == 0) ++inSection19;
    }
    EXPECT_EQ(inSection19, 365);
}

TEST(ScriptFunctionNames, EveryNameIsAGlobalOfItsOwnCollectionUnlessPending) {
    ConsoleCapture console;
    const std::vector<Listed> listed = ListedNames();
    const std::map<std::string, std::string> pending = PendingNames();
    const std::multimap<std::string, Record> registered = Registered();

    Thread::InitMainThread();
    ScriptManager::Initialize();
    lua_State* L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);

    std::set<std::string> names;
    for (const Listed& l : listed) {
        names.insert(l.name);
        const auto [first, end] = registered.equal_range(l.name);
        const size_t count = (size_t)std::distance(first, end);
        const auto p = pending.find(l.name);
        lua_getglobal(L, l.name.c_str());
        const lua_CFunction global = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (p != pending.end()) {
            EXPECT_EQ(p->second, l.section) << l.name << ": pending under another section";
            EXPECT_EQ(count, 0u) << l.name << " is registered: take it off the pending list";
            continue;
        }
        ASSERT_EQ(count, 1u) << l.name << (count ? " is registered more than once" : " is not registered");
        EXPECT_EQ(first->second.collection, l.collection) << l.name;
        EXPECT_EQ(global, first->second.func) << l.name << " is not the global of that name";
    }
    for (const auto& [name, section] : pending) EXPECT_TRUE(names.count(name)) << "pending, not a listed name: " << name;
    // Nothing beyond the list, except the script host's own thread functions.
    for (const auto& [name, record] : registered) {
        if (record.collection != "LuaThread") {
            EXPECT_TRUE(names.count(name)) << "registered, not listed: " << name;
        }
    }
    ScriptManager::Shutdown();
}

}  // namespace
