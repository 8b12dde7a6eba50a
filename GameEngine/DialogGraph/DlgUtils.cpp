// Placeholder bodies until the subsystem is built.
#include "DialogGraph/DlgUtils.h"

static bool sbDialog20Enabled = false;

void DlgUtils::ResetDialog20Enabled() { Dialog20SetEnabled(false); }
bool DlgUtils::Dialog20Enabled() { return sbDialog20Enabled; }
void DlgUtils::Dialog20SetEnabled(const bool& enable) { sbDialog20Enabled = enable; }
