// The registry of note categories.
#include "Localization/NoteCategory.h"

#include <strings.h>

#include "Foundation/ConsoleBase.h"

std::map<String, NoteCategory> NoteCategory::msCategories;
UID::Generator            NoteCategory::msCategoryIDGen;

void NoteCategory::AddCategory(const String& name, const Color& color) {
    for (const auto& [key, category] : msCategories)
        if (strcasecmp(category.mName.c_str(), name.c_str()) == 0) {
            ConsoleMessage(0) << "Warning, Note Category with name \"" << name << "\" already exists\n";
            return;
        }
    msCategories.insert_or_assign(name, NoteCategory(name, color, msCategoryIDGen));
}

void NoteCategory::ClearCategories() { msCategories.clear(); }
