// A value of an enumeration whose names scripts define at run time, held as
// its current name, and the run-time types "ScriptEnum:<name>" that share its
// layout and meta operations. Scripts see such values as text.
#pragma once

#include <vector>

#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "ObjectModel/MetaOperationDescription.h"

class MetaClassDescription;

class ScriptEnum {
public:
    String mCurValue;

    // Sets the script-enum flag (0x200) on ScriptEnum's type and installs
    // Equivalence (exact, case-sensitive), ToString (the name) and FromString
    // (any name, unchecked) on it and on the given type.
    static void InitializeSpecilizations(MetaClassDescription* type);
    // The type "ScriptEnum:" + name, built on the heap with the allowed names
    // when no type of that name exists (an existing one keeps its names).
    static MetaClassDescription* CreateScriptEnumType(const String& name, const std::vector<String>& values);

    static void InternalGetMetaClassDescription(MetaClassDescription* type);

    // Mixers of script enums come from the animation system, which fills these
    // in at start-up; until then CreateAnimMixer (7) and CreateAnimAdditiveMixer (47) fail.
    using MetaOperation = MetaOpResult(void*, const MetaClassDescription*, const MetaMemberDescription*, void*);
    struct Services {
        Service<MetaOperation> mCreateAnimMixer;
        Service<MetaOperation> mCreateAnimAdditiveMixer;
    };
};
