// Writes a keyframed value and reads it back, by the fast reader or, with the
// stored layout spoilt, by the generic walk.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Animation/AnimationValueSerializeContext.h"
#include "Animation/KeyframedValue.h"
#include "FileSystem/FileMemory.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/SerializedVersionInfo.h"

template <class T>
inline bool RoundTrip(KeyframedValue<T>& in, KeyframedValue<T>& out, bool spoilLayout) {
    FileMemory file;
    {
        MetaStream s;
        if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return false;
        if (!PerformMetaSerialize(&s, &in)) return false;
        if (!s.Close()) return false;
    }
    MetaClassDescription* desc = MetaClassDescription_Typed<KeyframedValue<T>>::GetMetaClassDescription();
    if (spoilLayout) {
        // An older layout of the class: its record in the header gets another
        // layout CRC, so the generic walk reads it.
        std::vector<char> bytes((size_t)file.FileSize());
        file.Seek(0, eSeek_Begin);
        if (file.Read(bytes.data(), (int)bytes.size()) != (int)bytes.size()) return false;
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        bool spoilt = false;
        size_t at = 16;
        for (uint32_t r = 0, records = u32(12); r < records && at + 16 <= bytes.size(); ++r) {
            uint64_t type = 0;
            std::memcpy(&type, bytes.data() + at, 8);
            if (type == desc->mHash) bytes[at + 8] ^= 1, spoilt = true;
            const uint32_t members = u32(at + 12);
            at += 16;
            for (uint32_t m = 0; m < members && at + 4 <= bytes.size(); ++m) at += 4 + u32(at) + 12;
        }
        if (!spoilt) return false;
        file.Close();
        file.Write(bytes.data(), (int)bytes.size());
    }
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    EXPECT_EQ(KeyframedValueReader::UseFastPath(&s, desc), !spoilLayout);
    AnimationValueSerializeContext context(&s);
    return out.SerializeIn(&context, 0);
}
