// The style-guide override map (".sgm"), named by the preference "Style Guide
// Override Map": replaces one style guide by another.
#pragma once

#include <map>

#include "Foundation/String.h"
#include "ObjectModel/Handle.h"

class MetaStream;
class StyleGuide;

// Guides ordered by a byte-wise comparison of their resource names.
struct StyleGuideHandleLess {
    bool operator()(const Handle<StyleGuide>& a, const Handle<StyleGuide>& b) const {
        return a.GetObjectName() < b.GetObjectName();
    }
};

class StyleGuideMapper {
public:
    // The replacement of the guide, or an empty handle.
    static Handle<StyleGuide> GetOverriddenStyle(const Handle<StyleGuide>& guide);

    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    std::map<Handle<StyleGuide>, Handle<StyleGuide>, StyleGuideHandleLess> mStyleGuideMap;
    static const char* const msStyleMapPropKey;
};
