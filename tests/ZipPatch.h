// Zips made by Python's zipfile, then damaged on purpose: a member's CRC,
// declared size or data bytes changed in place, for the readers' failure paths.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zippatch {

// Writes `zip` holding each (name, text) pair, deflated (or stored), in order.
inline bool MakeZip(const std::filesystem::path& zip, const std::vector<std::pair<std::string, std::string>>& members,
                    bool stored = false) {
    const std::filesystem::path loose = zip.string() + ".members";
    std::filesystem::create_directories(loose);
    std::string args;
    for (size_t i = 0; i < members.size(); ++i) {
        const std::filesystem::path file = loose / std::to_string(i);
        std::ofstream(file, std::ios::binary) << members[i].second;
        std::ofstream(loose / (std::to_string(i) + ".name"), std::ios::binary) << members[i].first;
        args += " " + file.string();
    }
    // From the zip's folder: the working folder may be gone (a finished test's).
    const std::string command = "cd " + zip.parent_path().string() + " && "
        "python3 -c \"import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile." + std::string(stored ? "ZIP_STORED" : "ZIP_DEFLATED") + ")\n"
        "for f in sys.argv[2:]: z.writestr(open(f + '.name').read(), open(f, 'rb').read())\n"
        "z.close()\" " + zip.string() + args;
    const bool ok = std::system(command.c_str()) == 0;
    std::filesystem::remove_all(loose);
    return ok;
}

inline uint32_t Get32(const std::vector<char>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline uint16_t Get16(const std::vector<char>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
inline void Put32(std::vector<char>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

enum Field { eCRC, eUncompressedSize, eFirstDataByte };

// Changes one field of the named member in both its central record and its
// local header, or the first byte of its data. False when the member is absent.
inline bool Patch(const std::filesystem::path& zip, const std::string& member, Field field, uint32_t value) {
    std::vector<char> b;
    {
        std::ifstream in(zip, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t end = b.size() - 22;
    while (end > 0 && Get32(b, end) != 0x06054b50) --end;
    const size_t count = Get16(b, end + 10);
    size_t at = Get32(b, end + 16);
    for (size_t i = 0; i < count; ++i) {
        const size_t nameLen = Get16(b, at + 28), extraLen = Get16(b, at + 30), commentLen = Get16(b, at + 32);
        const std::string name(b.data() + at + 46, nameLen);
        const size_t local = Get32(b, at + 42);
        if (name == member) {
            if (field == eCRC) Put32(b, at + 16, value), Put32(b, local + 14, value);
            if (field == eUncompressedSize) Put32(b, at + 24, value), Put32(b, local + 22, value);
            if (field == eFirstDataByte) b[local + 30 + Get16(b, local + 26) + Get16(b, local + 28)] = (char)value;
            std::ofstream(zip, std::ios::binary).write(b.data(), (std::streamsize)b.size());
            return true;
        }
        at += 46 + nameLen + extraLen + commentLen;
    }
    return false;
}

inline uint32_t CRCOf(const std::filesystem::path& zip, const std::string& member) {
    std::vector<char> b;
    {
        std::ifstream in(zip, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t end = b.size() - 22;
    while (end > 0 && Get32(b, end) != 0x06054b50) --end;
    size_t at = Get32(b, end + 16);
    for (size_t i = 0, count = Get16(b, end + 10); i < count; ++i) {
        const size_t nameLen = Get16(b, at + 28);
        if (std::string(b.data() + at + 46, nameLen) == member) return Get32(b, at + 16);
        at += 46 + nameLen + Get16(b, at + 30) + Get16(b, at + 32);
    }
    return 0;
}

}  // namespace zippatch
