// Movie-capture settings: frames per second and the compressor, kept as a
// record only (this platform captures nothing).
#pragma once

#include "ObjectModel/EnumBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"

class MovieCaptureInfo {
public:
    // An enumeration record: the value in mVal, named for the text conversions.
    struct EnumCompressorType : public EnumBase {
        enum { eUncompressed = 1, eCVID = 2, eIV32 = 3, eMSVC = 4, eIV50 = 5 };
        int mVal = eUncompressed;

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    int                mFPS = 30;
    EnumCompressorType mCType;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
};
