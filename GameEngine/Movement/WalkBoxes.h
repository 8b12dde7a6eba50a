// The walk-box resource ("wbox") a scene keeps locked. Its content and path
// finding belong to movement; here it is only a named resource type.
#pragma once

#include "ObjectModel/MetaClassDescription.h"

class WalkBoxes {
public:
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) { pDesc->mpExt = "wbox"; }
};
