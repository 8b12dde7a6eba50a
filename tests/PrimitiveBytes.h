// What a meta stream writes, compared with what its primitives write: a file
// in memory that carries blocks and symbol texts or not, and a set's keys as
// the primitives lay them down.
#pragma once

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "FileSystem/FileMemory.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PropertySet.h"

class FlaggedMemoryFile : public FileMemory {
public:
    FlaggedMemoryFile(bool blocking, bool debug, const char* name) : mbBlocking(blocking), mbDebug(debug) {
        SetFilename(name);
    }
    bool HasBlocking() const override { return mbBlocking; }
    bool HasDebugStrings() const override { return mbDebug; }

private:
    bool mbBlocking, mbDebug;
};

// The whole file a stream writes into `file`, left at its start for a reader.
template <class F>
std::string WrittenBytes(FlaggedMemoryFile& file, F&& write) {
    MetaStream stream;
    EXPECT_TRUE(stream.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write));
    write(stream);
    EXPECT_TRUE(stream.Close());
    std::string bytes(file.FileSize(), '\0');
    file.Seek(0, eSeek_Begin);
    file.Read(bytes.data(), (int)bytes.size());
    file.Seek(0, eSeek_Begin);
    return bytes;
}

// The key count, then the keys in ascending order, each its symbol, its
// type's symbol and its value in a block.
inline void WriteKeysByPrimitives(MetaStream& s, const PropertySet& set) {
    std::set<Symbol> keys;
    set.GetKeys(keys, false);
    int count = (int)keys.size();
    s.serialize_int(count);
    for (Symbol key : keys) {
        MetaClassDescription* desc = set.GetKeyMetaClassDescription(key);
        Symbol type = desc->GetDescriptionSymbol();
        s.serialize_Symbol(key);
        s.serialize_Symbol(type);
        s.BeginBlock();
        PerformMetaSerialize(&s, const_cast<void*>(set.GetBlindKeyValue(key, false)), desc);
        s.EndBlock(desc);
    }
}
