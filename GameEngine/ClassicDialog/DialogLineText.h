// The line a text object shows when it names a classic dialog's text.
#pragma once

#include "Foundation/String.h"

class HandleBase;

// The dialog resource's text of that name, comments removed; false without one.
bool DialogLineTextOf(const HandleBase& dialog, const String& name, String& out);
