// Property sets: parent resolution, writes through the chain, callbacks and
// change delivery, parent removal, and "prop" files through meta streams.

#include "PropertySetFixture.h"
#include "PrimitiveBytes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "Containers/Set.h"
#include "FileSystem/FileMemory.h"
#include "Foundation/Color.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"

namespace {

class PropertySetTest : public ObjectModelFixture {
protected:
    // Where a written file's body starts, past its stream header.
    static size_t BodyOffset(const char* name) {
        MetaStream probe;
        EXPECT_TRUE(probe.Open(name, MetaStream::eMetaStream_Read));
        return (size_t)probe.Tell();
    }

    // The body (after the header) a stream writes.
    template <class F>
    static std::string Body(bool blocking, bool debug, F&& write) {
        FlaggedMemoryFile file(blocking, debug, "value.prop");
        const std::string bytes = WrittenBytes(file, write);
        MetaStream reader;
        EXPECT_TRUE(reader.Open(Ptr<FileInterface>(&file), MetaStream::eMetaStream_Read));
        return bytes.substr(std::min(bytes.size(), (size_t)reader.Tell()));
    }
};

const Symbol kA("a"), kB("b"), kC("c"), kShared("shared");

TEST_F(PropertySetTest, GetKeyValueSearchesParentsDepthFirstInListOrder) {
    // child -> [first -> [grand], second]; "shared" lives in grand and second.
    Handle<PropertySet> child = MakeSet("child.prop"), first = MakeSet("first.prop");
    Handle<PropertySet> second = MakeSet("second.prop"), grand = MakeSet("grand.prop");
    grand->SetKeyValue(kShared, 1);
    second->SetKeyValue(kShared, 2);
    second->SetKeyValue(kB, 20);
    ASSERT_TRUE(first->AddParent(grand, false));
    ASSERT_TRUE(child->AddParent(first, false));
    ASSERT_TRUE(child->AddParent(second, false));

    struct Case { Symbol key; PropertySet::eParentSearchMode mode; bool found; int value; };
    const Case cases[] = {
        {kShared, PropertySet::eSearchParents, true, 1},   // grand, through first, before second
        {kB, PropertySet::eSearchParents, true, 20},
        {kShared, PropertySet::eSearchLocal, false, -1},
        {kC, PropertySet::eSearchParents, false, -1},
    };
    for (const Case& c : cases) {
        int out = -1;
        EXPECT_EQ(child->GetKeyValue(c.key, out, c.mode), c.found);
        EXPECT_EQ(out, c.value);
    }
    child->SetKeyValue(kShared, 3);
    int out = 0;
    EXPECT_TRUE(child->GetKeyValue(kShared, out, PropertySet::eSearchParents));
    EXPECT_EQ(out, 3);
    EXPECT_TRUE(child->ExistKey(kB, true));
    EXPECT_FALSE(child->ExistKey(kB, false));
}

TEST_F(PropertySetTest, WrongTypeLeavesOutputUnchanged) {
    Handle<PropertySet> child = MakeSet("child.prop"), parent = MakeSet("parent.prop");
    parent->SetKeyValue(kA, 1.5f);
    child->AddParent(parent, false);
    int out = 7;
    EXPECT_FALSE(child->GetKeyValue(kA, out, PropertySet::eSearchParents));
    EXPECT_EQ(out, 7);
    EXPECT_EQ(child->GetKeyValuePtr<int>(kA, PropertySet::eSearchParents), nullptr);
    ASSERT_NE(child->GetKeyValuePtr<float>(kA, PropertySet::eSearchParents), nullptr);
    EXPECT_EQ(child->GetKeyMetaClassDescription(kA), MetaClassDescription_Typed<float>::GetMetaClassDescription());
    // A typed write retypes the key.
    child->SetKeyValue(kA, 4);
    EXPECT_TRUE(child->GetKeyValue(kA, out, PropertySet::eSearchParents));
    EXPECT_EQ(out, 4);
}

TEST_F(PropertySetTest, SetKeyValueNotLocalRespectsTheChain) {
    Handle<PropertySet> child = MakeSet("child.prop"), parent = MakeSet("parent.prop");
    Handle<PropertySet> grand = MakeSet("grand.prop");
    grand->SetKeyValue(kA, 1);
    parent->AddParent(grand, false);
    child->AddParent(parent, false);

    child->SetKeyValue(kA, 9, false);   // the grandparent has it: nothing written
    EXPECT_FALSE(child->ExistKey(kA, false));
    int out = 0;
    child->GetKeyValue(kA, out, PropertySet::eSearchParents);
    EXPECT_EQ(out, 1);

    child->SetKeyValue(kB, 5, false);   // nobody has it: written here
    EXPECT_TRUE(child->ExistKey(kB, false));
    EXPECT_FALSE(parent->ExistKey(kB, true));
}

TEST_F(PropertySetTest, KeyChangeReachesCallbackAtNextUpdateOnly) {
    PropertySet set;
    std::vector<float> calls;
    set.SetKeyValue(kA, 1);
    PropertySet::UpdatePropertyChanges();
    set.AddCallback(kA, new RecordingCallback(this, &calls));

    set.SetKeyValue(kA, 2);
    set.SetKeyValue(kA, 3);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(set.GetModifiedFlags() & PropertySet::eModCallbacksPending);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(calls, std::vector<float>{3.f});   // once, with the new value
    EXPECT_EQ(set.GetModifiedFlags(), 0u);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PropertySetTest, ParentChangeReachesChildCallbackUnlessOverridden) {
    Handle<PropertySet> child = MakeSet("child.prop"), parent = MakeSet("parent.prop");
    parent->SetKeyValue(kA, 1);
    parent->SetKeyValue(kB, 1);
    child->AddParent(parent, false);
    child->SetKeyValue(kB, 100);
    PropertySet::UpdatePropertyChanges();
    std::vector<float> aCalls, bCalls;
    child->AddCallback(kA, new RecordingCallback(this, &aCalls));
    child->AddCallback(kB, new RecordingCallback(this, &bCalls));

    parent->SetKeyValue(kA, 2);
    parent->SetKeyValue(kB, 2);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(aCalls, std::vector<float>{2.f});
    EXPECT_TRUE(bCalls.empty());   // the child's own value did not change
}

TEST_F(PropertySetTest, CallbackChangingAnotherKeyConvergesInOneUpdate) {
    PropertySet set;
    std::vector<float> bCalls;
    set.AddCallback(kA, new ActionCallback([&](void* v) { set.SetKeyValue(kB, *(int*)v * 10); }));
    set.AddCallback(kB, new RecordingCallback(this, &bCalls));
    set.SetKeyValue(kA, 4);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(bCalls, std::vector<float>{40.f});

    // A callback that always changes its own key stops after ten passes.
    int runs = 0;
    set.AddCallback(kC, new ActionCallback([&](void*) { ++runs; set.SetKeyValue(kC, runs); }));
    set.SetKeyValue(kC, 0);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(runs, PropertySet::kMaxCallbackPasses);
}

TEST_F(PropertySetTest, CallAllCallbacksSkipsKeysWithoutValueAndFiltersByObject) {
    Handle<PropertySet> set = MakeSet("set.prop"), parent = MakeSet("parent.prop");
    parent->SetKeyValue(kA, 1);
    set->AddParent(parent, false);
    set->SetKeyValue(kB, 2);
    std::vector<float> mine, theirs, none;
    int owner = 0, other = 0;
    set->AddCallback(kA, new RecordingCallback(&owner, &mine));
    set->AddCallback(kB, new RecordingCallback(&other, &theirs));
    set->AddCallback(kC, new RecordingCallback(&owner, &none));   // no value anywhere

    set->CallAllCallbacks(&owner);
    EXPECT_EQ(mine, std::vector<float>{1.f});
    EXPECT_TRUE(theirs.empty());
    set->CallAllCallbacks();
    EXPECT_EQ(mine.size(), 2u);
    EXPECT_EQ(theirs, std::vector<float>{2.f});
    EXPECT_TRUE(none.empty());

    set->RemoveAllCallbacks(&owner);
    EXPECT_FALSE(set->HasCallback(kA));
    EXPECT_TRUE(set->HasCallback(kB));
}

TEST_F(PropertySetTest, CallAllCallbacksFollowsChangesMadeByCallbacks) {
    PropertySet set;
    set.SetKeyValue(kA, 1);
    std::vector<float> bCalls;
    set.AddCallback(kA, new ActionCallback([&](void* v) { set.SetKeyValue(kB, *(int*)v + 1); }));
    set.AddCallback(kB, new RecordingCallback(this, &bCalls));
    set.CallAllCallbacks();
    // Whatever the order within pass 1, a later pass follows the change of b.
    ASSERT_FALSE(bCalls.empty());
    EXPECT_LE(bCalls.size(), 2u);
    EXPECT_EQ(bCalls.back(), 2.f);
}

TEST_F(PropertySetTest, CallbackRemovingItselfDuringDeliveryIsSafe) {
    PropertySet set;
    ActionCallback* self = nullptr;
    std::vector<float> calls;
    self = new ActionCallback([&](void*) { set.RemoveCallback(kA, self); });
    set.AddCallback(kA, self);
    set.AddCallback(kA, new RecordingCallback(this, &calls));
    set.SetKeyValue(kA, 1);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FALSE(set.HasCallback(kA, self));
}

TEST_F(PropertySetTest, RemoveCallbackRemovesFirstEqualAndDropsEmptyRecord) {
    PropertySet set;
    std::vector<float> calls;
    RecordingCallback* first = new RecordingCallback(this, &calls);
    set.AddCallback(kA, first);
    set.AddCallback(kA, new RecordingCallback(this, &calls));   // same id
    RecordingCallback probe(this, &calls);
    EXPECT_TRUE(set.RemoveCallback(kA, &probe));
    EXPECT_FALSE(set.HasCallback(kA, first));   // the first equal one went
    EXPECT_TRUE(set.HasCallback(kA));
    EXPECT_TRUE(set.RemoveCallback(kA, &probe));
    EXPECT_FALSE(set.HasCallback(kA));
    EXPECT_EQ(set.GetKeyInfo(kA, false, false), nullptr);
}

TEST_F(PropertySetTest, RemoveParentOptions) {
    struct Case { PropertySet::PropertyLocalKeyOptions option; bool keepsOverride; };
    const Case cases[] = {
        {PropertySet::eKeepLocalKeys, true},
        {PropertySet::eRemoveIntroducedKeys, false},
        {PropertySet::eRemoveIntroducedKeysDefault, false},
    };
    for (const Case& c : cases) {
        const String n = String::Format("%d", (int)c.option);
        Handle<PropertySet> set = MakeSet("set" + n + ".prop"), parent = MakeSet("parent" + n + ".prop");
        Handle<PropertySet> other = MakeSet("other" + n + ".prop");
        parent->SetKeyValue(kA, 1);
        other->SetKeyValue(kB, 1);
        set->AddParent(parent, false);
        set->AddParent(other, false);
        set->SetKeyValue(kA, 10);   // overrides the parent's key
        set->SetKeyValue(kB, 10);   // overrides the other parent's key
        set->SetKeyValue(kC, 10);   // the set's own
        PropertySet::UpdatePropertyChanges();

        set->RemoveParent(parent, c.option);
        EXPECT_EQ(set->ExistKey(kA, false), c.keepsOverride) << c.option;
        EXPECT_TRUE(set->ExistKey(kB, false));
        EXPECT_TRUE(set->ExistKey(kC, false));
        EXPECT_FALSE(set->IsMyParent(parent, true));
        EXPECT_TRUE(set->IsMyParent(other, false));
        EXPECT_TRUE(set->GetModifiedFlags() & PropertySet::eModParentsChanged);
        PropertySet::UpdatePropertyChanges();
    }
}

TEST_F(PropertySetTest, AddParentRefusesSelfAncestorsAndCycles) {
    Handle<PropertySet> a = MakeSet("a.prop"), b = MakeSet("b.prop"), c = MakeSet("c.prop");
    ASSERT_TRUE(b->AddParent(c, false));
    ASSERT_TRUE(a->AddParent(b, false));
    EXPECT_FALSE(a->AddParent(a, false));                      // itself
    EXPECT_FALSE(a->AddParent(c, false));                      // already an ancestor
    EXPECT_FALSE(c->AddParent(a, false));                      // would make a cycle
    EXPECT_FALSE(a->AddParent(Handle<PropertySet>(), false));  // empty handle
    EXPECT_EQ(a->GetParentList().size(), 1u);
    EXPECT_TRUE(a->IsMyParent(a, false));
    EXPECT_TRUE(a->IsMyParent(c, true));
    EXPECT_FALSE(a->IsMyParent(c, false));
    Set<Handle<PropertySet>> all;
    a->GetParents(all, true);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(PropertySetTest, AddParentWithMarkKeysFiresChildCallbacks) {
    Handle<PropertySet> set = MakeSet("set.prop"), parent = MakeSet("parent.prop");
    parent->SetKeyValue(kA, 5);
    PropertySet::UpdatePropertyChanges();
    std::vector<float> calls;
    set->AddCallback(kA, new RecordingCallback(this, &calls));
    set->AddParent(parent, true);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(calls, std::vector<float>{5.f});
}

TEST_F(PropertySetTest, RemoveKeyIsFreedAtProcessingUnlessUnremoved) {
    Handle<PropertySet> set = MakeSet("set.prop"), parent = MakeSet("parent.prop");
    parent->SetKeyValue(kA, 1);
    set->AddParent(parent, false);
    set->SetKeyValue(kA, 2);
    set->SetKeyValue(kB, 2);
    PropertySet::UpdatePropertyChanges();
    std::vector<float> calls;
    set->AddCallback(kA, new RecordingCallback(this, &calls));

    set->RemoveKey(kA);
    set->RemoveKey(kB);
    set->UnRemoveKey(kB);
    EXPECT_TRUE(set->GetModifiedFlags() & PropertySet::eModKeyRemoved);
    set->ProcessModifications(false);
    EXPECT_FALSE(set->ExistKey(kA, false));
    EXPECT_TRUE(set->ExistKey(kB, false));
    EXPECT_EQ(calls, std::vector<float>{1.f});   // the inherited value shows through
}

TEST_F(PropertySetTest, PromoteRedundantAndKeySources) {
    Handle<PropertySet> set = MakeSet("set.prop"), parent = MakeSet("parent.prop");
    Handle<PropertySet> grand = MakeSet("grand.prop");
    grand->SetKeyValue(kA, 1);
    parent->SetKeyValue(kA, 2);
    grand->SetKeyValue(kB, 3);
    parent->AddParent(grand, false);
    set->AddParent(parent, false);

    EXPECT_EQ(set->GetPropertySetKeyIsRetrievedFrom(kA), parent);
    EXPECT_EQ(set->GetPropertySetKeyIsIntroducedFrom(kA), grand);
    EXPECT_TRUE(set->GetPropertySetKeyIsIntroducedFrom(kC).IsEmpty());

    EXPECT_TRUE(set->PromoteKeyToLocal(kA));
    EXPECT_FALSE(set->PromoteKeyToLocal(kA));   // already local
    EXPECT_FALSE(set->PromoteKeyToLocal(kC));   // nobody has it
    EXPECT_EQ(set->GetPropertySetKeyIsRetrievedFrom(kA), set);
    EXPECT_TRUE(set->GetModifiedFlags() & PropertySet::eModKeyCreated);

    set->SetKeyValue(kB, 3);    // equal to the inherited value
    set->SetKeyValue(kC, 4);    // not inherited
    set->RemoveRedundantKeys();
    Set<Symbol> local, all;
    set->GetKeys(local, false);
    set->GetKeys(all, true);
    EXPECT_EQ(local, (std::set<Symbol>{kC}));   // a (equal to the parent's 2) and b went
    EXPECT_EQ(all, (std::set<Symbol>{kA, kB, kC}));
}

TEST_F(PropertySetTest, ImportKeysValuesAndParents) {
    Handle<PropertySet> dest = MakeSet("dest.prop"), src = MakeSet("src.prop");
    Handle<PropertySet> srcParent = MakeSet("srcparent.prop"), filter = MakeSet("filter.prop");
    srcParent->SetKeyValue(kA, 1);
    src->SetKeyValue(kB, 2);
    src->SetKeyValue(kC, 3);
    src->AddParent(srcParent, false);
    filter->SetKeyValue(kB, 0);

    dest->ImportKeysValuesAndParents(*src.GetObject(), false, false, Handle<PropertySet>());
    std::set<Symbol> keys;
    dest->GetKeys(keys, true);
    EXPECT_EQ(keys, (std::set<Symbol>{kB, kC}));
    EXPECT_TRUE(dest->GetParentList().empty());

    dest->ClearKeys(true);
    dest->ImportKeysValuesAndParents(*src.GetObject(), true, true, filter);
    keys.clear();
    dest->GetKeys(keys, false);
    EXPECT_EQ(keys, (std::set<Symbol>{kB}));
    EXPECT_TRUE(dest->GetParentList().empty());   // only the filter itself could be added

    dest->ImportKeysValuesAndParents(*src.GetObject(), true, true, Handle<PropertySet>());
    EXPECT_TRUE(dest->IsMyParent(srcParent, false));
    int out = 0;
    EXPECT_TRUE(dest->GetKeyValue(kA, out, PropertySet::eSearchLocal));
    EXPECT_EQ(out, 1);
}

// Taking a set's keys over leaves the target as importing them would: the same
// values and flags, the changes delivered to its callbacks and its children's,
// whether the records move (target without records) or are copied (a record
// holding a callback is in the way).
TEST_F(PropertySetTest, MovingKeysOverMatchesImportingThem) {
    const String text("a text longer than any inline string");
    for (bool targetHasRecord : {false, true}) {
        std::vector<float> calls[2];
        Handle<PropertySet> targets[2], children[2];
        PropertySet sources[2];
        for (int i = 0; i < 2; ++i) {
            const String n = String(i ? "moved" : "imported") + (targetHasRecord ? "1" : "0");
            targets[i] = MakeSet(n + ".prop");
            children[i] = MakeSet(n + "child.prop");
            children[i]->AddParent(targets[i], false);
            RecordingCallback* cb = new RecordingCallback(this, &calls[i]);
            if (targetHasRecord) targets[i]->AddCallback(kA, cb);
            else children[i]->AddCallback(kA, cb);
            sources[i].SetKeyValue(kA, 1);
            sources[i].SetKeyValue(kB, text);
            sources[i].SetKeyValue(kC, 2.5f);
        }
        PropertySet::UpdatePropertyChanges();
        targets[0]->ImportKeysValuesAndParents(sources[0], false, false, Handle<PropertySet>());
        targets[1]->MoveKeysFrom(sources[1]);
        EXPECT_EQ(targets[1]->GetModifiedFlags(), targets[0]->GetModifiedFlags()) << targetHasRecord;
        EXPECT_EQ(sources[1].GetNumKeys(), 0) << targetHasRecord;
        for (PropertySet* t : {targets[0].GetObject(), targets[1].GetObject()}) {
            int a = 0;
            float c = 0;
            EXPECT_TRUE(t->GetKeyValue(kA, a, PropertySet::eSearchLocal) && a == 1) << targetHasRecord;
            const String* b = t->GetKeyValuePtr<String>(kB, PropertySet::eSearchLocal);
            EXPECT_TRUE(b && *b == text) << targetHasRecord;
            EXPECT_TRUE(t->GetKeyValue(kC, c, PropertySet::eSearchLocal) && c == 2.5f) << targetHasRecord;
            EXPECT_EQ(t->GetNumKeys(), 3) << targetHasRecord;
        }
        PropertySet::UpdatePropertyChanges();
        EXPECT_EQ(calls[1], calls[0]) << targetHasRecord;
        EXPECT_EQ(calls[1], std::vector<float>{1.f}) << targetHasRecord;
    }
}

// A read that fails in a value leaves no record behind for a key the set did
// not have, and keeps the value of one it had.
TEST_F(PropertySetTest, AReadFailingInAValueLeavesKeysItLackedAbsent) {
    PropertySet set;
    set.SetKeyValue(kA, 1);
    set.SetKeyValue(kB, String("a text the cut falls into"));
    ASSERT_TRUE(Save(set, "whole.prop"));
    const std::string whole = mFiles.mFiles["whole.prop"];
    // Keys are stored in ascending order of their symbols; the cut lands in the last one's block.
    const Symbol last = std::max(kA, kB), first = std::min(kA, kB);
    mFiles.mFiles["cut.prop"] = whole.substr(0, whole.size() - 5);
    for (bool hadLast : {false, true}) {
        PropertySet read;
        if (hadLast) read.SetKeyValue(last, 7.0f);
        EXPECT_FALSE(Read(read, "cut.prop")) << hadLast;
        EXPECT_TRUE(read.ExistKey(first, false)) << hadLast;
        EXPECT_EQ(read.ExistKey(last, false), hadLast) << hadLast;
        EXPECT_EQ(read.GetKeyInfo(last, false, false) != nullptr, hadLast) << hadLast;
        if (hadLast) {
            EXPECT_NE(read.GetKeyValuePtr<float>(last, PropertySet::eSearchLocal), nullptr);
        }
    }
}

TEST_F(PropertySetTest, ImportedAncestorsKeepTheSourceSearchOrder) {
    // Made in both orders, so that the order of the sets in memory cannot stand in for the list order.
    for (bool firstMadeLast : {false, true}) {
        const String n = firstMadeLast ? "1" : "0";
        Handle<PropertySet> madeFirst = MakeSet("madefirst" + n + ".prop");
        Handle<PropertySet> first = firstMadeLast ? MakeSet("first" + n + ".prop") : madeFirst;
        Handle<PropertySet> second = firstMadeLast ? madeFirst : MakeSet("second" + n + ".prop");
        Handle<PropertySet> grand = MakeSet("grand" + n + ".prop");
        Handle<PropertySet> src = MakeSet("src" + n + ".prop"), dest = MakeSet("dest" + n + ".prop");
        ASSERT_TRUE(first->AddParent(grand, false));
        ASSERT_TRUE(src->AddParent(first, false));
        ASSERT_TRUE(src->AddParent(second, false));

        dest->ImportKeysValuesAndParents(*src.GetObject(), true, true, Handle<PropertySet>());
        // The grandparent is reached through the first parent, as in the source.
        ASSERT_EQ(dest->GetParentList().size(), 2u) << firstMadeLast;
        EXPECT_EQ(dest->GetParentList()[0], first) << firstMadeLast;
        EXPECT_EQ(dest->GetParentList()[1], second) << firstMadeLast;
        second->SetKeyValue(kShared, 2);
        grand->SetKeyValue(kShared, 1);
        int out = 0;
        EXPECT_TRUE(dest->GetKeyValue(kShared, out, PropertySet::eSearchParents));
        EXPECT_EQ(out, 1) << firstMadeLast;
    }
}

static std::vector<float> sFunctionCalls;
static void TakeFloat(float v) { sFunctionCalls.push_back(v); }
static void TakeBoolRef(const bool& v) { sFunctionCalls.push_back(v ? 1.f : 0.f); }

TEST_F(PropertySetTest, FunctionCallbacksAreAddedAndRemovedByFunction) {
    sFunctionCalls.clear();
    PropertySet set;
    EXPECT_TRUE(set.AddCallback<float>(kA, &TakeFloat));
    EXPECT_TRUE(set.AddCallback(kB, &TakeBoolRef));
    set.SetKeyValue(kA, 0.5f);
    set.SetKeyValue(kB, true);
    PropertySet::UpdatePropertyChanges();
    std::sort(sFunctionCalls.begin(), sFunctionCalls.end());
    EXPECT_EQ(sFunctionCalls, (std::vector<float>{0.5f, 1.f}));

    EXPECT_FALSE(set.RemoveCallback<bool>(kA, &TakeBoolRef));   // not on that key
    EXPECT_TRUE(set.RemoveCallback<float>(kA, &TakeFloat));
    EXPECT_TRUE(set.RemoveCallback<bool>(kB, &TakeBoolRef));
    EXPECT_FALSE(set.HasCallback(kA));
    EXPECT_FALSE(set.HasCallback(kB));
}

struct Receiver {
    void SetCount(int v) { mCount = v; }
    void SetScale(const float& v) { mScale = v; }
    int   mCount = 0;
    float mScale = 0;
};
void PtrModifyRefCount(Receiver*, int) {}

TEST_F(PropertySetTest, MethodCallbacksReceiveTypedValues) {
    PropertySet set;
    Receiver r;
    set.AddCallback<int, Receiver>(kA, &r, &Receiver::SetCount);
    set.AddCallback<float, Receiver>(kB, &r, &Receiver::SetScale);
    set.SetKeyValue(kA, 3);
    set.SetKeyValue(kB, 0.5f);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(r.mCount, 3);
    EXPECT_EQ(r.mScale, 0.5f);
    set.RemoveAllCallbacks(&r);
    EXPECT_FALSE(set.HasCallback(kA));
}

TEST_F(PropertySetTest, KeyFunctionSetsTheKey) {
    PropertySet set;
    FunctionBase* fn = set.AllocateKeyFunction(kA);
    int v = 12;
    fn->Call(&v, MetaClassDescription_Typed<int>::GetMetaClassDescription());
    delete fn;
    int out = 0;
    EXPECT_TRUE(set.GetKeyValue(kA, out, PropertySet::eSearchLocal));
    EXPECT_EQ(out, 12);
}

TEST_F(PropertySetTest, ManyKeysSurviveGrowthAndRemoval) {
    PropertySet set;
    for (int i = 0; i < 500; ++i) set.SetKeyValue(Symbol(String::Format("key %d", i)), i);
    for (int i = 0; i < 500; i += 2) set.RemoveKey(Symbol(String::Format("key %d", i)));
    set.ProcessModifications(false);
    EXPECT_EQ(set.GetNumKeys(), 250);
    for (int i = 0; i < 500; ++i) {
        int out = -1;
        EXPECT_EQ(set.GetKeyValue(Symbol(String::Format("key %d", i)), out, PropertySet::eSearchLocal), i % 2 == 1);
        if (i % 2) {
            EXPECT_EQ(out, i);
        }
    }
}

// "prop" files

TEST_F(PropertySetTest, SavedSetReloadsAndLinksParentsAfterPostLoad) {
    Handle<PropertySet> base = MakeSet("base.prop");
    base->SetKeyValue(kShared, 1);
    PropertySet set;
    set.mPropertyFlags = PropertySet::eStandsForParents | PropertySet::eRuntimeProperties;
    set.SetKeyValue(kA, 42);
    set.SetKeyValue(kB, 2.5f);
    set.SetKeyValue(kC, String("text"));
    set.SetKeyValue(Symbol("flag"), true);
    set.SetKeyValue(Symbol("handle"), base);
    ASSERT_TRUE(set.AddParent(base, false));
    ASSERT_TRUE(Save(set, "child.prop"));

    PropertySet read;
    PropertySet::DelayPostLoadOperations();
    ASSERT_TRUE(Read(read, "child.prop"));
    EXPECT_TRUE(read.GetParentList().empty());
    PropertySet::CompletePostLoadOperations();
    ASSERT_EQ(read.GetParentList().size(), 1u);
    EXPECT_TRUE(read.IsMyParent(base, false));

    int i = 0;
    float f = 0;
    String s;
    bool b = false;
    Handle<PropertySet> h;
    EXPECT_TRUE(read.GetKeyValue(kA, i, PropertySet::eSearchLocal));
    EXPECT_TRUE(read.GetKeyValue(kB, f, PropertySet::eSearchLocal));
    EXPECT_TRUE(read.GetKeyValue(kC, s, PropertySet::eSearchLocal));
    EXPECT_TRUE(read.GetKeyValue(Symbol("flag"), b, PropertySet::eSearchLocal));
    EXPECT_TRUE(read.GetKeyValue(Symbol("handle"), h, PropertySet::eSearchLocal));
    EXPECT_TRUE(read.GetKeyValue(kShared, i, PropertySet::eSearchParents));
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(s, "text");
    EXPECT_TRUE(b);
    EXPECT_EQ(h, base);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(read.mPropertyFlags, (uint32_t)PropertySet::eStandsForParents);   // only persistent bits
}

TEST_F(PropertySetTest, ReadingASetAgainKeepsItsParentsQuietly) {
    Handle<PropertySet> base = MakeSet("base.prop"), other = MakeSet("other.prop");
    PropertySet set;
    set.AddParent(base, false);
    ASSERT_TRUE(Save(set, "set.prop"));
    PropertySet read;
    read.AddParent(other, false);
    ASSERT_TRUE(Read(read, "set.prop"));
    mLog.clear();
    ASSERT_TRUE(Read(read, "set.prop"));
    EXPECT_TRUE(mLog.empty());
    ASSERT_EQ(read.GetParentList().size(), 2u);
    EXPECT_EQ(read.GetParentList()[0], other);
    EXPECT_EQ(read.GetParentList()[1], base);
    // A parent that would make a cycle is still refused, with a message.
    PropertySet third;
    ASSERT_TRUE(base->AddParent(third.GetHandle(), false));
    ASSERT_TRUE(Read(third, "set.prop"));
    EXPECT_TRUE(third.GetParentList().empty());
    EXPECT_TRUE(Logged("PropertySet: parent \"base.prop\" of \"<unnamed>\" is refused: that would make a loop"));
}

TEST_F(PropertySetTest, HandleLoadsPropFileAndLinksParentsByName) {
    PropertySet base, child;
    base.SetKeyValue(kA, 1);
    ASSERT_TRUE(Save(base, "base.prop"));
    Handle<PropertySet> baseHandle("base.prop");
    child.AddParent(baseHandle, false);
    ASSERT_TRUE(Save(child, "child.prop"));
    mpCache->FlushAll();

    Handle<PropertySet> loaded("CHILD.prop");
    int out = 0;
    ASSERT_NE(loaded.GetObject(), nullptr);
    EXPECT_TRUE(loaded->GetKeyValue(kA, out, PropertySet::eSearchParents));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(loaded->GetHandle(), loaded);
}

TEST_F(PropertySetTest, DamagedPropFileFailsWithMessage) {
    PropertySet set;
    set.SetKeyValue(kA, 1);
    set.SetKeyValue(kB, String("long enough text to cut"));
    ASSERT_TRUE(Save(set, "good.prop"));
    const std::string good = mFiles.mFiles["good.prop"];
    mFiles.mFiles["truncated.prop"] = good.substr(0, good.size() - 10);
    mFiles.mFiles["garbage.prop"] = std::string(64, '\x7f');
    std::string badCount = good;
    // The body opens with version 2, flags 0, no parents and the key count 2.
    const std::string body("\x02\0\0\0\0\0\0\0\0\0\0\0\x02\0\0\0", 16);
    const size_t at = badCount.find(body);
    ASSERT_NE(at, std::string::npos);
    badCount.replace(at + 12, 4, "\xff\xff\xff\x7f", 4);
    mFiles.mFiles["badcount.prop"] = badCount;

    for (const char* name : {"truncated.prop", "garbage.prop", "badcount.prop"}) {
        mLog.clear();
        Handle<PropertySet> h(name);
        EXPECT_EQ(h.GetObject(), nullptr) << name;
        EXPECT_TRUE(h.LoadFailed()) << name;
        EXPECT_FALSE(h.HasObject()) << name;
        EXPECT_TRUE(Logged("Load: Unable to load")) << name;
    }
    Handle<PropertySet> ok("good.prop");
    ASSERT_NE(ok.GetObject(), nullptr);
    EXPECT_TRUE(ok->ExistKey(kB, false));
}

TEST_F(PropertySetTest, UnknownValueTypeIsSkippedWithMessage) {
    PropertySet set;
    set.SetKeyValue(kA, 1);
    set.SetKeyValue(kB, 2.0f);
    ASSERT_TRUE(Save(set, "set.prop"));
    std::string bytes = mFiles.mFiles["set.prop"];
    const uint64_t floatType = MetaClassDescription_Typed<float>::GetMetaClassDescription()->mHash;
    const std::string pattern((const char*)&floatType, 8);
    const size_t at = bytes.rfind(pattern);
    ASSERT_NE(at, std::string::npos);
    const uint64_t unknown = 0x0123456789ABCDEFull;
    bytes.replace(at, 8, (const char*)&unknown, 8);
    mFiles.mFiles["set.prop"] = bytes;

    PropertySet read;
    EXPECT_TRUE(Read(read, "set.prop"));
    EXPECT_TRUE(read.ExistKey(kA, false));
    EXPECT_FALSE(read.ExistKey(kB, false));
    EXPECT_TRUE(Logged("PropertySet: unknown type for key"));
}

// A set read straight from its bytes (the plain-record reader) holds what the
// stream's reader gives for every type it reads itself, and a damaged record
// it accepts is one the stream reads whole to the same keys.
// Plain values are written without the type dispatch: each key's value is the
// bytes its type's own serialize writes, in a block of the right size, on
// streams with and without blocks and symbol texts; other types still go
// through their serialize.
TEST_F(PropertySetTest, PlainValuesAreWrittenAsTheirTypesWriteThem) {
    const bool keptTexts = Symbol::KeepsDebugStrings();
    Symbol::SetKeepDebugStrings(true);
    auto body = [](bool blocking, bool debug, auto&& write) { return Body(blocking, debug, write); };
    Quaternion turn;
    turn.SetEuler(0.5f, 1.0f, 0.0f);
    Symbol textless;
    textless.SetCRC(0x1234);
    Transform moved;
    moved.mTrans = Vector3(1, 2, 3);
    const std::vector<std::pair<const char*, std::function<void(PropertySet&, const Symbol&)>>> values = {
        {"true", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, true); }},
        {"false", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, false); }},
        {"int", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, -5); }},
        {"unsigned", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, 0xfffffff0u); }},
        {"float", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, -2.25f); }},
        {"double", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, 1.0e300); }},
        {"empty text", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, String()); }},
        {"long text", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, String("a text longer than inline")); }},
        {"symbol", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, Symbol("walk")); }},
        {"symbol without text", [&](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, textless); }},
        {"vector2", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, Vector2(1, 2)); }},
        {"vector3", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, Vector3(1, 2, 3)); }},
        {"vector4", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, Vector4(1, 2, 3, 4)); }},
        {"quaternion", [&](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, turn); }},
        {"color", [](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, Color(0.1f, 0.2f, 0.3f, 0.4f)); }},
        {"transform (not plain)", [&](PropertySet& p, const Symbol& k) { p.SetKeyValue(k, moved); }},
    };
    const Symbol key("the key");
    for (const auto& [what, set] : values)
        for (bool blocking : {true, false})
            for (bool debug : {true, false}) {
                PropertySet one;
                set(one, key);
                MetaClassDescription* desc = one.GetKeyMetaClassDescription(key);
                ASSERT_NE(desc, nullptr) << what;
                void* value = const_cast<void*>(one.GetBlindKeyValue(key, false));
                const std::string own = body(blocking, debug, [&](MetaStream& s) { PerformMetaSerialize(&s, value, desc); });
                const std::string inSet = body(blocking, debug, [&](MetaStream& s) { PerformMetaSerialize(&s, &one); });
                // The whole set through the stream's own primitives: version, flags, no
                // parents, one key, its symbol, its type's symbol and the value's block.
                const std::string primitives = body(blocking, debug, [&](MetaStream& s) {
                    int version = PropertySet::kPropVersion, parents = 0, count = 1;
                    uint32_t flags = 0;
                    Symbol k = key, type = desc->GetDescriptionSymbol();
                    s.serialize_int(version);
                    s.serialize_uint32(flags);
                    s.serialize_int(parents);
                    s.serialize_int(count);
                    s.serialize_Symbol(k);
                    s.serialize_Symbol(type);
                    s.BeginBlock();
                    PerformMetaSerialize(&s, value, desc);
                    s.EndBlock(desc);
                });
                const std::string label = std::string(what) + (blocking ? " blocked" : "") + (debug ? " texts" : "");
                ASSERT_GT(inSet.size(), own.size() + 4) << label;
                EXPECT_EQ(inSet.substr(inSet.size() - own.size()), own) << label;
                EXPECT_EQ(inSet, primitives) << label;
                if (blocking) {
                    uint32_t size = 0;
                    std::memcpy(&size, inSet.data() + inSet.size() - own.size() - 4, 4);
                    EXPECT_EQ(size, own.size() + 4) << label;
                }
            }
    Symbol::SetKeepDebugStrings(keptTexts);
}

