// Unique-id generator.
#include "Foundation/UID.h"

#include "Foundation/ConsoleBase.h"

int UID::Generator::GetNextUniqueID(bool advance) {
    if (miNextUniqueID >= kMaxID) {
        ConsoleMessage(0) << "Wrapping unique ID generator around to beginning...\n";
        miNextUniqueID = 1;
    }
    const int id = miNextUniqueID;
    if (advance) ++miNextUniqueID;
    return id;
}

String GetSystemGUIDString() { return String::EmptyString; }
