// The alignment value's names and its text conversion.
#include "Render/TextAlignmentType.h"

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"

namespace {

struct Name {
    const char* mpText;
    int         mValue;
};

// In the order the conversion compares them.
const Name kNames[] = {
    {"Centered", TextAlignmentType::eCentered}, {"Left Justified", TextAlignmentType::eLeftJustified},
    {"Right Justified", TextAlignmentType::eRightJustified}, {"Top", TextAlignmentType::eTop},
    {"Middle", TextAlignmentType::eMiddle}, {"Bottom", TextAlignmentType::eBottom},
    {"None", TextAlignmentType::eNone},
};

MetaOpResult AlignmentFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                 void* pUserData) {
    if (pUserData) static_cast<TextAlignmentType*>(pObj)->FromString(*static_cast<const String*>(pUserData));
    return eMetaOp_Succeed;
}

MetaOpResult NothingToShow(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

}  // namespace

bool TextAlignmentType::FromString(const String& text) {
    for (const Name& n : kNames)
        if (text == n.mpText) {
            mAlignmentType = n.mValue;
            return true;
        }
    ConsoleMessage(0) << "Attempt to set unknown text alignment type \"" << text << "\"\n";
    return false;
}

void TextAlignmentType::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_EnumType | MetaFlag_ValueTypeData;
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &NothingToShow);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPropertyBrowser, &NothingToShow);
    pDesc->InstallSpecializedMetaOperation(eMetaOpFromString, &AlignmentFromString);
    MetaMemberDescription* value =
        META_MEMBER_FLAGS(pDesc, TextAlignmentType, mAlignmentType, MetaMemberFlag_EnumIntType);
    for (const Name& n : kNames) value->AddEnumValue(n.mpText, n.mValue);
    MetaAddBaseClass<TextAlignmentType, EnumBase>(pDesc, MetaMemberFlag_NotSerialized);
}
