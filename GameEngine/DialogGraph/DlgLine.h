// The numbered lines of an exchange, each naming one language resource.
#pragma once

#include "Containers/Map.h"
#include "Foundation/UID.h"
#include "Localization/LanguageResProxy.h"

class MetaClassDescription;

class DlgLine : public UID::Owner {
public:
    virtual ~DlgLine() = default;
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    LanguageResProxy mLangResProxy;
};

class DlgLineCollection : public UID::Generator {
public:
    virtual ~DlgLineCollection() = default;

    // Null for a number that is not a key.
    DlgLine* GetLine(int number);
    void Clear();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Map<int, DlgLine> mLines;
};
