// qvregistry: prints every registered type with its layout version and members
// (name, type name, flags), after the engine's start-up registration.
//   qvregistry
#include <cstdio>

#include "Containers/MetaInitialize.h"
#include "ObjectModel/MetaRegistryListing.h"
#include "ObjectModel/MetaStream.h"
#include "Services/ConnectServices.h"
#include "ToolIO.h"

static const char kUsage[] = "usage: qvregistry\n";

int main(int argc, char** argv) {
    if (argc > 1) {
        const int rc = ToolArguments(argc, argv, "qvregistry", kUsage);
        return rc >= 0 ? rc : ToolUsage("qvregistry", kUsage, "takes no arguments:", argv[1]);
    }
    ConnectServices();
    Meta::Initialize();
    Meta::Initialize2();
    MetaStream::Initialize();
    const String listing = MetaRegistryListing();
    // A full disk or a closed pipe shows in the write or the close.
    const bool ok = std::fwrite(listing.data(), 1, listing.size(), stdout) == listing.size() && std::fclose(stdout) == 0;
    if (!ok) std::fprintf(stderr, "qvregistry: cannot write the listing\n");
    return ok ? 0 : 1;
}
