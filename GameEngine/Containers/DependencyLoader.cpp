// Loading of the resources a DependencyLoader names.
#include "Containers/DependencyLoader.h"

DependencyLoaderBase::Services DependencyLoaderBase::sServices;

void DependencyLoaderBase::LoadAll(const DCArray<String>& names) {
    if (!sServices.mLoadResource) return;
    for (const String& name : names) sServices.mLoadResource(name);
}
