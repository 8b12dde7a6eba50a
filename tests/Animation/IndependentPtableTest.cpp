// A ".ptable" from the independent writer (tests/writers/phonemes.py) loads
// as written, its entries replacing the defaults key by key, without a
// message naming the file; the engine writes a whole table back byte for byte.
#include "Scene/SceneFixture.h"

#include "Animation/PhonemeTable.h"
#include "IndependentWriter.h"
#include "MetaBytes.h"

namespace {

class IndependentPtable : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Animation_RegisterTypes();
    }
};

struct Entry {
    const char* phoneme;
    const char* anim;
    const char* chore;
    int priority;
};

void ExpectEntries(const PhonemeTable& table, std::initializer_list<Entry> entries) {
    for (const Entry& e : entries) {
        auto it = table.mAnimations.find(Symbol(e.phoneme));
        ASSERT_NE(it, table.mAnimations.end()) << e.phoneme;
        EXPECT_EQ(it->second.mAnimation.mhAnim.GetObjectName(), e.anim) << e.phoneme;
        EXPECT_EQ(it->second.mAnimation.mhChore.GetObjectName(), e.chore) << e.phoneme;
        EXPECT_EQ(it->second.mRelativePriority, e.priority) << e.phoneme;
    }
}

TEST_F(IndependentPtable, EntriesLoadOverTheDefaultsAndAWholeTableIsWrittenBackAsWritten) {
    mFiles.mFiles["hero.ptable"] = RunIndependentWriter("phonemes.py", "ptable");
    mConsole.Clear();
    Handle<PhonemeTable> table(String("hero.ptable"));
    ASSERT_NE(table.GetObject(), nullptr);
    EXPECT_EQ(LinesNaming(mConsole, "hero.ptable"), std::vector<std::string>());
    EXPECT_EQ(table->mName, "hero.ptable");
    EXPECT_EQ(table->mAnimations.size(), 13u);   // the twelve defaults and "Click"
    ExpectEntries(*table.GetObject(), {{"AA", "mouth_aa.anm", "", 3}, {"MM", "", "mouth_mm.chore", -2},
                           {"Default", "mouth_rest.anm", "", 0}, {"Click", "click.anm", "click.chore", 10},
                           {"EE", "", "", 0}, {"SH", "", "", 0}});

    // The engine keeps no texts of the symbols it reads, so it writes none.
    const std::string again = WriteMetaBytes(*table.GetObject(), "hero.ptable");
    EXPECT_TRUE(SameFile(again, RunIndependentWriter("phonemes.py", "ptable whole --no-symbol-text")))
        << "the engine writes the table in another form";
}

}  // namespace
