// The script reference: each binding file carries a table of its functions
// beside their registration, one line each,
//   //| Name | arguments | returns | waits | what it does
// and the reference (docs/script-api.md) is made from those tables in the
// order the engine registers its collections, so a function registered
// without a line, or a line for a function that is not registered, is a fault
// the checker reports by name.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Script/LuaFunctionCollection.h"

namespace ScriptDoc {

struct Row {
    std::string name, arguments, returns, waits, does;
    std::string where;   // "file:line"
};

// The collections a new script state registers, in that order, by binding-file name.
inline const std::vector<std::pair<std::string, const LuaFunctionCollection*>>& Collections() {
    static const std::vector<std::pair<std::string, const LuaFunctionCollection*>> all = {
        {"LuaActing", &gLuaCollectionLuaActing},
        {"LuaAgent", &gLuaCollectionLuaAgent},
        {"LuaAnimation", &gLuaCollectionLuaAnimation},
        {"LuaAudio", &gLuaCollectionLuaAudio},
        {"LuaSound", &gLuaCollectionLuaSound},
        {"LuaCamera", &gLuaCollectionLuaCamera},
        {"LuaChore", &gLuaCollectionLuaChore},
        {"LuaCursor", &gLuaCollectionLuaCursor},
        {"LuaDialog", &gLuaCollectionLuaDialog},
        {"LuaFile", &gLuaCollectionLuaFile},
        {"LuaInput", &gLuaCollectionLuaInput},
        {"LuaMail", &gLuaCollectionLuaMail},
        {"LuaMisc", &gLuaCollectionLuaMisc},
        {"LuaPlaybackController", &gLuaCollectionLuaPlaybackController},
        {"LuaPropertySet", &gLuaCollectionLuaPropertySet},
        {"LuaResource", &gLuaCollectionLuaResource},
        {"LuaRollover", &gLuaCollectionLuaRollover},
        {"LuaScene", &gLuaCollectionLuaScene},
        {"LuaShader", &gLuaCollectionLuaShader},
        {"LuaSkeleton", &gLuaCollectionLuaSkeleton},
        {"LuaLanguage", &gLuaCollectionLuaLanguage},
        {"LuaText", &gLuaCollectionLuaText},
        {"LuaThread", &gLuaCollectionLuaThread},
        {"LuaWalkBoxes", &gLuaCollectionLuaWalkBoxes},
        {"LuaRender", &gLuaCollectionLuaRender},
        {"LuaSubtitle", &gLuaCollectionLuaSubtitle},
        {"LuaContainer", &gLuaCollectionLuaContainer},
        {"LuaMesh", &gLuaCollectionLuaMesh},
        {"LuaGameLogic", &gLuaCollectionLuaGameLogic},
        {"LuaRules", &gLuaCollectionLuaRules},
        {"LuaPath", &gLuaCollectionLuaPath},
        {"LuaTexture", &gLuaCollectionLuaTexture},
        {"LuaDictionary", &gLuaCollectionLuaDictionary},
        {"LuaDebug", &gLuaCollectionLuaDebug},
        {"LuaSQL", &gLuaCollectionLuaSQL},
        {"LuaMath", &gLuaCollectionLuaMath},
        {"LuaInstall", &gLuaCollectionLuaInstall},
        {"LuaEngine", &gLuaCollectionLuaEngine},
        {"LuaPhysics", &gLuaCollectionLuaPhysics},
        {"LuaPlatform", &gLuaCollectionLuaPlatform},
        {"LuaLocalization", &gLuaCollectionLuaLocalization},
        {"LuaSaveLoad", &gLuaCollectionLuaSaveLoad},
        {"LuaDlg", &gLuaCollectionLuaDlg},
        {"LuaIdle", &gLuaCollectionLuaIdle},
        {"LuaString", &gLuaCollectionLuaString},
        {"LuaXbox", &gLuaCollectionLuaXbox},
    };
    return all;
}

// One registered collection: its binding-file name and its function names in registration order.
struct Group {
    std::string collection;
    std::vector<std::string> names;
};

inline std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

inline std::string Lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The table lines of one source text; malformed lines go to the errors.
inline void ParseText(const std::string& text, const std::string& file, std::vector<Row>& rows,
                      std::vector<std::string>& errors) {
    std::istringstream in(text);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, 3, "//|") != 0) continue;
        std::vector<std::string> fields;
        std::istringstream cells(line.substr(at + 3));
        for (std::string cell; std::getline(cells, cell, '|');) fields.push_back(Trim(cell));
        const std::string where = file + ":" + std::to_string(n);
        if (fields.size() != 5 || fields[0].empty() || fields[4].empty()) {
            errors.push_back(where + ": a reference line needs name | arguments | returns | waits | what it does");
            continue;
        }
        if (fields[3] != "yes" && fields[3] != "no" && fields[3] != "when the platform asks") {
            errors.push_back(where + ": waits is \"yes\", \"no\" or \"when the platform asks\", not \"" + fields[3] +
                             "\"");
            continue;
        }
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], where});
    }
}

