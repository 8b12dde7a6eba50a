// The value of the text alignment keys: one bit mask that fits the text
// object's flag word (horizontal kinds in bits 0 to 2, vertical in 3 to 5).
#pragma once

#include "Foundation/String.h"
#include "ObjectModel/EnumBase.h"

class MetaClassDescription;

struct TextAlignmentType : public EnumBase {
    enum {
        eNone = 0, eLeftJustified = 1, eCentered = 2, eRightJustified = 4, eTop = 8, eMiddle = 16, eBottom = 32
    };
    int mAlignmentType = eNone;

    // The seven names, compared exactly; any other text keeps the value and logs a line.
    bool FromString(const String& text);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
