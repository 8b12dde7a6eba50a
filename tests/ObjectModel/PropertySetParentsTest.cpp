// Property-set parents that could run away: files naming themselves or each
// other, loops made anyway, chains deeper than the bound, lattices, and keys
// of "prop" files that cannot be taken as they are.
#include "PropertySetFixture.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>

namespace {

class PropertySetParentsTest : public ObjectModelFixture {
protected:
    // Writes name.prop holding the keys with the named parents.
    void WriteProp(const String& name, const std::vector<String>& parents, const std::vector<std::pair<Symbol, int>>& keys) {
        {
            PropertySet set;
            for (const String& parent : parents) {
                Handle<PropertySet> h(mpCache->RetrieveObject(parent, MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription()));
                set.AddParent(h, false);
            }
            for (const auto& [key, value] : keys) set.SetKeyValue(key, value);
            ASSERT_TRUE(Save(set, name));
        }
        mpCache->FlushAll();   // the records of parents that were not there yet
    }
    // No loaded set of the cache is its own ancestor.
    void ExpectNoLoops() {
        for (HandleObjectInfo* r = mpCache->GetFirstObject(); r != HandleBase::kNotFound; r = mpCache->GetNextObject()) {
            PropertySet* s = static_cast<PropertySet*>(r->mpObject);
            if (!s) continue;
            for (const HandleLock<PropertySet>& p : s->GetParentList())
                if (p.GetObject()) {
                    EXPECT_FALSE(p->IsMyParent(Handle<PropertySet>(r), true)) << r->GetObjectName();
                }
        }
    }
    int CountLogged(const std::string& part) const {
        int n = 0;
        for (const std::string& line : mLog) n += line.find(part) != std::string::npos;
        return n;
    }
};

const Symbol kOwn("own"), kMissing("missing"), kBase("base key");

TEST_F(PropertySetParentsTest, FilesNamingThemselvesOrEachOtherLoadWithTheLoopRefused) {
    struct Case {
        const char* what;
        std::vector<std::pair<String, std::vector<String>>> files;   // the first is loaded
        int refused;
    };
    const Case cases[] = {
        {"itself", {{"a.prop", {"a.prop"}}}, 1},
        {"itself among others", {{"a.prop", {"base.prop", "a.prop"}}, {"base.prop", {}}}, 1},
        {"each other", {{"a.prop", {"b.prop"}}, {"b.prop", {"a.prop"}}}, 1},
        {"a ring of three", {{"a.prop", {"b.prop"}}, {"b.prop", {"c.prop"}}, {"c.prop", {"a.prop"}}}, 1},
        {"a diamond is no loop", {{"a.prop", {"b.prop", "c.prop"}}, {"b.prop", {"base.prop"}}, {"c.prop", {"base.prop"}}, {"base.prop", {}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mFiles.mFiles.clear();
        for (const auto& [name, parents] : c.files)
            WriteProp(name, parents, {{kOwn, 1}, {name == "base.prop" ? kBase : Symbol(name), 2}});
        mLog.clear();
        Handle<PropertySet> a(c.files[0].first);
        ASSERT_NE(a.GetObject(), nullptr) << ::testing::PrintToString(mLog);
        EXPECT_EQ(CountLogged("is refused: that would make a loop"), c.refused);
        EXPECT_FALSE(a->ExistKey(kMissing, true));
        int out = 0;
        EXPECT_TRUE(a->GetKeyValue(kOwn, out, PropertySet::eSearchParents));
        if (c.files.size() > 1 && c.files.back().first == "base.prop") {
            EXPECT_TRUE(a->ExistKey(kBase, true));
        }
        if (c.files.size() == 1) {
            EXPECT_TRUE(Logged("PropertySet: parent \"a.prop\" of \"a.prop\" is refused: that would make a loop"));
        }
        ExpectNoLoops();
        PropertySet::UpdatePropertyChanges();
        mpCache->FlushAll();
    }
}

TEST_F(PropertySetParentsTest, AddParentRefusesLoopsWithAMessageAndDuplicatesQuietly) {
    Handle<PropertySet> a = MakeSet("a.prop"), b = MakeSet("b.prop"), c = MakeSet("c.prop");
    ASSERT_TRUE(b->AddParent(a, false));
    ASSERT_TRUE(c->AddParent(b, false));
    mLog.clear();
    struct Case { Handle<PropertySet> set, parent; bool loop; };
    const Case cases[] = {{a, a, true}, {a, c, true}, {a, b, true}, {c, a, false}, {c, b, false}};
    for (const Case& k : cases) {
        mLog.clear();
        EXPECT_FALSE(k.set->AddParent(k.parent, false));
        EXPECT_EQ(Logged("PropertySet::AddParent: \"" + std::string(k.parent.GetObjectName().c_str()) +
                         "\" is not made a parent of \"" + std::string(k.set.GetObjectName().c_str()) +
                         "\": that would make a loop"),
                  k.loop);
    }
    EXPECT_TRUE(a->GetParentList().empty());
}

// Copying a set copies its parents unchecked: a loop can still come about.
TEST_F(PropertySetParentsTest, LoopsThatExistAnywayEndEveryWalk) {
    Handle<PropertySet> a = MakeSet("a.prop"), b = MakeSet("b.prop"), c = MakeSet("c.prop");
    ASSERT_TRUE(b->AddParent(a, false));
    ASSERT_TRUE(c->AddParent(b, false));
    *a.GetObject() = *c.GetObject();   // a -> b -> a
    a->SetKeyValue(kOwn, 1);
    b->SetKeyValue(kBase, 2);
    ASSERT_EQ(a->GetParentList().size(), 1u);
    std::vector<float> calls;
    b->AddCallback(kOwn, new RecordingCallback(nullptr, &calls));

    int out = 0;
    EXPECT_FALSE(a->GetKeyValue(kMissing, out, PropertySet::eSearchParents));
    EXPECT_TRUE(b->GetKeyValue(kOwn, out, PropertySet::eSearchParents));
    EXPECT_TRUE(a->ExistKey(kBase, true));
    std::set<Symbol> keys;
    c->GetKeys(keys, true);
    EXPECT_EQ(keys.size(), 2u);
    std::set<Handle<PropertySet>> parents;
    a->GetParents(parents, true);
    EXPECT_EQ(parents.size(), 2u);
    EXPECT_FALSE(a->IsMyParent(c, true));
    EXPECT_EQ(c->GetPropertySetKeyIsRetrievedFrom(kOwn), a);
    EXPECT_FALSE(c->GetPropertySetKeyIsIntroducedFrom(kBase).IsEmpty());
    EXPECT_TRUE(c->GetPropertySetKeyIsIntroducedFrom(kMissing).IsEmpty());
    EXPECT_TRUE(c->PromoteKeyToLocal(kOwn));
    c->RemoveRedundantKeys();
    PropertySet imported;
    imported.ImportKeysValuesAndParents(*c.GetObject(), true, true, Handle<PropertySet>());
    EXPECT_TRUE(imported.ExistKey(kBase, true));
    a->SetKeyValue(kOwn, 5);
    PropertySet::UpdatePropertyChanges();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), 5.0f);
    a->ClearParents();
}

// Each level loaded its parent with its own stream still open, without end.
TEST_F(PropertySetParentsTest, ParentChainsAreBoundedAndLoadWithOneStreamOpen) {
    const int kLevels = PropertySet::kMaxParentLoadDepth + 20;
    auto level = [](int i) { return String::Format("level%d.prop", i); };
    for (int i = 0; i < kLevels; ++i) {
        PropertySet set;
        if (i + 1 < kLevels) {
            Handle<PropertySet> h(mpCache->RetrieveObject(level(i + 1), MetaClassDescription_Typed<PropertySet>::GetMetaClassDescription()));
            set.AddParent(h, false);
        }
        set.SetKeyValue(Symbol(level(i)), i);
        ASSERT_TRUE(Save(set, level(i)));
        set.ClearParents();
        mpCache->FlushAll();
    }
    mLog.clear();
    mFiles.mPeakOpen = 0;
    Handle<PropertySet> top(level(0));
    ASSERT_NE(top.GetObject(), nullptr);
    EXPECT_EQ(mFiles.mPeakOpen, 1);
    EXPECT_TRUE(top->ExistKey(Symbol(level(PropertySet::kMaxParentLoadDepth)), true));
    EXPECT_FALSE(top->ExistKey(Symbol(level(PropertySet::kMaxParentLoadDepth + 1)), true));
    EXPECT_EQ(CountLogged("are nested more than 256 deep"), 1);
    EXPECT_TRUE(Logged("PropertySet: parents of \"level256.prop\" are nested more than 256 deep; \"level257.prop\" and the rest are not added"));
}

// The search visits each set once, and the first set holding a key in the
// depth-first order of the full tree still answers: checked against that
// tree walked the plain way.
TEST_F(PropertySetParentsTest, LatticeLookupsAnswerAsTheTreeWalkDoes) {
    const int kDepth = 6;
    std::vector<std::vector<Handle<PropertySet>>> levels(kDepth);
    for (int d = 0; d < kDepth; ++d)
        for (int j = 0; j < 2; ++j) levels[d].push_back(MakeSet(String::Format("l%d_%d.prop", d, j)));
    for (int d = 0; d + 1 < kDepth; ++d)
        for (int j = 0; j < 2; ++j)
            for (int k : {1 - j, j}) ASSERT_TRUE(levels[d][j]->AddParent(levels[d + 1][k], false));
    // Keys scattered over the lattice, some in several sets.
    std::vector<Symbol> keys;
    for (int i = 0; i < 12; ++i) {
        keys.emplace_back(String::Format("key %d", i));
        for (int d = 0; d < kDepth; ++d)
            for (int j = 0; j < 2; ++j)
                if ((i * 7 + d * 3 + j * 5) % 11 < 2 && d > 0) levels[d][j]->SetKeyValue(keys.back(), d * 10 + j);
    }
    std::function<const PropertySet*(const PropertySet*, const Symbol&)> tree = [&](const PropertySet* s, const Symbol& key) -> const PropertySet* {
        if (s->ExistKey(key, false)) return s;
        for (const HandleLock<PropertySet>& p : s->GetParentList())
            if (const PropertySet* found = tree(p.GetObject(), key)) return found;
        return nullptr;
    };
    for (const Symbol& key : keys) {
        const PropertySet* want = tree(levels[0][0].GetObject(), key);
        Handle<PropertySet> from = levels[0][0]->GetPropertySetKeyIsRetrievedFrom(key);
        EXPECT_EQ(from.IsEmpty() ? nullptr : from.GetObject(), want);
        int got = -1, expect = -1;
        EXPECT_EQ(levels[0][0]->GetKeyValue(key, got, PropertySet::eSearchParents), want != nullptr);
        if (want) want->GetKeyValue(key, expect, PropertySet::eSearchLocal);
        EXPECT_EQ(got, expect);
    }
}

// Finds the only occurrence of eight bytes in the body and replaces them.
void ReplaceSymbol(std::string& file, size_t from, uint64_t was, uint64_t now) {
    const std::string a(reinterpret_cast<const char*>(&was), 8), b(reinterpret_cast<const char*>(&now), 8);
    const size_t at = file.find(a, from);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(file.find(a, at + 1), std::string::npos);
    file.replace(at, 8, b);
}

size_t BodyStart(const String& name) {
    MetaStream s;
    if (!s.Open(name, MetaStream::eMetaStream_Read)) return 0;
    const size_t at = (size_t)s.Tell();
    s.Close();
    return at;
}

TEST_F(PropertySetParentsTest, AKeyGivenTwiceKeepsTheFirstAndJunkAfterTheBodyIsReported) {
    const Symbol kA("a"), kB("b");
    PropertySet set;
    set.SetKeyValue(kA, 5);
    set.SetKeyValue(kB, 2.5f);
    ASSERT_TRUE(Save(set, "twice.prop"));
    std::string& twice = mFiles.mFiles["twice.prop"];
    ReplaceSymbol(twice, BodyStart("twice.prop"), kB.GetCRC(), kA.GetCRC());
    ASSERT_TRUE(Save(set, "junk.prop"));
    mFiles.mFiles["junk.prop"] += "JUNK";

    Handle<PropertySet> t("twice.prop");
    ASSERT_NE(t.GetObject(), nullptr);
    EXPECT_EQ(t->GetNumKeys(), 1);
    // The keys are stored in ascending order: the smaller symbol came first.
    const bool intFirst = kA < kB;
    EXPECT_EQ(t->GetKeyMetaClassDescription(kA), intFirst ? MetaClassDescription_Typed<int>::GetMetaClassDescription()
                                                           : MetaClassDescription_Typed<float>::GetMetaClassDescription());
    EXPECT_TRUE(Logged("PropertySet: key "));
    EXPECT_TRUE(Logged(std::string(" is given twice in \"twice.prop\"; the second value (\"") +
                       (intFirst ? "float" : "int") + "\") is ignored"));

    Handle<PropertySet> j("junk.prop");
    ASSERT_NE(j.GetObject(), nullptr);
    EXPECT_EQ(j->GetNumKeys(), 2);
    EXPECT_TRUE(Logged("PropertySet: \"junk.prop\" has 4 bytes after its end; they are ignored"));
}

struct AbstractValue {
    virtual ~AbstractValue() = default;
    virtual int Get() const = 0;
    int mValue = 0;
};
struct NoDefaultValue {
    explicit NoDefaultValue(int v) : mValue(v) {}
    int mValue;
};

// Once read into memory that was never constructed (and the abstract one
// destroyed through a virtual destructor it never had).
TEST_F(PropertySetParentsTest, KeysOfTypesThatCannotBeMadeAreRefused) {
    const Symbol kGood("good"), kOdd("odd");
    MetaClassDescription* types[] = {MetaClassDescription_Typed<AbstractValue>::GetMetaClassDescription(),
                                     MetaClassDescription_Typed<NoDefaultValue>::GetMetaClassDescription()};
    for (MetaClassDescription* type : types) {
        SCOPED_TRACE(type->GetToolDescriptionName().c_str());
        EXPECT_FALSE(type->CanConstruct());
        PropertySet made;
        EXPECT_EQ(made.CreateKey(kOdd, type), nullptr);
        EXPECT_FALSE(made.ExistKey(kOdd, false));

        PropertySet set;
        set.SetKeyValue(kGood, 1);
        set.SetKeyValue(kOdd, 2.5f);
        ASSERT_TRUE(Save(set, "odd.prop"));
        ReplaceSymbol(mFiles.mFiles["odd.prop"], BodyStart("odd.prop"),
                      MetaClassDescription_Typed<float>::GetMetaClassDescription()->mHash, type->mHash);
        mLog.clear();
        Handle<PropertySet> h("odd.prop");
        ASSERT_NE(h.GetObject(), nullptr);
        EXPECT_TRUE(h->ExistKey(kGood, false));
        EXPECT_FALSE(h->ExistKey(kOdd, false));
        EXPECT_TRUE(Logged("\"" + std::string(type->GetToolDescriptionName().c_str()) +
                           "\", which cannot be made; the key is skipped"));
        mpCache->FlushAll();
    }
}

}  // namespace

// Shapes of inheritance a change spreads through: each set below the changed
// one gets the key's callback once per change, after every parent of it.
TEST_F(PropertySetParentsTest, AChangeReachesEachSetOnceAfterItsParentsWhateverThePaths) {
    struct Shape {
        const char* name;
        int sets;
        std::vector<std::pair<int, int>> links;   // child, parent
    };
    const Shape shapes[] = {
        {"diamond", 4, {{1, 0}, {2, 0}, {3, 1}, {3, 2}}},
        // A parent already reached through another is refused, so shortcuts come first.
        {"uneven diamond", 4, {{1, 0}, {3, 0}, {2, 1}, {3, 2}}},
        {"chain with shortcuts", 5, {{1, 0}, {3, 0}, {4, 1}, {2, 1}, {3, 2}, {4, 3}}},
        // Six levels of two sets, each inheriting from both sets above: 64 paths to the bottom.
        {"lattice", 13, {{1, 0}, {2, 0}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 3}, {5, 4}, {6, 3}, {6, 4},
                         {7, 5}, {7, 6}, {8, 5}, {8, 6}, {9, 7}, {9, 8}, {10, 7}, {10, 8}, {11, 9}, {11, 10},
                         {12, 9}, {12, 10}}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<Handle<PropertySet>> sets;
        for (int i = 0; i < shape.sets; ++i) sets.push_back(MakeSet(String::Format("%s%d.prop", shape.name, i)));
        for (const auto& [child, parent] : shape.links) ASSERT_TRUE(sets[child]->AddParent(sets[parent], false));
        sets[0]->SetKeyValue(kOwn, 1);
        PropertySet::UpdatePropertyChanges();
        std::vector<int> order;
        for (int i = 0; i < shape.sets; ++i)
            sets[i]->AddCallback(kOwn, new ActionCallback([&order, i](void*) { order.push_back(i); }));

        for (int change = 2; change <= 3; ++change) {
            order.clear();
            sets[0]->SetKeyValue(kOwn, change);
            PropertySet::UpdatePropertyChanges();
            std::vector<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            std::vector<int> each(shape.sets);
            std::iota(each.begin(), each.end(), 0);
            EXPECT_EQ(sorted, each) << "every set once";
            for (const auto& [child, parent] : shape.links)
                EXPECT_LT(std::find(order.begin(), order.end(), parent) - order.begin(),
                          std::find(order.begin(), order.end(), child) - order.begin())
                    << parent << " before " << child;
        }
        for (auto& set : sets) set->ClearParents();
    }
}

// A callback that drops a set the change has still to reach, or links a new
// child, does not stop the change reaching the rest.
TEST_F(PropertySetParentsTest, SetsThatGoOrComeDuringAChangeAreTakenAsTheyStand) {
    Handle<PropertySet> top = MakeSet("top.prop"), left = MakeSet("left.prop"), right = MakeSet("right.prop");
    Handle<PropertySet> late = MakeSet("late.prop");
    PropertySet* doomed = new PropertySet();
    ASSERT_TRUE(left->AddParent(top, false));
    ASSERT_TRUE(right->AddParent(top, false));
    Handle<PropertySet> doomedHandle(mpCache->AddCachedObject("doomed.prop", doomed));
    ASSERT_TRUE(doomed->AddParent(right, false));
    top->SetKeyValue(kOwn, 1);
    PropertySet::UpdatePropertyChanges();
    std::vector<std::string> reached;
    left->AddCallback(kOwn, new ActionCallback([&](void*) {
        reached.push_back("left");
        mpCache->FlushCachedObject(doomedHandle.GetHandleObjectInfo());
        late->AddParent(left, false);
    }));
    right->AddCallback(kOwn, new ActionCallback([&](void*) { reached.push_back("right"); }));
    late->AddCallback(kOwn, new ActionCallback([&](void*) { reached.push_back("late"); }));
    top->SetKeyValue(kOwn, 2);
    PropertySet::UpdatePropertyChanges();
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<std::string>{"late", "left", "right"}));
    EXPECT_FALSE(doomedHandle.GetHandleObjectInfo()->mpObject);
    late->ClearParents();
    left->ClearParents();
    right->ClearParents();
}
