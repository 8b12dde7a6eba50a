// Tool properties stored with some resources: read and discarded in a game,
// and always written as absent.
#pragma once

#include "ObjectModel/MetaClassDescription_Typed.h"

class ToolProps {
public:
    bool mbHasProps = false;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
