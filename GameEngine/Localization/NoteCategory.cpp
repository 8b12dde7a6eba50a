// Placeholder bodies until the subsystem is built.
#include "Localization/NoteCategory.h"

void NoteCategory::ClearCategories() {}
