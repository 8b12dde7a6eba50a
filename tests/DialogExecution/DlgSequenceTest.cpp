// Sequence nodes: orders, uses, lifetimes and fixed places as a table of
// scenarios; the shuffle against a reference model of its boundary guard
// and a chi-square check of its spread; the saved state and its checks.
#include <cmath>
#include <cstdlib>

#include "ConsoleCapture.h"
#include "DialogExecution/DlgNodeInstanceSequence.h"
#include "DlgRunSupport.h"

namespace dlgrun {
namespace {

using Element = DlgNodeSequence::Element;

struct ElemSpec {
    const char* name;
    int repeat;
    int position;
};

class DlgSequence : public DlgRunTest {
protected:
    DlgNodeSequence* Build(int playback, int lifetime, std::vector<ElemSpec> elems) {
        mStart = Node<DlgNodeStart>("start");
        auto* seq = Node<DlgNodeSequence>("seq");
        seq->mPlaybackMode = playback;
        seq->mLifetimeMode = lifetime;
        Line({mStart, seq});
        for (const ElemSpec& e : elems) {
            DlgNode* body = Say(e.name);
            auto* el = AddChild<Element>(seq->mElements, (std::string("el_") + e.name).c_str(), e.name, body->GetID());
            el->mRepeat = e.repeat;
            el->mPlayPosition = e.position;
        }
        mDlg.UpdateChildLookupMap();
        return seq;
    }
    // The element played by each of `passes` runs, "-" for none.
    std::string Play(int passes) {
        std::string out;
        for (int i = 0; i < passes; ++i) {
            LuaRunChunk(L, "log = {}");
            RunFrames(Run(mStart));
            const std::string one = Log();
            out += (i ? "," : "") + (one.empty() ? std::string("-") : one);
        }
        return out;
    }
    template <class T>
    T State(DlgNode* seq, const char* suffix) {
        Symbol key = seq->GetID().mID;
        key.Concat(suffix);
        T value{};
        mState.GetKeyValue(key, value, PropertySet::eSearchLocal);
        return value;
    }

