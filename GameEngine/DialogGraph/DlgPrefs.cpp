// Placeholder bodies until the subsystem is built.
#include "DialogGraph/DlgPrefs.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"

void DlgPrefs::SetDebuggingMode(const bool&) {}
void Dlg::SetGameLanguage(const String&) {}
void DlgNodeChoices::OnProjectPresentationPropsChanged(Handle<PropertySet>) {}
