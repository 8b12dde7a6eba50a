// qvscriptdoc: writes the script reference from the tables beside the
// registration of every script function.
//   qvscriptdoc SOURCE_DIR OUT.md
// Fails, naming each, when a registered function has no reference line or a
// line names no registered function.
#include <cstdio>
#include <fstream>
#include <string>

#include "../tools/ScriptDoc.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvscriptdoc SOURCE_DIR OUT.md\n");
        return 2;
    }
    std::vector<std::string> errors;
    const std::vector<ScriptDoc::Row> rows = ScriptDoc::ParseSources(argv[1], errors);
    const std::string md = ScriptDoc::Markdown(ScriptDoc::Registered(ScriptDoc::Collections()), rows, errors);
    for (const std::string& e : errors) std::fprintf(stderr, "qvscriptdoc: %s\n", e.c_str());
    if (!errors.empty()) return 1;
    std::ofstream out(argv[2], std::ios::binary);
    out << md;
    out.close();
    if (!out) {
        std::fprintf(stderr, "qvscriptdoc: cannot write \"%s\"\n", argv[2]);
        return 1;
    }
    return 0;
}
