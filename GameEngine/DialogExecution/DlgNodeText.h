// The line a text object shows when it names a node-based dialog's Text node.
#pragma once

#include "Foundation/String.h"

class HandleBase;

// The Text node's line found by an evaluation in text mode from the named node
// of the dialog, comments removed; false without a dialog manager, a dialog or
// such a node.
bool DlgNodeTextOf(const HandleBase& dlgFile, const String& nodeName, String& out);
