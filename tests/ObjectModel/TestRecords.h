// Small registered records the object-model tests stream and compare.
#pragma once

#include "Foundation/Color.h"
#include "Foundation/Symbol.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

struct TestBase {
    int    miBaseValue = 7;
    String mBaseName = "base";
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, TestBase, miBaseValue);
        META_MEMBER(d, TestBase, mBaseName);
    }
};

struct TestLeaf {
    float   mWeight = 0.5f;
    bool    mbOn = true;
    Vector3 mPos{1.0f, 2.0f, 3.0f};
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        META_MEMBER(d, TestLeaf, mWeight);
        META_MEMBER(d, TestLeaf, mbOn);
        META_MEMBER(d, TestLeaf, mPos);
    }
};

// A base class, a nested record, blocked (String, Transform, the nested
// record) and unblocked (int, Symbol, Color) members, and one never streamed.
struct TestRecord : public TestBase {
    Symbol    mName;
    String    mText = "text";
    TestLeaf  mLeaf;
    Transform mXform;
    Color     mColor{0.0f, 0.0f, 0.0f, 1.0f};
    int       miCount = 3;
    int       miCache = 99;
    static void InternalGetMetaClassDescription(MetaClassDescription* d) {
        d->mpExt = "testrec";
        META_BASECLASS(d, TestRecord, TestBase);
        META_MEMBER(d, TestRecord, mName);
        META_MEMBER(d, TestRecord, mText);
        META_MEMBER(d, TestRecord, mLeaf);
        META_MEMBER(d, TestRecord, mXform);
        META_MEMBER(d, TestRecord, mColor);
        META_MEMBER(d, TestRecord, miCount);
        META_MEMBER_FLAGS(d, TestRecord, miCache, MetaMemberFlag_NotSerialized);
    }
};
