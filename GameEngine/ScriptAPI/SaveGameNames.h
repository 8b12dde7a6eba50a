// Incremental save names, "<base> - NN.save": the base of a given name, and the
// next name after the files already there.
#pragma once

#include <vector>

#include "Foundation/String.h"

// The file-name part without its extension, cut at the first " - ".
String IncrementalSaveBase(const String& name);
// The largest leading number after the last " - " of the names (a name without
// one counts 0), plus one, written with at least two digits after the base.
String NextIncrementalSaveName(const String& base, const std::vector<String>& existing);
