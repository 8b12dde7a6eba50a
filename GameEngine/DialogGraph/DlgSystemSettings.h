// The dialog system settings ("dss" resource): the groups of property sets
// that nodes and children inherit as system parents.
#pragma once

#include "DialogGraph/DlgObjectProps.h"
#include "ObjectModel/Handle.h"

class DlgSystemSettings {
public:
    static const char* const msSysFilename;   // "dialog_system_settings.dss"

    // Starts with one user group for every child: the choice presentation set.
    DlgSystemSettings();

    static Handle<DlgSystemSettings> GetSettings();
    // Null for a type without system groups.
    DlgObjectPropsMap* GetPropsMap(DlgObjectProps::PropsTypeT type);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DlgObjectPropsMap mPropsMapUser;
    DlgObjectPropsMap mPropsMapProduction;
};
