// qvscriptdoc: writes the script reference from the tables beside the
// registration of every script function.
//   qvscriptdoc SOURCE_DIR OUT.md
// Fails, naming each, when a registered function has no reference line or a
// line names no registered function.
#include <cstdio>
#include <string>

#include "ScriptDoc.h"
#include "ToolIO.h"

int main(int argc, char** argv) {
    static const char kUsage[] = "usage: qvscriptdoc SOURCE_DIR OUT.md\n";
    if (const int rc = ToolArguments(argc, argv, "qvscriptdoc", kUsage); rc >= 0) return rc;
    if (argc != 3) return ToolUsage("qvscriptdoc", kUsage);
    std::vector<std::string> errors;
    const std::vector<ScriptDoc::Row> rows = ScriptDoc::ParseSources(argv[1], errors);
    const std::string md = ScriptDoc::Markdown(ScriptDoc::Registered(ScriptDoc::Collections()), rows, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "qvscriptdoc: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    return ToolWriteFile("qvscriptdoc", argv[2], md) ? 0 : 1;
}
