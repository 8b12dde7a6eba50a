// The fifteen language names, and the game language from the preferences.
#include "Localization/LanguageDB.h"

#include <iterator>

#include "Game/GameEngine.h"
#include "ObjectModel/PropertySet.h"

void LanguageDB::SetGameLanguage(const String&) {}
const String LanguageDB::msEnglish = "english";
const String LanguageDB::msGerman = "german";
const String LanguageDB::msFrench = "french";
const String LanguageDB::msItalian = "italian";
const String LanguageDB::msJapanese = "japanese";
const String LanguageDB::msKorean = "korean";
const String LanguageDB::msPolish = "polish";
const String LanguageDB::msRussian = "russian";
const String LanguageDB::msCzech = "czech";
const String LanguageDB::msSpanish = "spanish";
const String LanguageDB::msPortuguese = "portuguese";
const String LanguageDB::msDutch = "dutch";
const String LanguageDB::msHungarian = "hungarian";
const String LanguageDB::msSimpleChinese = "simple chinese";
const String LanguageDB::msTraditionalChinese = "traditional chinese";

// In language-number order, from 1.
static const String* const kLanguageNames[] = {
    &LanguageDB::msEnglish, &LanguageDB::msGerman,  &LanguageDB::msFrench,     &LanguageDB::msItalian,
    &LanguageDB::msJapanese, &LanguageDB::msKorean, &LanguageDB::msPolish,     &LanguageDB::msRussian,
    &LanguageDB::msCzech,   &LanguageDB::msSpanish, &LanguageDB::msPortuguese, &LanguageDB::msDutch,
    &LanguageDB::msHungarian, &LanguageDB::msSimpleChinese, &LanguageDB::msTraditionalChinese,
};

String LanguageDB::GetGameLanguage() {
    String language;
    if (PropertySet* prefs = GameEngine::GetPreferences().GetObject())
        prefs->GetKeyValue(Symbol("Game Language"), language, PropertySet::eSearchParents);
    return language;
}

bool LanguageDB::IsLanguageName(const String& name) {
    for (const String* language : kLanguageNames)
        if (language->IsEquivalentTo(name)) return true;
    return false;
}

int LocalizeInfo::EnumerateLanguage(const String& name) {
    for (int i = 0; i < int(std::size(kLanguageNames)); ++i)
        if (*kLanguageNames[i] == name) return i + 1;
    return 0;
}
