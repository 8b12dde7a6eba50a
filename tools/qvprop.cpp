// qvprop: writes a property-set file ("*.prop") from keys given on the command line.
//   qvprop OUT.prop [--parent NAME]... [KEY=TYPE:VALUE]...   TYPE is bool, int, float or string
// Builds the demo game's preference files in the engine's own format; the
// parents are written by name, as the files name the sets they inherit from.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"
#include "ToolMetaIO.h"

static const char kUsage[] =
    "usage: qvprop OUT.prop [--parent NAME]... [KEY=TYPE:VALUE]...  (TYPE: bool, int, float, string)\n";

static bool SetKey(PropertySet& set, const String& spec) {
    const size_t eq = spec.find('=');
    const size_t colon = spec.find(':', eq == String::npos ? 0 : eq);
    if (eq == String::npos || eq == 0 || colon == String::npos) return false;
    const Symbol key(String(spec.substr(0, eq)));
    const String type(spec.substr(eq + 1, colon - eq - 1));
    const String value(spec.substr(colon + 1));
    char* end = nullptr;
    if (type == "bool" && (value == "true" || value == "false")) set.SetKeyValue(key, value == "true");
    else if (type == "int") set.SetKeyValue(key, int(std::strtol(value.c_str(), &end, 10)));
    else if (type == "float") set.SetKeyValue(key, std::strtof(value.c_str(), &end));
    else if (type == "string") set.SetKeyValue(key, value);
    else return false;
    return !end || (*end == '\0' && end != value.c_str());
}

int main(int argc, char** argv) {
    if (const int rc = ToolArguments(argc, argv, "qvprop", kUsage, {"--parent"}); rc >= 0) return rc;
    ObjCacheMgr names;   // parents are named sets that need not exist here
    PropertySet set;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--parent") == 0 && i + 1 < argc) {
            HandleObjectInfo* parent = names.FindCachedObject(argv[i + 1]);
            if (!parent) parent = names.AddCachedObject(argv[i + 1], new PropertySet());
            if (!parent || !set.AddParent(Handle<PropertySet>(parent), false)) {
                std::fprintf(stderr, "qvprop: cannot name \"%s\" as a parent\n", argv[i + 1]);
                return 2;
            }
            ++i;
            continue;
        }
        if (!SetKey(set, argv[i])) {
            std::fprintf(stderr, "qvprop: cannot read \"%s\"\n", argv[i]);
            return 2;
        }
    }
    const bool ok = ToolWriteMeta("qvprop", argv[1], set);
    set.ClearParents();
    return ok ? 0 : 1;
}
