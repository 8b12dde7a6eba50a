// The categories authors' notes are filed under: a name, a colour and an id,
// kept until shutdown. (The notes themselves are not built yet.)
#pragma once

#include <map>

#include "Foundation/Color.h"
#include "Foundation/String.h"
#include "Foundation/UID.h"

class NoteCategory : public UID::Owner {
public:
    NoteCategory() = default;
    NoteCategory(const String& name, const Color& color, UID::Generator& ids)
        : UID::Owner(ids), mName(name), mColor(color) {}

    // A name already registered (ignoring ASCII case) only logs
    // "Warning, Note Category with name \"<name>\" already exists".
    static void AddCategory(const String& name, const Color& color);
    static void ClearCategories();

    String mName;
    Color  mColor;

    static std::map<String, NoteCategory> msCategories;   // keyed by the name as given
    static UID::Generator            msCategoryIDGen;
};
