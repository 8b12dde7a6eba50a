// Dialog lines and their collection: generic member streams.
#include "DialogGraph/DlgLine.h"

#include "ObjectModel/MetaClassDescription_Typed.h"

void DlgLine::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgLine, UID::Owner);
    META_MEMBER(pDesc, DlgLine, mLangResProxy);
}

DlgLine* DlgLineCollection::GetLine(int number) {
    auto it = mLines.find(number);
    return it == mLines.end() ? nullptr : &it->second;
}

void DlgLineCollection::Clear() {
    mLines.clear();
    Reset();
}

void DlgLineCollection::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DlgLineCollection, UID::Generator);
    META_MEMBER(pDesc, DlgLineCollection, mLines);
}
