// What the ObjectModel layer needs of the layers above it, one group per class that
// needs it. Filled in by the engine's ConnectServices() (and by tests); an
// operation not filled in does nothing and answers false, 0 or null.
#pragma once

#include "Containers/Callbacks.h"
#include "Containers/DependencyLoader.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"

struct ObjectModelServices {
    ObjCacheMgr::Services mCache;
    HandleMeta::Services mHandle;
    DependencyLoaderBase::Services mDependencies;
    CallbacksBase::Services mCallbacks;
    MetaStream::Services mMetaStream;
};

inline ObjectModelServices& GetObjectModelServices() {
    static ObjectModelServices sServices;
    return sServices;
}
