// The test writer of ".anm" files against an independent reader: a few lines
// of Python that parse the value section of every version from the layout.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnmWriter.h"

namespace {

// Finds the value block (it runs to the end of the file and counts its own
// length word), then prints what each field holds, one number per line.
const char* kReader = R"PY(
import struct, sys
d = bytes.fromhex(sys.argv[1]); v = int(sys.argv[2])
o = next(i for i in range(len(d) - 4) if struct.unpack_from('<I', d, i)[0] == len(d) - i)
p = o + 4
def u(f, n):
    global p
    x = struct.unpack_from(f, d, p)[0]; p += n; return x
def sym():
    h = u('<Q', 8); p_skip = u('<I', 4); globals()['p'] += p_skip; return h
out = []
n = u('<i', 4); out.append(n)
if v >= 4:
    out.append(u('<i', 4)); t = u('<i', 4); out.append(t)
    counts = []
    for _ in range(t):
        out.append(sym()); c = u('<H', 2); u('<H', 2); counts.append(c)
    for c in counts:
        for _ in range(c): out.append(u('<f', 4))
else:
    t = u('<i', 4); out.append(t)
    for _ in range(t):
        if v == 0:
            k = u('<I', 4); out.append(d[p:p + k].decode()); p += k
        else:
            out.append(sym())
        c = u('<i', 4)
        for _ in range(c): out.append(u('<f', 4))
if v >= 3:
    for _ in range(n): out.append(u('<I', 4))
if v >= 2:
    out.append(u('<H', 2))
    for _ in range(n): out.append(sym())
out.append(len(d) - p)
print('\n'.join(str(x) for x in out))
)PY";

std::vector<std::string> PythonParse(const std::vector<char>& bytes, int version) {
    std::string hex;
    for (char c : bytes) {
        char h[3];
        snprintf(h, sizeof h, "%02x", (unsigned char)c);
        hex += h;
    }
    const std::string script = QV_BINARY_DIR "/anm_reader_check.py";
    if (FILE* f = fopen(script.c_str(), "w")) {
        fputs(kReader, f);
        fclose(f);
    }
    std::vector<std::string> lines;
    const std::string cmd = "python3 " + script + " " + hex + " " + std::to_string(version);
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[256];
        while (fgets(line, sizeof line, p)) {
            std::string s(line);
            while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
            lines.push_back(s);
        }
        pclose(p);
    }
    return lines;
}

std::string U64(uint64_t v) { return std::to_string(v); }

TEST(AnmWriter, EveryVersionParsesIndependently) {
    for (int version = 0; version <= 4; ++version) {
        anm::Spec spec;
        spec.version = version;
        spec.name = Symbol("walk");
        spec.types.push_back({"SingleValue<float>", {anm::FloatBody(0.25f), anm::FloatBody(-2.5f)}});
        spec.flags = {0x03000020u, 7u};
        spec.names = {Symbol("Alpha"), Symbol("Beta")};
        spec.dataSize = version >= 4 ? 12 : 0;
        FileMemory file;
        anm::Write(file, spec);
        std::vector<char> bytes(file.FileSize());
        file.Read(bytes.data(), (int)bytes.size());

        std::vector<std::string> want = {"2"};
        const std::string type = U64(Symbol("SingleValue<float>").GetCRC());
        if (version >= 4) want.insert(want.end(), {"12", "1", type, "0.25", "-2.5"});
        else want.insert(want.end(), {"1", version == 0 ? "SingleValue<float>" : type, "0.25", "-2.5"});
        if (version >= 3) want.insert(want.end(), {std::to_string(0x03000020u), "7"});
        if (version >= 2) want.insert(want.end(), {"0", U64(Symbol("Alpha").GetCRC()), U64(Symbol("Beta").GetCRC())});
        want.push_back("0");   // nothing left after the section
        EXPECT_EQ(PythonParse(bytes, version), want) << "version " << version;
    }
}

}  // namespace
