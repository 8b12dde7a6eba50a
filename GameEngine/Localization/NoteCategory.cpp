// Note categories, one registry for the whole program.
#include "Localization/NoteCategory.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

Map<String, NoteCategory> NoteCategory::msCategories;
UID::Generator NoteCategory::msCategoryIDGen;

void NoteCategory::AddCategory(const String& name, const Color& color) {
    for (const auto& [key, category] : msCategories)
        if (category.mName.IsEquivalentTo(name)) {
            ConsoleMessage(0) << "Warning, Note Category with name \"" << name << "\" already exists\n";
            return;
        }
    NoteCategory category;
    category.mName = name;
    category.mColor = color;
    category.miUniqueID = msCategoryIDGen.GetNextUniqueID(true);
    msCategories[name] = category;
}

void NoteCategory::ClearCategories() { msCategories.clear(); }

MetaClassDescription* NoteCategory::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<NoteCategory>::GetMetaClassDescription();
}

void NoteCategory::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    MetaAddBaseClass<NoteCategory, UID::Owner>(pDesc);
    META_MEMBER(pDesc, NoteCategory, mName);
    META_MEMBER(pDesc, NoteCategory, mColor);
}
