// Runs one of the Python decoders of engine-written files (built on
// tests/meta_stream_decoder.py) over bytes: the bytes go as hex, each type
// name with the CRC of its symbol, and the decoder's lines come back.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Foundation/Symbol.h"

inline std::vector<std::string> RunMetaStreamDecoder(const std::string& script, const std::string& bytes,
                                                     std::initializer_list<const char*> types) {
    std::string cmd = "python3 " + script + " ";
    for (unsigned char c : bytes) {
        char h[3];
        snprintf(h, sizeof h, "%02x", c);
        cmd += h;
    }
    for (const char* t : types) cmd += std::string(" '") + t + "=" + std::to_string(Symbol(t).GetCRC()) + "'";
    cmd += " 2>&1";
    std::vector<std::string> lines;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[1024];
        while (fgets(line, sizeof line, p)) {
            std::string s(line);
            while (!s.empty() && s.back() == '\n') s.pop_back();
            lines.push_back(s);
        }
        pclose(p);
    }
    return lines;
}
