// Placeholder bodies until the subsystem is built.
#include "Localization/LanguageDatabase.h"

void LanguageDatabase::SetGameLangDB(const String&) {}
bool LanguageDatabase::InitializeGameLangDB() { return false; }
void LanguageDatabase::ReleaseGameLangDB() {}
void LanguageDatabase::Shutdown() {}
