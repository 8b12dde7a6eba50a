// qvregistry: prints every registered type with its layout version and members
// (name, type name, flags), after the engine's start-up registration.
//   qvregistry
#include <cstdio>

#include "Containers/MetaInitialize.h"
#include "ObjectModel/MetaRegistryListing.h"
#include "ObjectModel/MetaStream.h"
#include "Game/GameEngineServices.h"

int main(int argc, char**) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: qvregistry\n");
        return 2;
    }
    ConnectServices();
    Meta::Initialize();
    Meta::Initialize2();
    MetaStream::Initialize();
    const String listing = MetaRegistryListing();
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    return 0;
}
