// Shared by the dialog file fuzz targets: the engine set up once (console
// quiet, the target's types registered, a seed file written by the engine),
// then each input read as a whole file and spliced into the seed's body, so
// that its bytes also land past a valid header. What loads is exercised,
// written and read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Foundation/ConsoleBase.h"
#include "FuzzStreamFile.h"
#include "ObjectModel/PerformMetaOperation.h"

// Reads bytes as a file named `name` into a fresh T; `use` runs on what loads.
template <class T, class Use>
void DialogFuzzRead(const std::vector<char>& bytes, const char* name, Use use) {
    FuzzStreamFile file(name);
    MetaStream in;
    if (!FuzzOpenForRead(in, file, bytes)) return;
    T object;
    if (PerformMetaSerialize(&in, &object) && !in.GetErrorBits()) use(object);
}

// Writes what loaded and reads the bytes back into a fresh T.
template <class T>
void DialogFuzzWriteAndReadBack(T& object, const char* name) {
    DialogFuzzRead<T>(FuzzWriteObject(object, name), name, [](T&) {});
}

// register_types() runs once before anything is read; seed() answers the
// engine-written file the splices go into.
template <class T, class Register, class Seed, class Use>
int DialogFuzzOne(const uint8_t* data, size_t size, const char* name, Register register_types, Seed seed, Use use) {
    static const std::vector<char> sSeed = [&] {
        ConsoleBase::Get().SetEchoToStdErr(false);
        register_types();
        return seed();
    }();
    static const size_t sHeader = FuzzStreamHeaderSize(name, sSeed);
    DialogFuzzRead<T>(std::vector<char>(data, data + size), name, use);
    // Splice: two bytes choose a body position, the rest overwrites from
    // there; an odd size keeps the seed's tail after a short input.
    if (size >= 2 && sSeed.size() > sHeader) {
        const size_t body = sSeed.size() - sHeader;
        const size_t at = sHeader + ((size_t)data[0] | (size_t)data[1] << 8) % body;
        std::vector<char> spliced(sSeed.begin(), sSeed.begin() + (long)at);
        spliced.insert(spliced.end(), data + 2, data + size);
        if (spliced.size() < sSeed.size() && (size & 1))
            spliced.insert(spliced.end(), sSeed.begin() + (long)spliced.size(), sSeed.end());
        DialogFuzzRead<T>(spliced, name, use);
    }
    return 0;
}
