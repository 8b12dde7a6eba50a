// Loading of the resources a DependencyLoader names.
#include "Containers/DependencyLoader.h"

void (*DependencyLoaderBase::smpLoadResource)(const String&) = nullptr;

void DependencyLoaderBase::LoadAll(const DCArray<String>& names) {
    if (!smpLoadResource) return;
    for (const String& name : names) smpLoadResource(name);
}