// Every table line of the engine's script binding files under the source tree.
inline std::vector<Row> ParseSources(const std::filesystem::path& sourceRoot, std::vector<std::string>& errors) {
    std::vector<Row> rows;
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"GameEngine/Script", "GameEngine/ScriptAPI"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(sourceRoot / dir, ec))
            if (e.path().extension() == ".cpp") files.push_back(e.path());
        if (ec) errors.push_back("cannot read " + (sourceRoot / dir).string());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        ParseText(text.str(), std::filesystem::relative(f, sourceRoot).string(), rows, errors);
    }
    return rows;
}

// The registered functions, by collection in registration order (a later
// record of a name replaces an earlier one, so each name counts once).
inline std::vector<Group> Registered(const std::vector<std::pair<std::string, const LuaFunctionCollection*>>& all) {
    std::vector<Group> groups;
    std::set<std::string> seen;
    for (const auto& [name, collection] : all) {
        Group g{name, {}};
        std::vector<std::string> reversed;   // the list runs newest first
        for (const LuaFunctionRegObject* r = collection->mpFirst; r; r = r->mpNext) reversed.push_back(r->mpName);
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it)
            if (seen.insert(*it).second) g.names.push_back(*it);
        groups.push_back(std::move(g));
    }
    return groups;
}

// The markdown reference; every fault (missing, unregistered or doubled lines) goes to the errors.
inline std::string Markdown(const std::vector<Group>& groups, const std::vector<Row>& rows,
                            std::vector<std::string>& errors) {
    std::map<std::string, const Row*> byName;
    for (const Row& r : rows)
        if (!byName.emplace(r.name, &r).second)
            errors.push_back(r.where + ": " + r.name + " is described twice (also " + byName[r.name]->where + ")");
    std::set<std::string> registered;
    size_t count = 0;
    for (const Group& g : groups) count += g.names.size();
    std::ostringstream md;
    md << "# Script reference\n\nThe " << count
       << " functions a game's scripts can call, grouped by the collection that\n"
          "registers them, the collections in the order a new script state registers\n"
          "them. Arguments in [brackets] are optional. \"Waits\" says whether the call\n"
          "suspends the calling script thread until something ends (a wait only works\n"
          "inside a script thread).\n\n"
          "This file is made by `tools/qvscriptdoc` from the tables beside each\n"
          "registration in `GameEngine/Script/` and `GameEngine/ScriptAPI/`; edit those,\n"
          "not this file.\n\n";
    md << "## Collections\n\n";
    for (const Group& g : groups)
        if (!g.names.empty()) md << "- [" << g.collection << "](#" << Lowered(g.collection) << ") (" << g.names.size() << ")\n";
    for (const Group& g : groups) {
        if (g.names.empty()) continue;
        md << "\n## " << g.collection << "\n\n| Function | Arguments | Returns | Waits | What it does |\n|---|---|---|---|---|\n";
        for (const std::string& n : g.names) {
            registered.insert(n);
            const auto it = byName.find(n);
            if (it == byName.end()) {
                errors.push_back(n + " (" + g.collection + ") is registered but has no reference line");
                continue;
            }
            const Row& r = *it->second;
            md << "| `" << n << "` | " << r.arguments << " | " << r.returns << " | " << r.waits << " | " << r.does << " |\n";
        }
    }
    for (const Row& r : rows)
        if (!registered.count(r.name)) errors.push_back(r.where + ": " + r.name + " is not a registered function");
    return md.str();
}

}  // namespace ScriptDoc
