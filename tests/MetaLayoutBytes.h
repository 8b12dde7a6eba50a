// Meta-stream files built byte by byte from the stream layout, for readers
// checked against what a file of another writer holds: the header (magic,
// version, flags 0, record count; per record the type symbol, layout CRC and
// members as name, type symbol and flags), then the body the test composes
// (a blocked value is a 32-bit size that counts itself, then its bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Symbol.h"
#include "ObjectModel/MetaStream.h"

struct LayoutBytes {
    std::string b;
    LayoutBytes& U16(uint16_t v) { return Raw(std::string(reinterpret_cast<const char*>(&v), 2)); }
    LayoutBytes& U32(uint32_t v) { return Raw(std::string(reinterpret_cast<const char*>(&v), 4)); }
    LayoutBytes& U64(uint64_t v) { return Raw(std::string(reinterpret_cast<const char*>(&v), 8)); }
    LayoutBytes& Str(const std::string& s) { return U32((uint32_t)s.size()).Raw(s); }
    LayoutBytes& Block(const std::string& content) { return U32(4 + (uint32_t)content.size()).Raw(content); }
    LayoutBytes& Raw(const std::string& s) {
        b += s;
        return *this;
    }
};

struct LayoutMember {
    std::string name, type;
    uint32_t flags = 0;   // 0x2: written without a block
};

struct LayoutRecord {
    std::string type;
    uint32_t layoutCrc = 0x0BADF00D;   // not a compiled layout: read by member name
    std::vector<LayoutMember> members;
};

inline uint64_t LayoutSymbol(const std::string& name) { return Symbol(name.c_str()).GetCRC(); }

inline std::string LayoutHeader(const std::vector<LayoutRecord>& records) {
    LayoutBytes h;
    h.U32(MetaStream::kMagic).U32(MetaStream::kHeaderVersion).U32(0).U32((uint32_t)records.size());
    for (const LayoutRecord& r : records) {
        h.U64(LayoutSymbol(r.type)).U32(r.layoutCrc).U32((uint32_t)r.members.size());
        for (const LayoutMember& m : r.members) h.Str(m.name).U64(LayoutSymbol(m.type)).U32(m.flags);
    }
    return h.b;
}
