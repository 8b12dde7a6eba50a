// Registers the localization types, so that files and handles find them by
// extension ("lang", "landb", "llm", "note", "langdb", "langres").
#include "Localization/LanguageDB.h"
#include "Localization/LanguageDatabase.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LanguageResProxy.h"
#include "Localization/LanguageResourceProxy.h"
#include "Localization/Note.h"
#include "Localization/NoteCategory.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "Containers/MetaInitialize.h"
#include "ObjectModel/MetaOperations.h"

static void RegisterAll() {
    MetaClassDescription_Typed<LocalizeInfo>::GetMetaClassDescription();
    MetaClassDescription_Typed<LocalizationRegistry>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageResLocal>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageRes>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<LanguageRes>>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageDB>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageLookupMap>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageResProxy>::GetMetaClassDescription();
    MetaClassDescription_Typed<DateStamp>::GetMetaClassDescription();
    MetaClassDescription_Typed<Note>::GetMetaClassDescription();
    MetaClassDescription_Typed<NoteCollection>::GetMetaClassDescription();
    MetaClassDescription_Typed<NoteCategory>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageResource>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<LanguageResource>>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageDatabase>::GetMetaClassDescription();
    MetaClassDescription_Typed<LanguageResourceProxy>::GetMetaClassDescription();
    MetaClassDescription_Typed<Subtitle>::GetMetaClassDescription();
}

void Localization_RegisterTypes() {
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration(&RegisterAll);
}
