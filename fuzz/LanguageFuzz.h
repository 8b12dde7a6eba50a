// Shared by the language-file fuzz targets: a valid file of the type written
// by the engine, whose body the input replaces (odd first byte) or the whole
// input read as the file (even first byte); what loads is used and written
// back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzStreamFile.h"
#include "Foundation/ConsoleBase.h"
#include "Localization/LanguageRes.h"
#include "ObjectModel/PerformMetaOperation.h"

// Reads the input as a file of T named `name`; `use` runs on what loaded.
template <class T, class Make, class Use>
int LanguageFuzzOne(const uint8_t* data, size_t size, const char* name, Make make, Use use) {
    static bool sReady = (ConsoleBase::Get().SetEchoToStdErr(false), Localization_RegisterTypes(), true);
    (void)sReady;
    static std::vector<char> sValid = [&] {
        T seed;
        make(seed);
        return FuzzWriteObject(seed, name);
    }();
    static const size_t sHeader = FuzzStreamHeaderSize(name, sValid);
    std::vector<char> bytes;
    if (size > 0 && (data[0] & 1)) {
        bytes.assign(sValid.begin(), sValid.begin() + long(sHeader));
        bytes.insert(bytes.end(), data + 1, data + size);
    } else {
        bytes.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    }
    FuzzStreamFile file(name);
    T object;
    {
        MetaStream in;
        if (!FuzzOpenForRead(in, file, bytes)) return 0;
        if (!PerformMetaSerialize(&in, &object)) return 0;
    }
    use(object);
    FuzzWriteObject(object, name);
    return 0;
}
