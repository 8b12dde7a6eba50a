// The language names and the game language, as the engine's folders, platform
// object and preferences use them. The language database itself is not built.
#pragma once

#include "Foundation/String.h"

class LanguageDB {
public:
    static void SetGameLanguage(const String& language);
    // The preference "Game Language" (parents searched); empty when unset.
    static String GetGameLanguage();
    // One of the fifteen language names, ignoring case.
    static bool IsLanguageName(const String& name);
    static const String msEnglish, msGerman, msFrench, msItalian, msJapanese, msKorean, msPolish, msRussian,
        msCzech, msSpanish, msPortuguese, msDutch, msHungarian, msSimpleChinese, msTraditionalChinese;
};
class LocalizeInfo {
public:
    // The language number (1 to 15) of an exact language name, else 0.
    static int EnumerateLanguage(const String& name);
};
