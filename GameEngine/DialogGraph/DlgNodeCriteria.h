// A filter over node kinds by class id and class flags, with the settings
// that say how the tests combine.
#pragma once

#include "Containers/Set.h"
#include "DialogGraph/DlgConstants.h"
#include "ObjectModel/EnumBase.h"
#include "ObjectModel/Flags.h"

class DlgNode;
class MetaClassDescription;

class DlgNodeCriteria {
public:
    enum TestT { eRequired = 1, eForbidden = 2 };
    enum ThresholdT { eAny = 1, eAll = 2 };
    enum DefaultResultT { eDefaultToPass = 1, eDefaultToNotPass = 2 };

    struct EnumTestT : public EnumBase {
        int mVal = eRequired;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct EnumThresholdT : public EnumBase {
        int mVal = eAny;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    struct EnumDefaultResultT : public EnumBase {
        int mVal = eDefaultToNotPass;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    // Empties the class flags and ids; the four settings stay.
    void Clear();
    void AddClassID(int classID) { mClassIDs.insert(classID); }
    bool Test(const DlgNode* node) const;
    // The same test on a kind's id and flags.
    bool Test(int classID, unsigned classFlags) const;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    EnumTestT mTestType;
    EnumThresholdT mFlagsThreshold;
    EnumThresholdT mCriteriaThreshold;
    EnumDefaultResultT mDefaultResult;
    Flags mClassFlags;
    Set<int> mClassIDs;
};

