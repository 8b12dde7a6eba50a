// The language resource a dialog line or text node names: its resource id
// (32 bits in streams). Localization's own proxy takes its place once the
// dialog references are connected to it.
#pragma once

class MetaClassDescription;

class DlgLangResProxy {
public:
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    unsigned long mID = 0;
};
