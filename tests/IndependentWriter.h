// Runs one of the independent file writers (tests/writers/<format>.py), which
// write files from the layouts alone, never from the engine's own types: the
// file's description goes as JSON, the writer's file comes back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Writes `out` with tests/writers/<writer>.py from the JSON description; false
// when the writer fails (its messages are in out + ".log").
inline bool RunIndependentWriter(const std::string& writer, const std::string& json,
                                 const std::filesystem::path& out) {
    std::filesystem::create_directories(out.parent_path());
    const std::string in = out.string() + ".json";
    std::ofstream(in, std::ios::binary) << json;
    const std::string cmd = "python3 " + std::string(QV_SOURCE_DIR) + "/tests/writers/" + writer + ".py '" + in +
                            "' '" + out.string() + "' >'" + out.string() + ".log' 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// The bytes a writer made; empty when it failed.
inline std::string IndependentWriterBytes(const std::string& writer, const std::string& json,
                                          const std::filesystem::path& out) {
    if (!RunIndependentWriter(writer, json, out)) return {};
    std::ifstream f(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
