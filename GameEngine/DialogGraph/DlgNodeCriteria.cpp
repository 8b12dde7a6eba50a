// Criteria: the pass table, the three enums with their text forms.
#include "DialogGraph/DlgNodeCriteria.h"

#include "DialogGraph/DlgNode.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"

void DlgNodeCriteria::Clear() {
    mClassFlags = Flags();
    mClassIDs.clear();
}

bool DlgNodeCriteria::Test(const DlgNode* node) const {
    if (!node) return false;
    return Test(node->GetClassID(), node->GetClassFlags());
}

bool DlgNodeCriteria::Test(int classID, unsigned classFlags) const {
    int made = 0, passed = 0;
    if (!mClassIDs.empty()) {
        made = 1;
        if (mClassIDs.count(classID)) passed = 1;
    }
    if (mClassFlags.mFlags != 0) {
        ++made;
        bool pass = false;
        if (mFlagsThreshold.mVal == eAny) pass = (classFlags & mClassFlags.mFlags) != 0;
        else if (mFlagsThreshold.mVal == eAll) pass = (classFlags & mClassFlags.mFlags) == mClassFlags.mFlags;
        if (pass) ++passed;
    }
    const int test = mTestType.mVal, def = mDefaultResult.mVal, crit = mCriteriaThreshold.mVal;
    if (def != eDefaultToPass && def != eDefaultToNotPass) return false;
    const bool defPass = def == eDefaultToPass;
    if (test == eRequired) {
        if (crit == eAny) return defPass ? (made == 0 || passed > 0) : passed > 0;
        if (crit == eAll) return defPass ? (made == 0 || passed == made) : (made > 0 && passed == made);
        return defPass;
    }
    if (test == eForbidden) {
        if (crit == eAny) return defPass ? passed == 0 : (made > 0 && passed == 0);
        if (crit == eAll) return defPass ? (made == 0 || passed < made) : (made > 0 && passed < made);
        return defPass;
    }
    return false;
}

namespace {

struct EnumName {
    const char* mpName;
    int mValue;
};

template <class E>
struct EnumInfo;
template <>
struct EnumInfo<DlgNodeCriteria::EnumTestT> {
    static constexpr const char* kType = "EnumTestT";
    static constexpr EnumName kNames[] = {{"eRequired", 1}, {"eForbidden", 2}};
};
template <>
struct EnumInfo<DlgNodeCriteria::EnumThresholdT> {
    static constexpr const char* kType = "EnumThresholdT";
    static constexpr EnumName kNames[] = {{"eAny", 1}, {"eAll", 2}};
};
template <>
struct EnumInfo<DlgNodeCriteria::EnumDefaultResultT> {
    static constexpr const char* kType = "EnumDefaultResultT";
    static constexpr EnumName kNames[] = {{"eDefaultToPass", 1}, {"eDefaultToNotPass", 2}};
};

template <class E>
MetaOpResult EnumToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUserData) {
    const int v = static_cast<E*>(pObj)->mVal;
    for (const EnumName& n : EnumInfo<E>::kNames)
        if (n.mValue == v) {
            if (pUserData) *static_cast<String*>(pUserData) = n.mpName;
            return eMetaOp_Succeed;
        }
    ConsoleMessage(0) << "MetaOperation_Totring: " << EnumInfo<E>::kType << " - Value \"" << v << "\" not found!\n";
    return eMetaOp_Fail;
}

template <class E>
MetaOpResult EnumFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                            void* pUserData) {
    const String text = pUserData ? *static_cast<const String*>(pUserData) : String();
    for (const EnumName& n : EnumInfo<E>::kNames)
        if (text == n.mpName) {
            static_cast<E*>(pObj)->mVal = n.mValue;
            return eMetaOp_Succeed;
        }
    ConsoleMessage(0) << "MetaOperation_FromString: " << EnumInfo<E>::kType << " - Enum value \"" << text
                      << "\" not found!\n";
    return eMetaOp_Fail;
}

template <class E>
MetaOpResult EnumConvertFrom(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pCtx,
                             void* pUserData) {
    auto* info = static_cast<Meta::ConvertFromInfo*>(pUserData);
    if (info && info->mpFromObject &&
        info->mpFromObjDescription == MetaClassDescription_Typed<int>::GetMetaClassDescription()) {
        static_cast<E*>(pObj)->mVal = *static_cast<const int*>(info->mpFromObject);
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pCtx, pUserData);
}

template <class E>
void DescribeEnum(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_EnumType;
    MetaMemberDescription* m = META_MEMBER_FLAGS(pDesc, E, mVal, MetaMemberFlag_EnumIntType);
    for (const EnumName& n : EnumInfo<E>::kNames) m->AddEnumValue(n.mpName, n.mValue);
    MetaAddBaseClass<E, EnumBase>(pDesc, MetaMemberFlag_NotSerialized);
    pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &EnumToString<E>);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &EnumFromString<E>);
    pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &EnumConvertFrom<E>);
}

}  // namespace

void DlgNodeCriteria::EnumTestT::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    DescribeEnum<EnumTestT>(pDesc);
}
void DlgNodeCriteria::EnumThresholdT::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    DescribeEnum<EnumThresholdT>(pDesc);
}
void DlgNodeCriteria::EnumDefaultResultT::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    DescribeEnum<EnumDefaultResultT>(pDesc);
}

void DlgNodeCriteria::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, DlgNodeCriteria, mTestType);
    META_MEMBER(pDesc, DlgNodeCriteria, mFlagsThreshold);
    META_MEMBER(pDesc, DlgNodeCriteria, mCriteriaThreshold);
    META_MEMBER(pDesc, DlgNodeCriteria, mDefaultResult);
    META_MEMBER(pDesc, DlgNodeCriteria, mClassFlags);
    META_MEMBER(pDesc, DlgNodeCriteria, mClassIDs);
}
