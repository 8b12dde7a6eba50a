// The dialog preferences' values.
#include "DialogGraph/DlgPrefs.h"

bool DlgPrefs::msDebuggingMode = false;
