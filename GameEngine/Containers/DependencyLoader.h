// A member type holding the names of the resources an object depends on.
// Serialized as a bool (whether there is a list) and the list; after reading,
// each named resource is loaded.
#pragma once

#include "Foundation/Service.h"
#include "Containers/DCArray.h"
#include "Containers/Ptr.h"

class DependencyLoaderBase {
public:
    // What the loader needs of the layers above, filled in by ConnectServices
    // (and by tests).
    struct Services {
        Service<void(const String& name)> mLoadResource;   // loads a named resource
    };

protected:
    static void LoadAll(const DCArray<String>& names);
};

template <int N>
class DependencyLoader : public DependencyLoaderBase {
public:
    DependencyLoader() = default;
    DependencyLoader(const DependencyLoader& other) { *this = other; }
    DependencyLoader& operator=(const DependencyLoader& other) {
        if (this != &other) mpResNames.Assign(other.mpResNames ? new DCArray<String>(*other.mpResNames) : nullptr);
        return *this;
    }

    void AddResource(const String& name) {
        if (!mpResNames) mpResNames.Assign(new DCArray<String>());
        mpResNames->Push_Back(name);
    }
    // Null when no resource was added.
    const DCArray<String>* GetResources() const { return mpResNames.get(); }
    void Clear() { mpResNames.Assign(nullptr); }

    static bool Equivalent(const DependencyLoader& a, const DependencyLoader& b) {
        const DCArray<String> none;
        return DCArray<String>::Equivalent(a.mpResNames ? *a.mpResNames : none, b.mpResNames ? *b.mpResNames : none);
    }
    static MetaOpResult MetaOperation_Serialize(void* obj, const MetaClassDescription*, const MetaMemberDescription*,
                                                void* userData);
    static void InternalGetMetaClassDescription(MetaClassDescription* desc) {
        desc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
        desc->InstallSpecializedMetaOperation(eMetaOpEquivalence, &ContainerMeta::EquivalenceOp<DependencyLoader>);
    }

private:
    ScopedPtr<DCArray<String>> mpResNames;
};

template <int N>
struct MetaTypeName<DependencyLoader<N>> {
    static String Get() { return "DependencyLoader<" + String(N) + ">"; }
};

template <int N>
MetaOpResult DependencyLoader<N>::MetaOperation_Serialize(void* obj, const MetaClassDescription*,
                                                          const MetaMemberDescription*, void* userData) {
    auto& loader = *static_cast<DependencyLoader*>(obj);
    auto* stream = static_cast<MetaStream*>(userData);
    const bool reading = ContainerMeta::IsReading(stream);
    bool hasList = loader.mpResNames.get() != nullptr;
    if (!PerformMetaSerialize(stream, &hasList)) return eMetaOp_Fail;
    if (!hasList) {
        if (reading) loader.Clear();
        return eMetaOp_Succeed;
    }
    if (reading && !loader.mpResNames) loader.mpResNames.Assign(new DCArray<String>());
    if (!PerformMetaSerialize(stream, loader.mpResNames.get())) return eMetaOp_Fail;
    if (reading) LoadAll(*loader.mpResNames);
    return eMetaOp_Succeed;
}
