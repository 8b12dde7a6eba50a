// What the load-from-memory benches share: an object's bytes as a meta
// stream writes them, a load of those bytes, and the baseline of copying the
// same bytes through a memory file as one block.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

template <class T>
std::string WriteMemoryBytes(T& object) {
    FileMemory file;
    {
        MetaStream s;
        s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write);
        PerformMetaSerialize(&s, &object);
        s.Close();
    }
    std::string bytes((size_t)file.FileSize(), '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), (int)bytes.size());
    return bytes;
}

// Reads the object from the bytes through a memory file, as a load does.
template <class T>
bool LoadMemoryBytes(const std::string& bytes, T& object) {
    FileMemory file;
    file.Write(bytes.data(), (int)bytes.size());
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read);
    return PerformMetaSerialize(&s, &object);
}

// The time per element of an iteration over `elements`, as the counter `name`.
inline void CountTimePerElement(benchmark::State& state, const char* name, double elements) {
    state.counters[name] =
        benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The baseline: the bytes through a memory file as one block.
inline void TimeReadBytes(benchmark::State& state, const std::string& bytes) {
    std::vector<char> out(bytes.size());
    for (auto _ : state) {
        FileMemory file;
        file.Write(bytes.data(), (int)bytes.size());
        file.Seek(0, eSeek_Begin);
        file.Read(out.data(), (int)out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