// Whole sets are written as the stream's primitives write them, whatever mix
// of keys they hold, on streams with and without blocks and symbol texts, and
// again and again: a text the dictionary learns between two writes shows in
// the second, and a key written with one type then another carries each type.
TEST_F(PropertySetTest, SetsAreWrittenAsThePrimitivesWriteThemTimeAfterTime) {
    const bool keptTexts = Symbol::KeepsDebugStrings();
    Symbol::SetKeepDebugStrings(true);
    // The set through the primitives: version, flags, parents by name, the
    // keys in ascending order, each its symbol, its type's symbol and a block.
    auto primitives = [](MetaStream& s, const PropertySet& set) {
        int version = PropertySet::kPropVersion;
        uint32_t flags = set.mPropertyFlags & PropertySet::ePersistentFlags;
        s.serialize_int(version);
        s.serialize_uint32(flags);
        std::vector<String> names;
        for (const HandleLock<PropertySet>& parent : set.GetParentList()) names.push_back(parent.GetObjectName());
        int parents = (int)names.size();
        s.serialize_int(parents);
        for (String& name : names) s.serialize_String(name);
        WriteKeysByPrimitives(s, set);
    };
    Symbol textless, lateText;
    textless.SetCRC(0x1234);
    lateText.SetCRC(0x5eed5eed);
    Transform moved;
    moved.mTrans = Vector3(1, 2, 3);
    Handle<PropertySet> parent = MakeSet("parent.prop");
    struct Case {
        const char* what;
        std::function<void(PropertySet&)> fill;
        // Between the writes (the texts learned, the keys changed).
        std::function<void(PropertySet&, int)> between;
    };
    const Case cases[] = {
        {"keys of every plain kind",
         [&](PropertySet& p) {
             p.SetKeyValue(Symbol("bool"), true);
             p.SetKeyValue(Symbol("int"), -5);
             p.SetKeyValue(Symbol("float"), 1.5f);
             p.SetKeyValue(Symbol("double"), 1.0e300);
             p.SetKeyValue(Symbol("short text"), String("abc"));
             p.SetKeyValue(Symbol("long text"), String("a text longer than any inline string"));
             p.SetKeyValue(Symbol("symbol"), Symbol("walk"));
             p.SetKeyValue(Symbol("symbol without text"), textless);
             p.SetKeyValue(Symbol("vector3"), Vector3(1, 2, 3));
             p.SetKeyValue(Symbol("color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
         },
         nullptr},
        {"sixteen keys",
         [](PropertySet& p) { for (int i = 0; i < 16; ++i) p.SetKeyValue(Symbol(String::Format("key %d", i)), i); },
         nullptr},
        {"seventeen keys",
         [](PropertySet& p) { for (int i = 0; i < 17; ++i) p.SetKeyValue(Symbol(String::Format("key %d", i)), i); },
         nullptr},
        {"a key of a type that is not plain",
         [&](PropertySet& p) {
             p.SetKeyValue(Symbol("moved"), moved);
             p.SetKeyValue(Symbol("int"), 7);
         },
         nullptr},
        {"no keys", [](PropertySet&) {}, nullptr},
        {"a parent", [&](PropertySet& p) {
             p.AddParent(parent, false);
             p.SetKeyValue(Symbol("int"), 7);
         }, nullptr},
        {"stored flags", [](PropertySet& p) {
             p.mPropertyFlags |= 0x2 | PropertySet::eRuntimeProperties;
             p.SetKeyValue(Symbol("int"), 7);
         }, nullptr},
        {"a key text learned between writes",
         [&](PropertySet& p) {
             p.SetKeyValue(lateText, 3);
             p.SetKeyValue(Symbol("int"), 7);
         },
         [&](PropertySet&, int pass) {
             if (pass == 0) Symbol::RegisterDebugString(lateText.GetCRC(), "learned between writes");
         }},
        {"a key that changes its type between writes",
         [](PropertySet& p) { p.SetKeyValue(Symbol("changing"), 7); },
         [](PropertySet& p, int pass) {
             if (pass == 0) p.SetKeyValue(Symbol("changing"), String("now a text"));
             else p.SetKeyValue(Symbol("changing"), 2.5f);
         }},
    };
    for (const Case& c : cases)
        for (bool blocking : {true, false})
            for (bool debug : {true, false}) {
                PropertySet set;
                c.fill(set);
                for (int pass = 0; pass < 3; ++pass) {
                    const std::string label = std::string(c.what) + (blocking ? " blocked" : "") +
                                              (debug ? " texts" : "") + " pass " + std::to_string(pass);
                    const std::string written =
                        Body(blocking, debug, [&](MetaStream& s) { EXPECT_TRUE(PerformMetaSerialize(&s, &set)); });
                    EXPECT_EQ(written, Body(blocking, debug, [&](MetaStream& s) { primitives(s, set); })) << label;
                    if (c.between) c.between(set, pass);
                }
            }
    Symbol::SetKeepDebugStrings(keptTexts);
}

TEST_F(PropertySetTest, PlainRecordsReadAsTheStreamReadsThem) {
    PropertySet written;
    written.SetKeyValue(Symbol("yes"), true);
    written.SetKeyValue(Symbol("no"), false);
    written.SetKeyValue(Symbol("int"), -5);
    written.SetKeyValue(Symbol("unsigned"), 0xfffffff0u);
    written.SetKeyValue(Symbol("float"), -2.25f);
    written.SetKeyValue(Symbol("double"), 1.0e300);
    written.SetKeyValue(Symbol("empty text"), String());
    written.SetKeyValue(Symbol("short text"), String("abc"));
    written.SetKeyValue(Symbol("long text"), String("a text longer than any inline string"));
    written.SetKeyValue(Symbol("symbol"), Symbol("walk"));
    written.SetKeyValue(Symbol("vector2"), Vector2(1, 2));
    written.SetKeyValue(Symbol("vector3"), Vector3(1, 2, 3));
    written.SetKeyValue(Symbol("vector4"), Vector4(1, 2, 3, 4));
    Quaternion turn;
    turn.SetEuler(0.5f, 1.0f, 0.0f);
    written.SetKeyValue(Symbol("quaternion"), turn);
    written.SetKeyValue(Symbol("color"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_TRUE(Save(written, "plain.prop"));
    const std::string whole = mFiles.mFiles["plain.prop"];
    const size_t body = BodyOffset("plain.prop");

    // The keys of both sets with their types and values, as text.
    auto state = [](const PropertySet& set) {
        std::set<Symbol> keys;
        set.GetKeys(keys, false);
        std::vector<std::string> out;
        for (const Symbol& key : keys) {
            MetaClassDescription* desc = set.GetKeyMetaClassDescription(key);
            const void* value = set.GetBlindKeyValue(key, false);
            std::string bytes;
            if (desc == MetaClassDescription_Typed<String>::GetMetaClassDescription())
                bytes = *static_cast<const String*>(value);
            else
                bytes.assign(static_cast<const char*>(value), desc->mClassSize);
            out.push_back(std::to_string(key.GetCRC()) + " " + desc->GetToolDescriptionName() + " " + bytes);
        }
        return out;
    };
    // Whether the plain reader takes the bytes, and then whether the stream reads them to the same keys.
    auto compare = [&](const std::string& file, const char* what) {
        PropertySet::PlainRecord record;
        const char* begin = file.data() + body;
        std::vector<PropertySet::PlainKey> refused(2, PropertySet::PlainKey{});
        if (!PropertySet::ScanPlainRecord(begin, file.data() + file.size(), true, record, &refused)) {
            EXPECT_EQ(refused.size(), 2u) << what;   // a refused record lists nothing
            return false;
        }
        // A smaller key count ends the record early; the stream then leaves the rest too.
        EXPECT_LE(record.mpEnd, file.data() + file.size()) << what;
        PropertySet plain, listed, streamed;
        plain.FillPlainRecord(record);
        // The same through the list of keys the scan makes, after a record listed before it.
        std::vector<PropertySet::PlainKey> keys(3, PropertySet::PlainKey{});
        PropertySet::PlainRecord again;
        EXPECT_TRUE(PropertySet::ScanPlainRecord(begin, file.data() + file.size(), true, again, &keys)) << what;
        EXPECT_EQ(again.mFirstKey, 3u) << what;
        EXPECT_EQ(keys.size(), 3u + size_t(again.mNumKeys)) << what;
        listed.FillPlainRecord(again, &keys);
        mFiles.mFiles["variant.prop"] = file;
        EXPECT_TRUE(Read(streamed, "variant.prop")) << what;
        EXPECT_EQ(state(plain), state(streamed)) << what;
        EXPECT_EQ(state(listed), state(streamed)) << what;
        return true;
    };
    ASSERT_TRUE(compare(whole, "as written"));
    PropertySet plain;
    PropertySet::PlainRecord record;
    ASSERT_TRUE(PropertySet::ScanPlainRecord(whole.data() + body, whole.data() + whole.size(), true, record));
    EXPECT_EQ(record.mpEnd, whole.data() + whole.size());
    plain.FillPlainRecord(record);
    EXPECT_EQ(state(plain), state(written));
    EXPECT_EQ(plain.GetNumKeys(), 15);

    // Cut anywhere, the record is refused.
    for (size_t cut = body; cut < whole.size(); ++cut)
        EXPECT_FALSE(compare(whole.substr(0, cut), "cut")) << cut;
    // Any byte changed: what is still taken reads the same through the stream.
    int taken = 0;
    for (size_t at = body; at < whole.size(); ++at)
        for (int delta : {1, -1, 0x80}) {
            std::string changed = whole;
            changed[at] = char(changed[at] + delta);
            taken += compare(changed, "changed") ? 1 : 0;
        }
    EXPECT_GT(taken, 0);
}

// Parked keys are out of every lookup, their callbacks gone; a refill holds
// the record's keys alone, whether a record of the key waited with the same
// type, another type or none, and a set refilled again after the parked
// records were dropped reads the same.
TEST_F(PropertySetTest, ParkedKeysStayOutOfSightAndTheRefillHoldsTheRecordAlone) {
    const Symbol kKept("kept"), kText("text"), kRetyped("retyped"), kNew("new"), kStale("stale"), kBig("big");
    PropertySet written;
    written.SetKeyValue(kKept, 5);
    written.SetKeyValue(kText, String("a text longer than any inline string"));
    written.SetKeyValue(kRetyped, String("now a text"));
    written.SetKeyValue(kNew, Vector3(1, 2, 3));
    ASSERT_TRUE(Save(written, "refill.prop"));
    const std::string whole = mFiles.mFiles["refill.prop"];
    const size_t body = BodyOffset("refill.prop");
    PropertySet::PlainRecord record;
    ASSERT_TRUE(PropertySet::ScanPlainRecord(whole.data() + body, whole.data() + whole.size(), true, record));
    auto state = [](const PropertySet& set) {
        std::set<Symbol> keys;
        set.GetKeys(keys, false);
        std::vector<std::string> out;
        for (const Symbol& key : keys) {
            MetaClassDescription* desc = set.GetKeyMetaClassDescription(key);
            const void* value = set.GetBlindKeyValue(key, false);
            std::string bytes = desc == MetaClassDescription_Typed<String>::GetMetaClassDescription()
                                    ? std::string(*static_cast<const String*>(value))
                                    : std::string(static_cast<const char*>(value), desc->mClassSize);
            out.push_back(std::to_string(key.GetCRC()) + " " + desc->GetToolDescriptionName() + " " + bytes);
        }
        return out;
    };

    struct Case {
        const char* mWhat;
        bool        mDropFirst;   // the parked records are dropped before the refill
        bool        mPlainOnly;   // no callback and no other value: the table waits as it is
    };
    for (const Case& c : {Case{"refilled over parked records", false, false},
                          Case{"refilled after the drop", true, false},
                          Case{"plain values only, refilled over parked records", false, true}}) {
        PropertySet set, child;
        child.AddParent(set.GetHandle(), false);
        set.SetKeyValue(kKept, 1);
        set.SetKeyValue(kText, String("an older text, also longer than inline"));
        set.SetKeyValue(kRetyped, 7);
        set.SetKeyValue(kStale, 2.5f);
        if (!c.mPlainOnly) set.SetKeyValue(kBig, 1ll << 40);   // not a plain value
        std::vector<float> calls;
        if (!c.mPlainOnly) {
            set.AddCallback(kKept, new RecordingCallback(this, &calls));
            PropertySet::UpdatePropertyChanges();
            ASSERT_EQ(calls, std::vector<float>{1.f}) << c.mWhat;
            calls.clear();
        }

        set.ParkKeys();
        EXPECT_EQ(set.GetNumKeys(), 0) << c.mWhat;
        for (const Symbol& key : {kKept, kText, kRetyped, kStale, kBig}) {
            EXPECT_FALSE(set.ExistKey(key, true)) << c.mWhat;
            EXPECT_FALSE(child.ExistKey(key, true)) << c.mWhat;
        }
        EXPECT_FALSE(set.HasCallback(kKept)) << c.mWhat;
        if (c.mDropFirst) PropertySet::DropParkedKeys();
        set.FillPlainRecord(record);
        PropertySet::DropParkedKeys();
        EXPECT_EQ(state(set), state(written)) << c.mWhat;
        int kept = 0;
        EXPECT_TRUE(child.GetKeyValue(kKept, kept, PropertySet::eSearchParents) && kept == 5) << c.mWhat;
        EXPECT_FALSE(child.ExistKey(kStale, true)) << c.mWhat;
        PropertySet::UpdatePropertyChanges();
        EXPECT_TRUE(calls.empty()) << c.mWhat;   // the callback went with the park
    }
}


// However a value that is not its bytes came into the set, parking lets it go
// at once (a handle waiting in a parked key would keep its object from the
// flush that follows a teardown), and each refill holds the record's keys alone.
TEST_F(PropertySetTest, ParkingLetsGoOfHandlesHoweverTheyCameIn) {
    using SetHandle = Handle<PropertySet>;
    const Symbol kHeld("held"), kCount("count");
    PropertySet written;
    written.SetKeyValue(kCount, 3);
    ASSERT_TRUE(Save(written, "count.prop"));
    const std::string whole = mFiles.mFiles["count.prop"];
    PropertySet::PlainRecord record;
    const size_t body = BodyOffset("count.prop");
    ASSERT_TRUE(PropertySet::ScanPlainRecord(whole.data() + body, whole.data() + whole.size(), true, record));

    SetHandle target = MakeSet("target.prop");
    HandleObjectInfo* info = target.GetHandleObjectInfo();
    PropertySet holder;
    holder.SetKeyValue(kHeld, target);
    ASSERT_TRUE(Save(holder, "holder.prop"));
    SetHandle parent = MakeSet("parent.prop");
    parent->SetKeyValue(kHeld, target);

    struct Case {
        const char*                       mWhat;
        std::function<void(PropertySet&)> mGive;
    };
    const Case cases[] = {
        {"set", [&](PropertySet& s) { s.SetKeyValue(kHeld, target); }},
        {"created, then assigned",
         [&](PropertySet& s) {
             s.CreateKey(kHeld, MetaClassDescription_Typed<SetHandle>::GetMetaClassDescription());
             *s.GetKeyValuePtr<SetHandle>(kHeld, PropertySet::eSearchLocal) = target;
         }},
        {"copied", [&](PropertySet& s) { s = holder; }},
        {"moved",
         [&](PropertySet& s) {
             PropertySet from;
             from.SetKeyValue(kHeld, target);
             s.ClearKeys(true);
             s.MoveKeysFrom(from);
         }},
        {"promoted",
         [&](PropertySet& s) {
             s.AddParent(parent, false);
             s.PromoteKeyToLocal(kHeld);
             s.ClearParents();
         }},
        {"read", [&](PropertySet& s) { EXPECT_TRUE(Read(s, "holder.prop")); }},
    };
    for (const Case& c : cases) {
        PropertySet set;
        set.SetKeyValue(kCount, 1);
        const int before = info->mHandleCount;
        c.mGive(set);
        ASSERT_EQ(info->mHandleCount, before + 1) << c.mWhat;
        for (int round = 0; round < 2; ++round) {
            set.ParkKeys();
            EXPECT_EQ(info->mHandleCount, before) << c.mWhat << round;
            set.FillPlainRecord(record);
            PropertySet::DropParkedKeys();
            int count = 0;
            EXPECT_TRUE(set.GetKeyValue(kCount, count, PropertySet::eSearchLocal) && count == 3) << c.mWhat << round;
            EXPECT_FALSE(set.ExistKey(kHeld, false)) << c.mWhat << round;
            EXPECT_EQ(set.GetNumKeys(), 1) << c.mWhat << round;
        }
    }
}

}  // namespace
