// The game's language database as the engine sees it. Until localization
// is built no database loads.
#pragma once

class String;

class LanguageDatabase {
public:
    static void SetGameLangDB(const String& name);
    static bool InitializeGameLangDB();
    static void ReleaseGameLangDB();
    static void Shutdown();
};
