// The movie-capture record and its compressor enumeration's conversions.
#include "Game/MovieCaptureInfo.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"

using Compressor = MovieCaptureInfo::EnumCompressorType;

static const struct { const char* mpName; int mValue; } kCompressorNames[] = {
    {"Uncompressed", 1}, {"CVID", 2}, {"IV32", 3}, {"MSVC", 4}, {"IV50", 5},
};

static MetaOpResult CompressorConvertFrom(void* pObj, const MetaClassDescription* pDesc,
                                          const MetaMemberDescription* pContext, void* pUserData) {
    const auto* from = static_cast<const Meta::ConvertFromInfo*>(pUserData);
    if (from->mpFromObjDescription == MetaClassDescription_Typed<int>::GetMetaClassDescription()) {
        static_cast<Compressor*>(pObj)->mVal = *static_cast<const int*>(from->mpFromObject);
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pContext, pUserData);
}

static MetaOpResult CompressorFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                         void* pUserData) {
    const String& text = *static_cast<const String*>(pUserData);
    for (const auto& n : kCompressorNames)
        if (text == n.mpName) {
            static_cast<Compressor*>(pObj)->mVal = n.mValue;
            return eMetaOp_Succeed;
        }
    ConsoleMessage(0) << "MetaOperation_FromString: " << "EnumCompressorType" << " - Enum value \"" << text
                      << "\" not found!\n";
    return eMetaOp_Fail;
}

static MetaOpResult CompressorToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                       void* pUserData) {
    const int value = static_cast<const Compressor*>(pObj)->mVal;
    for (const auto& n : kCompressorNames)
        if (value == n.mValue) {
            *static_cast<String*>(pUserData) = n.mpName;
            return eMetaOp_Succeed;
        }
    ConsoleMessage(0) << "MetaOperation_Totring: " << "EnumCompressorType" << " - Value \"" << value
                      << "\" not found!\n";
    return eMetaOp_Fail;
}

void Compressor::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_EnumType | MetaFlag_ValueTypeData;
    pDesc->InstallSpecializedMetaOperation(eMetaOpConvertFrom, &CompressorConvertFrom);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &CompressorFromString);
    pDesc->InstallSpecializedMetaOperation(eMetaOpToString, &CompressorToString);
    MetaMemberDescription* val = META_MEMBER_FLAGS(pDesc, Compressor, mVal, MetaMemberFlag_EnumIntType);
    for (const auto& n : kCompressorNames) val->AddEnumValue(n.mpName, n.mValue);
    META_BASECLASS(pDesc, Compressor, EnumBase);
}

static MetaOpResult AddToPanel(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void MovieCaptureInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &AddToPanel);
    META_MEMBER(pDesc, MovieCaptureInfo, mFPS);
    META_MEMBER(pDesc, MovieCaptureInfo, mCType);
}
