// Loading of the resources a DependencyLoader names.
#include "Containers/DependencyLoader.h"
#include "ObjectModel/ObjectModelServices.h"

void DependencyLoaderBase::LoadAll(const DCArray<String>& names) {
    if (!GetObjectModelServices().mDependencies.mLoadResource) return;
    for (const String& name : names) GetObjectModelServices().mDependencies.mLoadResource(name);
}
