// The default meta operations the generic paths fall back on, and the user
// data records of the operations that take one.
#pragma once

#include <vector>

#include "ObjectModel/MetaClassDescription.h"

namespace Meta {

// Equivalence (9): obj is compared with mpOther.
struct Equivalence {
    bool        mbEqual = false;
    const void* mpOther = nullptr;
};

// CollectTyped (28): pointers to every object of mpTypeToCollect inside obj.
struct CollectTypedInfo {
    enum { eFollowChildren = 0x1 };   // also look inside the objects collected
    const MetaClassDescription* mpTypeToCollect = nullptr;
    int                         mFlags = 0;
    std::vector<void*>          mCollected;
};

// ConvertFrom (6): obj takes the value of mpFromObject.
struct ConvertFromInfo {
    const void*                 mpFromObject = nullptr;
    const MetaClassDescription* mpFromObjDescription = nullptr;
};

// Comparison (41): obj compared with mpOther.
struct ComparisonInfo {
    const void* mpOther = nullptr;
    bool        mbEqual = false;
    bool        mbGreater = false;
    bool        mbLess = false;
};

// Arithmetic (42): mpResult = obj (op) mpOther, all of obj's type.
struct ArithmeticInfo {
    enum { eAdd = 0, eSubtract = 1 };
    int         mOperation = eAdd;
    const void* mpOther = nullptr;
    void*       mpResult = nullptr;
};

// The generic member walk; user data is the MetaStream.
MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
// True only when every member's ObjectState succeeds.
MetaOpResult MetaOperation_ObjectState(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
// Member by member, over the members streams hold; a type without members
// compares its bytes.
MetaOpResult MetaOperation_Equivalence(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
MetaOpResult MetaOperation_CollectTyped(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
MetaOpResult MetaOperation_GenerateID(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
// Both do nothing and succeed.
MetaOpResult MetaOperation_AddToChoreInst(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
MetaOpResult MetaOperation_AddToChore(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
// The same type copies; otherwise through the source's text and the target's FromString.
MetaOpResult MetaOperation_ConvertFrom(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
// Log once per type that the type has none, and fail.
MetaOpResult MetaOperation_Comparison(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
MetaOpResult MetaOperation_Arithmetic(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);

}  // namespace Meta
