// Lines and texts: their language ids and stream form.
#include "ClassicDialog/DialogLine.h"

#include "ClassicDialog/DialogResource.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/PropertySet.h"

Handle<PropertySet> ClassicDialogMakeDefaultProps(const char* name);
Handle<PropertySet> ClassicDialogFindDefaultProps(const char* name);

const char* const DialogLine::DefaultPropsName = "Default_Dialog_Line.prop";

DialogLine::DialogLine(const DialogLine& other) : DialogBase(other.mpResource) { CopyOtherLine(other); }

void DialogLine::CopyOtherLine(const DialogLine& other) {
    CopyOtherElem(other);
    mLangResProxy = other.mLangResProxy;
}

void DialogLine::CreateDefaultProps() { ClassicDialogMakeDefaultProps(DefaultPropsName); }
Handle<PropertySet> DialogLine::GetDefaultProps() { return ClassicDialogFindDefaultProps(DefaultPropsName); }

void DialogLine::GetLangIDs(DArray<int>& ids, bool, bool) {
    if (mLangResProxy.HasValidLangRes()) ids.Push_Back(mLangResProxy.mLangID);
}

void DialogLine::GetLangIDCounts(std::unordered_map<int, int>& counts, bool, bool) {
    if (mLangResProxy.HasValidLangRes()) ++counts[mLangResProxy.mLangID];
}

int DialogLine::ToResourceID() { return mpResource ? mpResource->ToID(this) : 0; }

void DialogLine::SwapIDs(int from, int to) {
    ConsoleMessage(0) << "Swap\n";
    if (mLangResProxy.mLangID == from) mLangResProxy.mLangID = to;
}

MetaClassDescription* DialogLine::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DialogLine>::GetMetaClassDescription();
}

void DialogLine::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DialogLine, DialogBase);
    META_MEMBER(pDesc, DialogLine, mLangResProxy);
}

void DialogText::GetLangIDs(DArray<int>& ids, bool linesOnly, bool) {
    if (!linesOnly && mLangResProxy.HasValidLangRes()) ids.Push_Back(mLangResProxy.mLangID);
}

void DialogText::GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool) {
    if (!linesOnly && mLangResProxy.HasValidLangRes()) ++counts[mLangResProxy.mLangID];
}

int DialogText::ToResourceID() { return mpResource ? mpResource->ToID(this) : 0; }

MetaClassDescription* DialogText::GetMetaClassDescription() const {
    return MetaClassDescription_Typed<DialogText>::GetMetaClassDescription();
}

static MetaOpResult AddToPanelNothing(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void DialogText::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, DialogText, DialogBase);
    META_MEMBER(pDesc, DialogText, mName);
    META_MEMBER(pDesc, DialogText, mLangResProxy);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToPanel, &AddToPanelNothing);
}
