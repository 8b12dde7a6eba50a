// Whether text the script functions hand out loses its director's comments:
// the game's preference, searched through its parents; true without one.
#pragma once

#include "Game/GameEngine.h"
#include "Localization/LanguageDatabase.h"
#include "ObjectModel/PropertySet.h"

inline bool StripCommentsPreference() {
    bool strip = true;
    Handle<PropertySet>& prefs = GameEngine::GetPreferences();
    if (PropertySet* p = prefs.IsEmpty() ? nullptr : prefs.GetObject())
        p->GetKeyValue(Symbol(LanguageResource::msStripCommentsKey), strip, PropertySet::eSearchParents);
    return strip;
}
