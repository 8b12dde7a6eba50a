// The block cipher against the published vectors (core run with the published
// tables and round order) and its engine variant; the raw-deflate wrappers
// against Python's zlib.
#include "FsFixture.h"

#include <zlib.h>

#include <sstream>

#include "FileSystem/Blowfish.h"
#include "Foundation/Q5Zlib.h"

using namespace qvtest;

namespace {

// The published initial tables: the engine's, with its one changed entry restored.
struct PublishedTables {
    Blowfish::Word pa[18];
    Blowfish::Word sb[1024];
    PublishedTables() {
        std::copy(Blowfish::PA_Init, Blowfish::PA_Init + 18, pa);
        std::copy(Blowfish::SB_Init, Blowfish::SB_Init + 1024, sb);
        sb[2 * 256 + 0x80] ^= 0x00010000;
    }
};

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(Blowfish, InitialTablesAreTheDigitsOfPiButOne) {
    std::istringstream words(Capture("python3 " + Tool("pi_words.py") + " 1042"));
    std::vector<Blowfish::Word> pi;
    for (std::string w; words >> w;) pi.push_back((Blowfish::Word)std::stoul(w, nullptr, 16));
    ASSERT_EQ(pi.size(), 1042u);
    EXPECT_TRUE(std::equal(Blowfish::PA_Init, Blowfish::PA_Init + 18, pi.begin()));
    int differing = 0;
    for (int i = 0; i < 1024; ++i) differing += Blowfish::SB_Init[i] != pi[18 + i];
    EXPECT_EQ(differing, 1);
}

TEST(Blowfish, CoreReproducesPublishedVectors) {
    struct Vector { uint64_t key, plain, cipher; };
    const Vector vectors[] = {
        {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
        {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
        {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
        {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
        {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
        {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
        {0x7CA110454A1A6E57ull, 0x01A1D6D039776742ull, 0x59C68245EB05282Bull},
    };
    const PublishedTables tables;
    for (const Vector& v : vectors) {
        char key[8];
        for (int i = 0; i < 8; ++i) key[i] = (char)(v.key >> (56 - 8 * i));
        Blowfish bf;
        bf.ResetWith(tables.pa, tables.sb);
        bf.Gen_Subkeys(key, 8);
        Blowfish::Word l = (Blowfish::Word)(v.plain >> 32), r = (Blowfish::Word)v.plain;
        bf.BF_En(&l, &r);
        EXPECT_EQ(((uint64_t)l << 32) | r, v.cipher) << std::hex << v.key;
    }
}

TEST(Blowfish, EngineVariantRoundTripsBlockByBlock) {
    Blowfish a, b;
    a.Reset();
    b.Reset();
    auto data = RandomBytes(4096, 1);
    const auto plain = data;
    a.Encrypt(data.data(), 4096);
    EXPECT_NE(data, plain);
    // Each block on its own: enciphering one block alone gives the same bytes.
    auto second = std::vector<char>(plain.begin() + 8, plain.begin() + 16);
    b.Encrypt(second.data(), 8);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), data.begin() + 8));
    b.Decrypt(data.data(), 4096);
    EXPECT_EQ(data, plain);

    auto twelve = std::vector<char>(plain.begin(), plain.begin() + 12);
    a.Encrypt(twelve.data(), 12);
    EXPECT_TRUE(std::equal(twelve.begin(), twelve.end(), plain.begin()));

    // The variant is not the published cipher in disguise.
    const PublishedTables tables;
    Blowfish published;
    published.ResetWith(tables.pa, tables.sb);
    Blowfish::Word l = 0, r = 0;
    published.BF_En(&l, &r);
    char zero[8] = {};
    a.Encrypt(zero, 8);
    Blowfish::Word el, er;
    std::memcpy(&el, zero, 4);
    std::memcpy(&er, zero + 4, 4);
    EXPECT_FALSE(el == l && er == r);
}

TEST(Q5Zlib, ReadsPythonRawDeflateAndIsReadByIt) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qvzlib_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(300000)}) {
        SCOPED_TRACE(size);
        const auto plain = size == 300000 ? RandomBytes(size, 3) : TextBytes(size, 4);
        WriteFile(dir / "plain", plain);
        ASSERT_EQ(RunCommand("python3 -c \"import zlib,sys; d=open(sys.argv[1],'rb').read(); c=zlib.compressobj(9, zlib.DEFLATED, -15);"
                             " open(sys.argv[2],'wb').write(c.compress(d)+c.flush())\" " +
                             (dir / "plain").string() + " " + (dir / "py.z").string()),
                  0);
        const auto packed = ReadFile(dir / "py.z");
        std::vector<unsigned char> out(size + 1);
        unsigned long len = (unsigned long)out.size();
        EXPECT_EQ(Q5ZlibUncompress(out.data(), &len, (const unsigned char*)packed.data(), packed.size()), Z_OK);
        EXPECT_EQ(len, size);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), (const char*)out.data()));

        std::vector<unsigned char> mine(compressBound(size) + 64);
        unsigned long mineLen = (unsigned long)mine.size();
        ASSERT_EQ(Q5ZlibCompress(mine.data(), &mineLen, (const unsigned char*)plain.data(), size, 9), Z_OK);
        WriteFile(dir / "mine.z", std::vector<char>(mine.begin(), mine.begin() + mineLen));
        EXPECT_EQ(RunCommand("python3 -c \"import zlib,sys; assert zlib.decompress(open(sys.argv[1],'rb').read(), -15) =="
                             " open(sys.argv[2],'rb').read()\" " + (dir / "mine.z").string() + " " + (dir / "plain").string()),
                  0);
        if (size > 0) {
            unsigned long cut = len;
            EXPECT_EQ(Q5ZlibUncompress(out.data(), &cut, (const unsigned char*)packed.data(), packed.size() / 2), Z_DATA_ERROR);
        }
    }
    // Output that does not fit, and input that is not deflate at all.
    const auto noise = RandomBytes(1000, 5);
    std::vector<unsigned char> small(100);
    unsigned long smallLen = 100;
    EXPECT_EQ(Q5ZlibCompress(small.data(), &smallLen, (const unsigned char*)noise.data(), 1000, 9), Z_BUF_ERROR);
    unsigned long outLen = 100;
    EXPECT_NE(Q5ZlibUncompress(small.data(), &outLen, (const unsigned char*)"\xff\xff\xff\xff", 4), Z_OK);
    std::filesystem::remove_all(dir);
}

}  // namespace

// The CRC of zip members, against zlib's at lengths around the vector widths
// and continued from a first part.
TEST(Q5Zlib, Crc32MatchesZlibAtEveryLengthAndContinues) {
    const auto bytes = RandomBytes((1 << 20) + 77, 41);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t n : {0, 1, 3, 15, 16, 17, 31, 63, 64, 65, 127, 128, 129, 255, 256, 1000, 4099, 65536, (1 << 20) + 77}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Q5Crc32(0, data, (unsigned long)n), (unsigned)crc32(0, data, (uInt)n));
        const size_t half = n / 3;
        EXPECT_EQ(Q5Crc32(Q5Crc32(0, data, (unsigned long)half), data + half, (unsigned long)(n - half)),
                  (unsigned)crc32(0, data, (uInt)n));
    }
}
