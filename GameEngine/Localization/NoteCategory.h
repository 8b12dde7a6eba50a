// The global registry of note categories: a name and a colour each.
#pragma once

#include "Containers/Map.h"
#include "Foundation/Color.h"
#include "Foundation/String.h"
#include "Foundation/UID.h"

class MetaClassDescription;

class NoteCategory : public UID::Owner {
public:
    NoteCategory() = default;
    virtual ~NoteCategory() = default;
    // A name already there, ignoring case, only logs a warning.
    static void AddCategory(const String& name, const Color& color);
    static void ClearCategories();

    virtual MetaClassDescription* GetMetaClassDescription() const;
    virtual void* GetMetaClassObjPointer() const { return const_cast<NoteCategory*>(this); }
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static Map<String, NoteCategory> msCategories;
    static UID::Generator msCategoryIDGen;

    String mName;
    Color  mColor;
};
