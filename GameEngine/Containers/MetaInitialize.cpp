// Start-up registration: the ordered installer stages and registration lists.
#include "Containers/MetaInitialize.h"

#include <cassert>
#include <vector>

#include "Containers/DCArray.h"
#include "Containers/DArray.h"
#include "Containers/DependencyLoader.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/StdGlobals.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/IntrinsicTypes.h"

namespace Meta {

namespace {

// Initialize and Initialize2 remember the generation of the type registry
// they filled: after MetaClassDescription::Shutdown they register again.
struct Registry {
    std::vector<Registration> mStages[eInstall_NumStages];
    std::vector<Registration> mTypes;
    std::vector<Registration> mResourceTypes;
    int mInitializedGeneration = -1;
    int mInitialized2Generation = -1;
};

Registry& GetRegistry() {
    static Registry sRegistry;
    return sRegistry;
}

template <class T>
void Register() { MetaClassDescription_Typed<T>::GetMetaClassDescription(); }

// The containers of intrinsic types that every part of the engine uses.
void RegisterContainers() {
    Register<DCArray<String>>();
    Register<DCArray<int>>();
    Register<DCArray<bool>>();
    Register<DArray<int>>();
    Register<Set<String>>();
    Register<Set<int>>();
    Register<Set<Symbol>>();
    Register<Map<String, String>>();
    Register<Map<String, bool>>();
    Register<Map<Symbol, Symbol>>();
    Register<DependencyLoader<1>>();
}

}  // namespace

// Added after the registration ran: it runs at once, so it is not lost.
void AddIntrinsicInstaller(InstallerStage stage, Registration fn) {
    assert(stage >= 0 && stage < eInstall_NumStages && fn);
    GetRegistry().mStages[stage].push_back(fn);
    if (IsInitialized()) fn();
}

void AddTypeRegistration(Registration fn) {
    assert(fn);
    GetRegistry().mTypes.push_back(fn);
    if (IsInitialized()) fn();
}

void AddResourceTypeRegistration(Registration fn) {
    assert(fn);
    GetRegistry().mResourceTypes.push_back(fn);
    if (IsInitialized2()) fn();
}

void Initialize() {
    Registry& r = GetRegistry();
    if (IsInitialized()) return;
    r.mInitializedGeneration = MetaClassDescription::GetGeneration();
    StdGlobals::Initialize();
    // Streams find types by symbol: the intrinsics exist before anything asks.
    MetaRegisterIntrinsicTypes();
    Register<PtrBase>();
    for (const auto& stage : r.mStages)
        for (Registration fn : stage) fn();
    RegisterContainers();
    for (Registration fn : r.mTypes) fn();
}

void Initialize2() {
    Registry& r = GetRegistry();
    if (IsInitialized2()) return;
    r.mInitialized2Generation = MetaClassDescription::GetGeneration();
    for (Registration fn : r.mResourceTypes) fn();
}

bool IsInitialized() { return GetRegistry().mInitializedGeneration == MetaClassDescription::GetGeneration(); }
bool IsInitialized2() { return GetRegistry().mInitialized2Generation == MetaClassDescription::GetGeneration(); }

}  // namespace Meta
