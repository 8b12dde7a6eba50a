// Placeholder bodies until the subsystem is built.
#include "Localization/LanguageResProxy.h"

void LanguageResProxy::Initialize() {}
void LanguageResProxy::Shutdown() {}
