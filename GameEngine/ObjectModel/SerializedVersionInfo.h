// The version of a type's stream layout: its symbol, the CRC of its member
// layout and the members themselves, as compiled here or as a stream stored them.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/String.h"
#include "Foundation/Symbol.h"

class MetaClassDescription;
class MetaMemberDescription;

class SerializedVersionInfo {
public:
    struct MemberDesc {
        String   mName;
        uint64_t mTypeSymbolCrc = 0;
        // The member's flags as a stream sees them: 0x1 not serialized, 0x2 no
        // block and 0x10 base class, including what the member's type adds.
        uint32_t mFlags = 0;
    };

    // The layout of the class as this program defines it, made once and kept
    // by the description. A type may supply its own through the
    // SerializedVersionInfo operation.
    static SerializedVersionInfo* RetrieveCompiledVersionInfo(MetaClassDescription* pDesc);

    // zlib CRC-32 over each member's name, 0, type name, 0 and flag byte; a type
    // without members hashes its own name.
    static uint32_t ComputeLayoutCrc(const MetaClassDescription* pDesc);
    // The flags a member is streamed with (its own and its type's 0x1 and 0x2).
    static uint32_t GetStreamedMemberFlags(const MetaMemberDescription* pMember);

    String                  mTypeName;
    uint64_t                mTypeSymbolCrc = 0;
    uint32_t                mVersionCrc = 0;
    std::vector<MemberDesc> mMembers;
};
