// The platform input mapper: the built-in table relating console-pad buttons
// and the phone's double tap to input codes, so that a code's display name can
// say which physical buttons produce it. Nothing is read from a file.
#pragma once

#include "Containers/DArray.h"
#include "Containers/DCArray.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"

class PlatformInputMapper {
public:
    struct EventMapping {
        int mPlatformInputCode = 0;
        int mInputCode = 0;

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    // The name the table would have as a file; it is never read.
    static const char kPlatformMapperName[];

    // Builds the table in a new mapper and makes it the active one.
    static void Initialize();
    static Ptr<PlatformInputMapper> GetActive() { return smActiveMapper; }

    void AddEvent(int platformCode, int inputCode);
    // Empties out, then appends in table order the platform code of every
    // mapping of the input code.
    void GetMappingForInput(int inputCode, DArray<int>& out) const;
    // Deletes the mapper when the count returns to 0.
    void ModifyRefCount(int delta);

    const DCArray<EventMapping>& GetMappings() const { return mMappings; }

    static Ptr<PlatformInputMapper> smActiveMapper;

private:
    int                   mRefCount = 0;
    String                mName;
    DCArray<EventMapping> mMappings;
};

inline void PtrModifyRefCount(PlatformInputMapper* mapper, int delta) { mapper->ModifyRefCount(delta); }
