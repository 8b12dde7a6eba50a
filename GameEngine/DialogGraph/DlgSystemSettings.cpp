// System settings: the two group maps, streamed by their own form.
#include "DialogGraph/DlgSystemSettings.h"

#include "DialogGraph/DlgNodeChoices.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/PropertySet.h"

const char* const DlgSystemSettings::msSysFilename = "dialog_system_settings.dss";

DlgSystemSettings::DlgSystemSettings() {
    Handle<PropertySet> presentation = DlgNodeChoices::GetProjectPresentationProps();
    if (!presentation.IsEmpty()) {
        DlgObjectPropsMap::GroupDefinition* g = mPropsMapUser.AddGroupDef();
        g->mGroupCat = DlgObjectPropsMap::GroupDefinition::eAllChildren;
        g->mhProps = presentation;
    }
}

Handle<DlgSystemSettings> DlgSystemSettings::GetSettings() { return Handle<DlgSystemSettings>(msSysFilename); }

DlgObjectPropsMap* DlgSystemSettings::GetPropsMap(DlgObjectProps::PropsTypeT type) {
    if (type == DlgObjectProps::eUserProps) return &mPropsMapUser;
    if (type == DlgObjectProps::eProductionProps) return &mPropsMapProduction;
    return nullptr;
}

void DlgSystemSettings::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "dss";
    META_MEMBER(pDesc, DlgSystemSettings, mPropsMapUser);
    META_MEMBER(pDesc, DlgSystemSettings, mPropsMapProduction);
}
