// Records stored under the type names of the file layouts (built byte by
// byte, not by the engine's writer) load every member: a line variant's
// language word stored as Flags, a lookup map's dialog stored as a dialog
// handle, a sampler word stored as an unsigned long.
#include <gtest/gtest.h>

#include <string>

#include "ConsoleCapture.h"
#include "Containers/MetaInitialize.h"
#include "FileSystem/FileMemory.h"
#include "Services/ConnectServices.h"
#include "Localization/LanguageLookupMap.h"
#include "Localization/LocalizeInfo.h"
#include "MetaLayoutBytes.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/ObjCacheMgr.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Render/Q5SamplerStateBlock.h"

namespace {

template <class T>
bool ReadLayout(const std::string& bytes, const char* name, T& object) {
    FileMemory file;
    file.SetFilename(name);
    file.Write(bytes.data(), (int)bytes.size());
    file.Seek(0, eSeek_Begin);
    MetaStream s;
    if (!s.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read)) return false;
    const bool ok = PerformMetaSerialize(&s, &object);
    return s.Close() && ok;
}

class StoredLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        ConnectServices();
        Meta::Initialize();
        Meta::Initialize2();
        MetaStream::Initialize();
    }
    ObjCacheMgr mCache;   // handles keep their resource names
    ConsoleCapture mLog;
};

TEST_F(StoredLayouts, LanguageWordStoredAsFlags) {
    const std::string file = LayoutHeader({{"LocalizeInfo", 0x0BADF00D, {{"mFlags", "Flags", 0x2}}}}) +
                             LayoutBytes().U32(0x302).b;   // language 2, localizations 0 and 1
    LocalizeInfo info;
    ASSERT_TRUE(ReadLayout(file, "word.test", info));
    EXPECT_EQ(info.GetLanguage(), 2);
    EXPECT_EQ(info.mFlags, 0x302u);
    EXPECT_TRUE(mLog.lines.empty());
}

TEST_F(StoredLayouts, LookupMapDialogStoredAsDialogHandle) {
    LayoutBytes set;
    set.U32(100).U32(199);                                   // mIDRange, unblocked
    set.Block(LayoutBytes().U32(1).U32(500).b);              // mAdditionalIDs
    set.Block(LayoutBytes().Str("intro.dlog").b);            // mhDlg: the dialog's name
    const std::string file =
        LayoutHeader({{"LanguageLookupMap", 0x0BADF00D, {{"mIDSets", "DCArray<LanguageLookupMap::DlgIDSet>", 0}}},
                      {"LanguageLookupMap::DlgIDSet",
                       0x0BADF00D,
                       {{"mIDRange", "TRange<unsigned long>", 0x2},
                        {"mAdditionalIDs", "Set<unsigned long>", 0},
                        {"mhDlg", "Handle<Dlg>", 0}}},
                      {"TRange<unsigned long>", 0x0BADF00D, {{"min", "unsigned long", 0x2}, {"max", "unsigned long", 0x2}}}}) +
        LayoutBytes().Block(LayoutBytes().U32(1).Raw(set.b).b).b;
    LanguageLookupMap map;
    ASSERT_TRUE(ReadLayout(file, "LanguageLookup.llm", map));
    ASSERT_EQ(map.mIDSets.GetSize(), 1);
    EXPECT_EQ(map.mIDSets[0].mIDRange.min, 100u);
    EXPECT_EQ(map.mIDSets[0].mIDRange.max, 199u);
    EXPECT_EQ(map.LookupDlgForLanguageID(150), "intro.dlog");
    EXPECT_EQ(map.LookupDlgForLanguageID(500), "intro.dlog");
    EXPECT_TRUE(mLog.lines.empty());
}

TEST_F(StoredLayouts, SamplerWordStoredAsUnsignedLong) {
    const uint32_t clampedUnfiltered = 0x1 | (0x1 << 4);
    const std::string file = LayoutHeader({{"Q5SamplerStateBlock", 0x0BADF00D, {{"mData", "unsigned long", 0x2}}}}) +
                             LayoutBytes().U32(clampedUnfiltered).b;
    Q5SamplerStateBlock block;
    ASSERT_TRUE(ReadLayout(file, "sampler.test", block));
    EXPECT_EQ(block.mData, clampedUnfiltered);
    EXPECT_TRUE(mLog.lines.empty());
}

// The 32-bit type is there from the start-up registration on, before any
// record that uses it: reading does not depend on what registered first.
TEST_F(StoredLayouts, UnsignedLongIsRegisteredAtStartUpWithItsStreamForm) {
    MetaClassDescription::Shutdown();
    Meta::Initialize();
    const MetaClassDescription* d = MetaClassDescription::FindMetaClassDescription(Symbol("unsigned long"));
    ASSERT_NE(d, nullptr);
    const std::string file = LayoutHeader({{"Q5SamplerStateBlock", 0x0BADF00D, {{"mData", "unsigned long", 0x2}}}}) +
                             LayoutBytes().U32(0x12345678).U32(0xCAFE).b;
    Q5SamplerStateBlock block;
    FileMemory f;
    f.SetFilename("sampler.test");
    f.Write(file.data(), (int)file.size());
    f.Seek(0, eSeek_Begin);
    MetaStream s;
    ASSERT_TRUE(s.Open(Ptr<FileInterface>(&f), MetaStream::eMetaStream_Read));
    ASSERT_TRUE(PerformMetaSerialize(&s, &block));
    EXPECT_EQ(block.mData, 0x12345678u);
    // Four bytes in the stream: the next word follows at once.
    uint32_t next = 0;
    s.serialize_uint32(next);
    EXPECT_EQ(next, 0xCAFEu);
}

}  // namespace
