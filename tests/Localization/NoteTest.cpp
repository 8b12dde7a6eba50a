// Notes: the date stamp fields, the stream layout with its entry ids and the
// internal-name check, collections in key order, and the category registry.
#include <cstdlib>

#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "MetaBytes.h"
#include "FileSystem/FileMemory.h"
#include "Localization/LanguageRes.h"
#include "Localization/Note.h"
#include "Localization/NoteCategory.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

class NoteTest : public ::testing::Test {
protected:
    void SetUp() override { Localization_RegisterTypes(); }
};

TEST_F(NoteTest, DateStampOfTheLastDayOf2012) {
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm t{};
    t.tm_year = 112;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    t.tm_isdst = -1;
    const std::time_t when = timegm(&t);
    std::tm local{};
    localtime_r(&when, &local);
    const DateStamp d(local);
    EXPECT_EQ(d.mYear, 112);
    EXPECT_EQ(d.mMon, 11);
    EXPECT_EQ(d.mYday, 365);
    EXPECT_EQ(d.mMday, 31);
    EXPECT_EQ(d.mWday, 1);   // a Monday
    EXPECT_EQ(d.mSec, 58);
}

Note MakeNote(const char* name, std::vector<int> ids, int counter) {
    Note n;
    n.mName = name;
    n.miUniqueID = 4;
    for (int id : ids) {
        auto* e = new Note::Entry();
        e->miUniqueID = id;
        e->mAuthor = "ann";
        e->mText = "entry " + std::to_string(id);
        n.mEntries.Push_Back(Ptr<Note::Entry>(e));
    }
    n.miNextUniqueID = counter;
    return n;
}

TEST_F(NoteTest, EntriesKeepTheirIdsAndTheCounter) {
    Note n = MakeNote("Intro", {5, 9, 12}, 13);
    const std::string bytes = WriteMetaBytes(n, "Intro.note");
    Note back;
    ASSERT_TRUE(ReadMetaBytes(bytes, "Intro.note", back));
    ASSERT_EQ(back.mEntries.GetSize(), 3);
    EXPECT_EQ(back.mEntries[0]->miUniqueID, 5);
    EXPECT_EQ(back.mEntries[1]->miUniqueID, 9);
    EXPECT_EQ(back.mEntries[2]->miUniqueID, 12);
    EXPECT_EQ(back.mEntries[2]->mText, "entry 12");
    EXPECT_EQ(back.miNextUniqueID, 13);
    EXPECT_EQ(back.miUniqueID, 4);
    // A copy is deep.
    Note copy = back;
    EXPECT_NE(copy.mEntries[0].get(), back.mEntries[0].get());
    EXPECT_EQ(copy.mEntries[1]->mText, "entry 9");
}

TEST_F(NoteTest, InternalNameCheck) {
    struct Case { const char* stored; const char* file; const char* name; bool warned; } cases[] = {
        {"Other", "Intro.note", "Intro", true},
        {"INTRO", "intro.note", "INTRO", false},
        {"Other", "Intro.dlog", "Other", false},   // inside another file: kept
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        Note n = MakeNote(c.stored, {1}, 2);
        const std::string bytes = WriteMetaBytes(n, "x.bin");
        Note back;
        bool writeback = false;
        ASSERT_TRUE(ReadMetaBytes(bytes, c.file, back, &writeback));
        EXPECT_EQ(back.mName, c.name) << c.file;
        EXPECT_EQ(console.Contains("has incorrect internal name.  Updating..."), c.warned) << c.file;
        EXPECT_EQ(writeback, c.warned) << c.file;
    }
}

