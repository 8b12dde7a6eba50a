// A "prop" from the independent writer (tests/writers/props.py): every key,
// of each plain type, containers, a handle and a nested set, loads with its
// value and type, the parents are linked by name, and the engine writes the
// set back byte for byte.
#include "PropertySetFixture.h"

#include "Containers/DCArray.h"
#include "Foundation/Color.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"
#include "IndependentWriter.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/IntrinsicTypes.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

namespace {

// The value types of the keys registered, as the engine's start-up registers them.
class IndependentProp : public ObjectModelFixture {
protected:
    void SetUp() override {
        ObjectModelFixture::SetUp();
        MetaRegisterIntrinsicTypes();
        MetaClassDescription_Typed<DCArray<String>>::GetMetaClassDescription();
        MetaClassDescription_Typed<Handle<PropertySet>>::GetMetaClassDescription();
    }
};

template <class T>
T Key(const PropertySet& set, const char* key) {
    const T* v = set.GetKeyValuePtr<T>(Symbol(key), PropertySet::eSearchLocal);
    EXPECT_NE(v, nullptr) << key << " is missing or of another type";
    return v ? *v : T();
}

void ExpectWrittenSet(const PropertySet& set) {
    EXPECT_EQ(set.GetNumKeys(), 15);
    EXPECT_FLOAT_EQ(Key<float>(set, "Walk Speed"), 1.75f);
    EXPECT_EQ(Key<int>(set, "Lives"), -3);
    EXPECT_TRUE(Key<bool>(set, "Visible"));
    EXPECT_FALSE(Key<bool>(set, "Hidden"));
    EXPECT_EQ(Key<String>(set, "Title"), "The Lighthouse \xe9t\xe9");
    EXPECT_EQ(Key<Symbol>(set, "Target Node"), Symbol("head"));
    EXPECT_EQ(Key<unsigned int>(set, "Marker"), 0xBEEFF00Du);
    EXPECT_EQ(Key<Flags>(set, "Mask").mFlags, 0x80000005u);
    EXPECT_DOUBLE_EQ(Key<double>(set, "Ratio"), 0.1);
    const Vector3 offset = Key<Vector3>(set, "Offset");
    EXPECT_EQ(offset.x, 1.0f);
    EXPECT_EQ(offset.y, -2.5f);
    EXPECT_EQ(offset.z, 3.25f);
    const Quaternion turn = Key<Quaternion>(set, "Turn");
    EXPECT_EQ(turn.y, 0.5f);
    EXPECT_EQ(turn.w, 0.75f);
    const Color tint = Key<Color>(set, "Tint");
    EXPECT_EQ(tint.r, 0.25f);
    EXPECT_EQ(tint.a, 1.0f);
    const DCArray<String> names = Key<DCArray<String>>(set, "Names");
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[1], "bob");
    EXPECT_EQ(names[2], "");
    EXPECT_EQ(Key<Handle<PropertySet>>(set, "Style Props").GetObjectName(), "style_base.prop");
    const PropertySet* inner = set.GetKeyValuePtr<PropertySet>(Symbol("Inner"), PropertySet::eSearchLocal);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Key<int>(*inner, "Depth"), 2);
    EXPECT_EQ(Key<String>(*inner, "Label"), "inside");
}

TEST_F(IndependentProp, LoadsEveryKeyAndParentAndIsWrittenBackAsWritten) {
    Handle<PropertySet> a = MakeSet("base_a.prop"), b = MakeSet("base_b.prop");
    a->SetKeyValue(Symbol("From A"), 1);
    mFiles.mFiles["written.prop"] = RunIndependentWriter("props.py", "prop");
    mConsole.Clear();
    PropertySet set;
    ASSERT_TRUE(Read(set, "written.prop"));
    EXPECT_EQ(LinesNaming(mConsole, "written.prop"), std::vector<std::string>());
    ExpectWrittenSet(set);
    ASSERT_EQ(set.GetParentList().size(), 2u);
    EXPECT_EQ(set.GetParentList()[0].GetObjectName(), "base_a.prop");
    EXPECT_EQ(set.GetParentList()[1].GetObjectName(), "base_b.prop");
    int fromA = 0;
    EXPECT_TRUE(set.GetKeyValue(Symbol("From A"), fromA, PropertySet::eSearchParents));
    EXPECT_EQ(fromA, 1);

    // The engine keeps no texts of the symbols it reads, so it writes none.
    ASSERT_TRUE(Save(set, "again.prop"));
    EXPECT_TRUE(SameFile(mFiles.mFiles["again.prop"], RunIndependentWriter("props.py", "prop --no-symbol-text")))
        << "the engine writes the set in another form";
    PropertySet reread;
    ASSERT_TRUE(Read(reread, "again.prop"));
    ExpectWrittenSet(reread);
}

}  // namespace
