// Writes language files from a plain text table, for tests and the demo:
//   qvlang OUT.landb|OUT.langdb|OUT.llm TABLE
// The table has one record per line, fields separated by tabs; "#" starts a
// comment line. Which records a file takes depends on its extension:
//   .landb   db      NUMBER  PROJECT  FLAGS
//            range   PROJECT NUMBER
//            line    ID  FLAGS  ALIAS  VOICE  ANIMATION  LENGTH
//            text    ID  LANGUAGE  LOCALIZATIONS  PREFIX  TEXT
//            (LOCALIZATIONS: names joined by "," or "-" for none; each is
//            registered in the database; LANGUAGE one of the fifteen names)
//   .langdb  line    ID  FLAGS  VOICE  ANIMATION  PREFIX  TEXT
//   .llm     dlg     NAME  MIN  MAX  EXTRA-IDS ("," joined, or "-")
// Numbers may be decimal or 0x hex; "-" leaves a handle or field empty.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageLookupMap.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

namespace {

const char kUsage[] = "usage: qvlang OUT.landb|OUT.langdb|OUT.llm TABLE\n";

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, sep)) out.push_back(field);
    if (!line.empty() && line.back() == sep) out.push_back(std::string());
    return out;
}

bool Number(const std::string& text, unsigned long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (*end || v > 0xFFFFFFFFull) return false;
    out = (unsigned long)v;
    return true;
}

bool Float(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && !*end;
}

String Field(const std::string& f) { return f == "-" ? String() : String(f); }

struct Table {
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
};

bool ReadTable(const char* path, Table& t) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        t.rows.push_back(Split(line, '\t'));
        t.lines.push_back(n);
    }
    return true;
}

int Bad(const char* table, int line, const char* why) {
    std::fprintf(stderr, "qvlang: %s:%d: %s\n", table, line, why);
    return 2;
}

int BuildLandb(const char* path, const Table& t, LanguageDB& db) {
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const auto& r = t.rows[i];
        const int line = t.lines[i];
        unsigned long a = 0, b = 0, c = 0;
        if (r[0] == "db") {
            if (r.size() != 4 || !Number(r[1], a) || !Number(r[2], b) || !Number(r[3], c))
                return Bad(path, line, "db NUMBER PROJECT FLAGS");
            db.miUniqueID = int(a);
            db.mProjectID = b;
            db.mFlags.mFlags = uint32_t(c);
        } else if (r[0] == "range") {
            if (r.size() != 3 || !Number(r[1], a) || !Number(r[2], b)) return Bad(path, line, "range PROJECT NUMBER");
            ProjectDatabaseIDPair p;
            p.mProjectID = a;
            p.mDBID = int(b);
            db.mExpandedIDRanges.Push_Back(p);
        } else if (r[0] == "line") {
            float length = 0.0f;
            if (r.size() != 7 || !Number(r[1], a) || !Number(r[2], b) || !Number(r[3], c) || !Float(r[6], length))
                return Bad(path, line, "line ID FLAGS ALIAS VOICE ANIMATION LENGTH");
            LanguageRes& res = db.mLanguageResources[a];
            res.mID = a;
            res.mFlags.mFlags = uint32_t(b);
            res.mIDAlias = c;
            if (!Field(r[4]).empty()) res.mhVoiceData = Handle<SoundData>(Field(r[4]));
            if (!Field(r[5]).empty()) res.mhAnimation = Handle<Animation>(Field(r[5]));
            res.mLengthOverride = length;
        } else if (r[0] == "text") {
            if (r.size() != 6 || !Number(r[1], a)) return Bad(path, line, "text ID LANGUAGE LOCALIZATIONS PREFIX TEXT");
            LanguageRes* res = db.mLanguageResources.ValueAtKey(a);
            if (!res) return Bad(path, line, "text before its line");
            const int language = LocalizeInfo::EnumerateLanguage(r[2]);
            if (!language) return Bad(path, line, "not one of the fifteen language names");
            LanguageResLocal local;
            local.mPrefix = Field(r[4]);
            local.mText = Field(r[5]);
            local.mLocalInfo.SetLanguage(language);
            if (r[3] != "-")
                for (const std::string& name : Split(r[3], ',')) {
                    int index = db.mRegistry.LocalizationToFlagIndex(name);
                    if (index < 0) index = db.mRegistry.Register(name);
                    if (index < 0) return Bad(path, line, "more than 24 localizations");
                    local.mLocalInfo.SetLocalization(index, true);
                }
            res->mLocalData.Push_Back(local);
        } else {
            return Bad(path, line, "a .landb table takes db, range, line and text records");
        }
    }
    return 0;
}

int BuildLangdb(const char* path, const Table& t, LanguageDatabase& db) {
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const auto& r = t.rows[i];
        unsigned long id = 0, flags = 0;
        if (r[0] != "line" || r.size() != 7 || !Number(r[1], id) || !Number(r[2], flags))
            return Bad(path, t.lines[i], "line ID FLAGS VOICE ANIMATION PREFIX TEXT");
        LanguageResource& res = db.mLanguageResources[int(id)];
        res.SetID(int(id));
        res.mFlags.mFlags = uint32_t(flags);
        if (!Field(r[3]).empty()) res.mhVoiceData = Handle<SoundData>(Field(r[3]));
        if (!Field(r[4]).empty()) res.mhAnimation = Handle<Animation>(Field(r[4]));
        res.mPrefix = Field(r[5]);
        res.SetText(Field(r[6]));
    }
    return 0;
}

int BuildLlm(const char* path, const Table& t, LanguageLookupMap& map) {
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const auto& r = t.rows[i];
        LanguageLookupMap::DlgIDSet set;
        unsigned long lo = 0, hi = 0, extra = 0;
        if (r[0] != "dlg" || r.size() != 5 || !Number(r[2], lo) || !Number(r[3], hi))
            return Bad(path, t.lines[i], "dlg NAME MIN MAX EXTRA-IDS");
        set.mhDlg = String(r[1]);
        set.mIDRange = TRange<unsigned long>(lo, hi);
        if (r[4] != "-")
            for (const std::string& id : Split(r[4], ',')) {
                if (!Number(id, extra)) return Bad(path, t.lines[i], "extra ids are numbers");
                set.mAdditionalIDs.insert(extra);
            }
        map.mIDSets.Push_Back(set);
    }
    return 0;
}

template <class T>
int Write(const char* out, T& object) {
    return ToolWriteMeta("qvlang", out, object) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvlang", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvlang", kUsage);
    Table t;
    if (!ReadTable(argv[2], t)) {
        std::fprintf(stderr, "qvlang: cannot read \"%s\"\n", argv[2]);
        return 2;
    }
    ObjCacheMgr names;   // handles name resources that need not exist here
    const String ext = String(argv[1]).Extention().Lowered();
    int rc = 2;
    if (ext == "landb") {
        LanguageDB db;
        db.MarkAsUnused();
        rc = BuildLandb(argv[2], t, db);
        if (!rc) rc = Write(argv[1], db);
    } else if (ext == "langdb") {
        LanguageDatabase db;
        rc = BuildLangdb(argv[2], t, db);
        if (!rc) rc = Write(argv[1], db);
    } else if (ext == "llm") {
        LanguageLookupMap map;
        rc = BuildLlm(argv[2], t, map);
        if (!rc) rc = Write(argv[1], map);
    } else {
        std::fprintf(stderr, "qvlang: the output is a .landb, .langdb or .llm file\n");
    }
    return rc;
}