    DlgNodeStart* mStart = nullptr;
};

constexpr int kSeq = DlgNodeSequence::eSequential, kShuffle = DlgNodeSequence::eShuffle;
constexpr int kLoop = DlgNodeSequence::eLooping, kSingle = DlgNodeSequence::eSingleSequence,
              kRepeatFinal = DlgNodeSequence::eSingleSequenceRepeatFinal;
constexpr int kOne = Element::eOne, kTwo = Element::eTwo, kEver = Element::eIndefinitely;
constexpr int kAny = Element::eUnspecified, kFirst = Element::eFirst, kLast = Element::eLast;

TEST_F(DlgSequence, PlaysByModeRepeatAndPlace) {
    struct Case {
        const char* what;
        int playback, lifetime;
        std::vector<ElemSpec> elems;
        int passes;
        const char* want;
    } cases[] = {
        {"looping", kSeq, kLoop, {{"a", kOne, kAny}, {"b", kOne, kAny}, {"c", kOne, kAny}}, 5, "a,b,c,a,b"},
        {"single", kSeq, kSingle, {{"a", kOne, kAny}, {"b", kOne, kAny}, {"c", kOne, kAny}}, 5, "a,b,c,-,-"},
        {"repeat final", kSeq, kRepeatFinal, {{"a", kOne, kAny}, {"b", kOne, kAny}, {"c", kOne, kAny}}, 5,
         "a,b,c,c,c"},
        {"two uses", kSeq, kLoop, {{"a", kTwo, kAny}, {"b", kOne, kAny}}, 4, "a,a,b,a"},
        {"forever stops there", kSeq, kLoop, {{"a", kOne, kAny}, {"b", kEver, kAny}, {"c", kOne, kAny}}, 4,
         "a,b,b,b"},
        {"first and last stay", kShuffle, kLoop,
         {{"z", kOne, kLast}, {"m", kOne, kAny}, {"a", kOne, kFirst}}, 6, "a,m,z,a,m,z"},
        {"no elements", kSeq, kLoop, {}, 2, "-,-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mDlg.Clear(false);
        mState.Clear();
        ConsoleCapture console;
        Build(c.playback, c.lifetime, c.elems);
        EXPECT_EQ(Play(c.passes), c.want);
        EXPECT_FALSE(console.Contains("Warning")) << console.lines.size();
    }
}

TEST_F(DlgSequence, CountsCyclesAndFinishesInvisible) {
    DlgNode* seq = Build(kSeq, kSingle, {{"a", kOne, kAny}, {"b", kOne, kAny}, {"c", kOne, kAny}});
    Play(2);
    EXPECT_EQ(State<int>(seq, "complete cycles"), 0);
    Play(1);
    EXPECT_EQ(State<int>(seq, "complete cycles"), 1);
    EXPECT_TRUE(State<bool>(seq, "finished"));
    Ptr<DlgNodeInstance> i = DlgCreateNodeInstance(seq, Context().get(), Handle<Dlg>());
    EXPECT_FALSE(i->IsNodeVisible());
}

TEST_F(DlgSequence, EvaluationSpendsNoUse) {
    Build(kSeq, kLoop, {{"a", kOne, kAny}, {"b", kOne, kAny}});
    EXPECT_EQ(Play(1), "a");
    for (int i = 0; i < 3; ++i)
        Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(9), mStart->GetID(), false);
    EXPECT_EQ(Play(2), "b,a");
}

TEST_F(DlgSequence, StateSurvivesASaveAndDamagedStateIsReset) {
    DlgNode* seq = Build(kSeq, kLoop, {{"a", kOne, kAny}, {"b", kOne, kAny}, {"c", kOne, kAny}});
    EXPECT_EQ(Play(2), "a,b");
    PropertySet loaded;
    ASSERT_TRUE(Read(Write(mState), loaded));
    mState = loaded;
    mState.mPropertyFlags |= PropertySet::eRuntimeProperties;
    EXPECT_EQ(Play(1), "c") << "the saved state goes on where it stopped";
    // Saved element data naming an element the node does not have.
    Symbol key = seq->GetID().mID;
    key.Concat("elem data");
    auto* data = mState.GetKeyValuePtr<DlgSequenceElemDataArray>(key, PropertySet::eSearchLocal);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->size(), 3);
    (*data)[1].mElemID = Id("someone else");
    EXPECT_EQ(Play(1), "a") << "reset to a new cycle";
    // More uses than the element has.
    mState.GetKeyValuePtr<DlgSequenceElemDataArray>(key, PropertySet::eSearchLocal)->operator[](0)
        .miCurNumUsesRemaining = 1000;
    EXPECT_EQ(Play(2), "a,b");
}

TEST_F(DlgSequence, SavedUsesBeyondTheElementsSettingAreKeptBeyondAnySettingReset) {
    const struct {
        const char* what;
        int uses;
        const char* want;
    } cases[] = {
        {"more than its own setting: progress kept", 2, "b,b,a"},
        {"more than any setting allows: a new cycle", 7, "a,b,a"},
        {"below unlimited: a new cycle", -5, "a,b,a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mDlg.Clear(false);
        mState.Clear();
        DlgNode* seq = Build(kSeq, kLoop, {{"a", kOne, kAny}, {"b", kOne, kAny}});
        EXPECT_EQ(Play(1), "a");
        Symbol key = seq->GetID().mID;
        key.Concat("elem data");
        auto* data = mState.GetKeyValuePtr<DlgSequenceElemDataArray>(key, PropertySet::eSearchLocal);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->size(), 2);
        (*data)[1].miCurNumUsesRemaining = c.uses;
        EXPECT_EQ(Play(3), c.want);
    }
}

TEST_F(DlgSequence, TextRenderingSpendsAUseButKillsNoElement) {
    DlgNodeSequence* seq = Build(kSeq, kLoop, {{"a", kOne, kAny}, {"b", kOne, kAny}});
    seq->mElements.GetChild(0)->mVisCond.mbDiesOff = true;
    Manager().EvaluateDlg(Context(), Handle<Dlg>(), CriteriaFor(9), mStart->GetID(), true);
    // Rendering used a up; had it also killed a, a would never play again.
    EXPECT_EQ(Play(3), "b,a,b");
}

// The shuffle's rule written out alone: draw uniformly, redraw when the
// first pick equals the last element of the previous middle part.
std::vector<int> ReferenceShuffle(int n, int& last, bool guardOn) {
    std::vector<int> pool(n), out;
    for (int i = 0; i < n; ++i) pool[i] = i;
    bool guard = guardOn && n >= 2 && last >= 0;
    while (!pool.empty()) {
        const float unit = float(rand()) * (1.0f / 2147483648.0f);
        int i = int(float(pool.size()) * unit);
        if (i >= (int)pool.size()) i = (int)pool.size() - 1;
        if (guard && pool[i] == last) continue;
        out.push_back(pool[i]);
        pool.erase(pool.begin() + i);
        guard = false;
    }
    if (n > 0) last = out.back();
    return out;
}

TEST_F(DlgSequence, ShuffleMatchesTheReferenceAndNeverRepeatsAcrossTheBoundary) {
    Build(kShuffle, kLoop, {{"e0", kOne, kAny}, {"e1", kOne, kAny}, {"e2", kOne, kAny}, {"e3", kOne, kAny}});
    const int cycles = 400;
    srand(1234);
    std::vector<std::vector<int>> want;
    int last = -1;
    for (int c = 0; c < cycles + 1; ++c) want.push_back(ReferenceShuffle(4, last, true));
    srand(1234);
    const std::string played = Play(cycles * 4);
    std::vector<int> got;
    for (size_t i = 0; i < played.size(); ++i)
        if (played[i] == 'e') got.push_back(played[i + 1] - '0');
    ASSERT_EQ(got.size(), size_t(cycles * 4));
    // The engine draws a cycle when the previous one ends, so its first
    // cycle is the reference's first, and so on.
    for (int c = 0; c < cycles; ++c)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(got[c * 4 + k], want[c][k]) << "cycle " << c;
    for (int c = 1; c < cycles; ++c) ASSERT_NE(got[c * 4], got[c * 4 - 1]) << "cycle " << c;
}

TEST(DlgShuffleSpread, FirstPicksAreUniformByChiSquare) {
    // Without the guard every element starts a cycle equally often; with
    // it, never the last one, and the others equally often.
    srand(99);
    const int n = 5, rounds = 20000;
    std::vector<int> freeFirst(n), guardedFirst(n);
    for (int r = 0; r < rounds; ++r) {
        int none = -1;
        freeFirst[ReferenceShuffle(n, none, false)[0]]++;
        int last = 2;
        guardedFirst[ReferenceShuffle(n, last, true)[0]]++;
    }
    auto chi = [](const std::vector<int>& counts, double expected, int skip) {
        double sum = 0;
        for (int i = 0; i < (int)counts.size(); ++i)
            if (i != skip) sum += std::pow(counts[i] - expected, 2) / expected;
        return sum;
    };
    // 4 degrees of freedom (3 with the guard): 99.9 % bounds 18.47 and 16.27.
    EXPECT_LT(chi(freeFirst, rounds / double(n), -1), 18.47);
    EXPECT_EQ(guardedFirst[2], 0);
    EXPECT_LT(chi(guardedFirst, rounds / double(n - 1), 2), 16.27);
}

}  // namespace
}  // namespace dlgrun