TEST_F(NoteTest, CollectionsWriteInKeyOrder) {
    NoteCollection notes;
    for (int id : {7, 2}) {
        Note* n = new Note(MakeNote(("n" + std::to_string(id)).c_str(), {1}, 2));
        n->miUniqueID = id;
        notes.mNotes[id] = Ptr<Note>(n);
    }
    const std::string bytes = WriteMetaBytes(notes, "c.bin");
    EXPECT_LT(bytes.find("n2"), bytes.find("n7"));
    NoteCollection back;
    ASSERT_TRUE(ReadMetaBytes(bytes, "c.bin", back));
    Set<int> ids;
    ids.insert(99);
    back.GetNoteIDs(ids, true);
    EXPECT_EQ(ids, (Set<int>{2, 7}));
    ASSERT_NE(back.GetNote(7).get(), nullptr);
    EXPECT_EQ(back.GetNote(7)->mName, "n7");
    EXPECT_EQ(back.GetNote(3).get(), nullptr);
    back.Clear();
    EXPECT_EQ(back.miNextUniqueID, 1);
}

TEST_F(NoteTest, DamagedCountsAreRefused) {
    Note n = MakeNote("Intro", {1, 2}, 3);
    std::string bytes = WriteMetaBytes(n, "Intro.note");
    // The entry count sits right after the generic part; make it huge.
    const std::string tail = "Intro";
    const size_t at = bytes.find(tail);
    ASSERT_NE(at, std::string::npos);
    const size_t count = at + tail.size();
    bytes[count + 3] = char(0x7F);
    ConsoleCapture console;
    Note back;
    EXPECT_FALSE(ReadMetaBytes(bytes, "Intro.note", back));
    EXPECT_EQ(back.mEntries.GetSize(), 0);
}

// A damaged entry or note fails the read but does not stop it: every stored
// entry and note is still read, as far as the bytes go.
TEST_F(NoteTest, AFailedPartDoesNotStopTheRest) {
    ConsoleCapture console;
    Note n = MakeNote("Intro", {5, 9, 12}, 13);
    std::string bytes = WriteMetaBytes(n, "Intro.note");
    const size_t cut = bytes.find("entry 9");
    ASSERT_NE(cut, std::string::npos);
    Note back;
    EXPECT_FALSE(ReadMetaBytes(bytes.substr(0, cut + 3), "Intro.note", back));
    ASSERT_EQ(back.mEntries.GetSize(), 3);
    EXPECT_EQ(back.mEntries[0]->miUniqueID, 5);
    EXPECT_EQ(back.mEntries[0]->mText, "entry 5");
    EXPECT_EQ(back.miNextUniqueID, 13);

    NoteCollection notes;
    for (int id : {2, 7}) {
        Note* one = new Note(MakeNote(("n" + std::to_string(id)).c_str(), {1}, 2));
        one->miUniqueID = id;
        notes.mNotes[id] = Ptr<Note>(one);
    }
    bytes = WriteMetaBytes(notes, "c.bin");
    const size_t inFirst = bytes.find("entry 1");
    ASSERT_NE(inFirst, std::string::npos);
    NoteCollection partial;
    EXPECT_FALSE(ReadMetaBytes(bytes.substr(0, inFirst + 2), "c.bin", partial));
    Set<int> ids;
    partial.GetNoteIDs(ids, true);
    EXPECT_EQ(ids.size(), 2u);   // the damaged first note and the empty second one
    ASSERT_NE(partial.GetNote(2).get(), nullptr);
    EXPECT_EQ(partial.GetNote(2)->mName, "n2");
    partial.Clear();
}

TEST_F(NoteTest, CategoriesIgnoreCaseWhenAdded) {
    ConsoleCapture console;
    NoteCategory::ClearCategories();
    NoteCategory::AddCategory("Lighting", Color());
    NoteCategory::AddCategory("lighting", Color());
    EXPECT_EQ(NoteCategory::msCategories.size(), 1u);
    EXPECT_TRUE(console.Contains("Warning, Note Category with name \"lighting\" already exists"));
    NoteCategory::AddCategory("Sound", Color());
    EXPECT_GT(NoteCategory::msCategories["Sound"].miUniqueID, NoteCategory::msCategories["Lighting"].miUniqueID);
    NoteCategory::ClearCategories();
    EXPECT_TRUE(NoteCategory::msCategories.empty());
}

}  // namespace
