// Writes a keyframed value and reads it back, by the fast reader or, with the
// stored layout spoilt, by the generic walk.
#pragma once

#include <gtest/gtest.h>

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
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    MetaClassDescription* desc = MetaClassDescription_Typed<KeyframedValue<T>>::GetMetaClassDescription();
    if (spoilLayout) {
        // An older layout of the class: the generic walk reads it.
        auto* stored = const_cast<SerializedVersionInfo*>(s.GetStreamVersion(desc));
        if (!stored) return false;
        stored->mVersionCrc ^= 1;
        EXPECT_FALSE(KeyframedValueReader::UseFastPath(&s, desc));
    } else {
        EXPECT_TRUE(KeyframedValueReader::UseFastPath(&s, desc));
    }
    AnimationValueSerializeContext context(&s);
    return out.SerializeIn(&context, 0);
}
