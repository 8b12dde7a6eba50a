// In-memory files: chunking, clamped seeks, copies and comparisons.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "FileSystem/FileMemory.h"

static std::vector<char> Pattern(int n, int seed = 0) {
    std::vector<char> v(n);
    for (int i = 0; i < n; ++i) v[i] = (char)((i * 131 + seed) >> 3);
    return v;
}

TEST(FileMemory, WriteGrowsInChunksAndReadsBack) {
    FileMemory f;
    const auto data = Pattern(70000);
    EXPECT_EQ(f.Write(data.data(), 70000), 70000);
    EXPECT_EQ(f.GetChunkCount(), 2);
    EXPECT_EQ(f.FileSize(), 70000);
    EXPECT_TRUE(f.IsRead());
    EXPECT_TRUE(f.IsWrite());

    std::vector<char> back(80000);
    f.Seek(0, eSeek_Begin);
    EXPECT_EQ(f.Read(back.data(), 80000), 70000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
}

TEST(FileMemory, SeekClampsToTheFile) {
    FileMemory f;
    const auto data = Pattern(1000);
    f.Write(data.data(), 1000);
    struct { int offset, whence, expect; } cases[] = {
        {10, eSeek_End, 990}, {-5, eSeek_Begin, 0}, {5000, eSeek_Begin, 1000},
        {-20, eSeek_Current, 980}, {3, 7, 980},
    };
    f.Seek(1000, eSeek_Begin);
    for (const auto& c : cases) EXPECT_EQ(f.Seek(c.offset, c.whence), c.expect) << c.offset << "/" << c.whence;
}

TEST(FileMemory, OverwriteInsideKeepsSize) {
    FileMemory f;
    const auto data = Pattern(70000);
    f.Write(data.data(), 70000);
    f.Seek(65530, eSeek_Begin);
    f.Write("abcdefghijkl", 12);
    EXPECT_EQ(f.FileSize(), 70000);
    char got[12];
    f.Seek(65530, eSeek_Begin);
    ASSERT_EQ(f.Read(got, 12), 12);
    EXPECT_EQ(std::string(got, 12), "abcdefghijkl");
}

TEST(FileMemory, CopyReproducesTheFileAndCountsWhatWasWritten) {
    for (int size : {0, 1, 65536, 70000, 3 * 65536 + 7}) {
        FileMemory src, dst;
        const auto data = Pattern(size, size);
        src.Write(data.data(), size);
        EXPECT_EQ(src.Copy(&dst), size) << size;
        EXPECT_EQ(dst.FileSize(), size);
        EXPECT_EQ(dst.GetChunkCount(), (size + 65535) / 65536);
        EXPECT_TRUE(src.Compare(&dst)) << size;
    }
}

TEST(FileInterface, CompareDetectsSizeAndContentDifferences) {
    FileMemory a, b, c, d;
    const auto data = Pattern(20000);
    a.Write(data.data(), 20000);
    b.Write(data.data(), 20000);
    auto changed = data;
    changed[19999] ^= 1;
    c.Write(changed.data(), 20000);
    d.Write(data.data(), 19999);
    a.Seek(123, eSeek_Begin);
    EXPECT_TRUE(a.Compare(&b));
    EXPECT_EQ(a.Tell(), 123);
    EXPECT_FALSE(a.Compare(&c));
    EXPECT_FALSE(a.Compare(&d));
}

TEST(FileInterface, PtrCountsHoldersWithoutOwning) {
    FileMemory f;
    {
        Ptr<FileInterface> p = &f;
        Ptr<FileInterface> q = p;
        EXPECT_EQ(f.GetRefCount(), 2);
    }
    EXPECT_EQ(f.GetRefCount(), 0);
    EXPECT_TRUE(f.HasDebugStrings());
    EXPECT_TRUE(f.HasBlocking());
    EXPECT_EQ(f.GetSymbolTable(), nullptr);
}
