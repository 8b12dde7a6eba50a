// A content tool's meta-stream output, composed in memory and written through
// ToolIO.h's temporary file and rename.
#pragma once

#include <cstdio>
#include <string>

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ToolIO.h"

// A meta stream named `name` that `fill` (bool(MetaStream&)) composes, into
// bytes; ToolWriteStream writes them with ToolWriteFile. The stream's name (by
// default the path) is the name objects are written under.
template <class Fill>
bool ToolComposeStream(const std::string& name, Fill fill, StreamBytes& bytes) {
    MetaStream stream;
    const bool ok = stream.Open(String(name.c_str()), MetaStream::eMetaStream_Write) && fill(stream);
    return stream.Close(bytes) && ok;
}

template <class Fill>
bool ToolWriteStream(const char* tool, const std::string& path, Fill fill, const std::string& streamName = {}) {
    StreamBytes bytes;
    if (!ToolComposeStream(streamName.empty() ? path : streamName, fill, bytes)) {
        std::fprintf(stderr, "%s: cannot write \"%s\"\n", tool, path.c_str());
        return false;
    }
    return ToolWriteFile(tool, path, bytes.data(), bytes.size());
}

// The same for one object's serialisation.
template <class T>
bool ToolWriteMeta(const char* tool, const std::string& path, T& obj, const std::string& streamName = {}) {
    return ToolWriteStream(tool, path, [&](MetaStream& s) { return PerformMetaSerialize(&s, &obj); }, streamName);
}
