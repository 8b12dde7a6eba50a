// Vertex samples read from arbitrary bytes (the body of animated vertex values
// in animation files): raw, or (first byte odd) written from the bytes first so
// that readable samples reach the accumulation. Reading must fail or succeed
// cleanly; mixing what was read must stay within the samples.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "Animation/Q5VertexBufferSample.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool sQuiet = (ConsoleBase::Get().SetEchoToStdErr(false), Q5VertexBufferSample_RegisterTypes(), true);
    (void)sQuiet;
    if (size < 1) return 0;
    FileMemory file;
    if (data[0] & 1) {
        // Two samples of the bytes' floats, up to 64 vertices each.
        MetaStream w;
        if (!w.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Write)) return 0;
        for (int k = 0; k < 2; ++k) {
            Q5PositionSample s(Q5HeapAllocator::Instance);
            const int n = (int)std::min<size_t>((size - 1) / 12, 64) / (k + 1);
            s._GetData().SetNumVerts(n);
            if (n > 0) std::memcpy(s._GetData().GetData(0), data + 1, (size_t)n * 12);
            PerformMetaSerialize(&w, &s);
        }
        w.Close();
    } else {
        file.Write(reinterpret_cast<const char*>(data + 1), (int)(size - 1));
    }
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return 0;
    Q5PositionSample a, b;
    Q5NormalSample n;
    PerformMetaSerialize(&s, &a);
    PerformMetaSerialize(&s, &b);
    s.Close();
    Q5PositionSample c = a;   // shared, then written: a must not change
    c.BlendAccumulate(b, 0.5f, 0);
    c.ScaledAccumulate(a, 1.0f, 0);
    if (b.HasData()) n._GetData().ScaledAccumulate(*b.GetSharedData(), 1.0f, 0);
    n.FinalizeMix();
    return 0;
}
