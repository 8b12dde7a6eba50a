// qvdlg IN.txt OUT.dlg: writes a classic dialog resource (".dlg") from the
// text description of tools/ClassicDlgText.h.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ClassicDlgText.h"
#include "Foundation/ConsoleBase.h"
#include "Localization/LanguageDatabase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolMetaIO.h"

static const char kUsage[] = "usage: qvdlg IN.txt OUT.dlg\n";

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvdlg", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvdlg", kUsage);
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qvdlg: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    ClassicDialog_RegisterTypes();
    DialogResource res;
    int bad = 0;
    if (!ClassicDlgFromText(text.str(), res, bad)) {
        std::fprintf(stderr, "qvdlg: %s:%d: bad statement\n", argv[1], bad);
        return 1;
    }
    // The stream's name gives the resource its object name: the output's file name.
    std::string name = argv[2];
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name = name.substr(slash + 1);
    // A line's proxy, written, looks its line up in the game language database.
    // The file keeps only the ids, so an empty database is all it needs here.
    ObjCacheMgr cache;
    cache.AddCachedObject(String("english.langdb"), new LanguageDatabase());
    LanguageDatabase::SetGameLangDB(String("english.langdb"));
    const bool ok = ToolWriteMeta("qvdlg", argv[2], res, name);
    LanguageDatabase::ReleaseGameLangDB();
    return ok ? 0 : 1;
}
