// The style-guide override map: a count, then each guide and its replacement
// by resource name (an empty name is an empty handle).
#include "Acting/StyleGuideMapper.h"

#include "Acting/Acting.h"
#include "Acting/StyleGuide.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PropertySet.h"

const char* const StyleGuideMapper::msStyleMapPropKey = "Style Guide Override Map";

Handle<StyleGuide> StyleGuideMapper::GetOverriddenStyle(const Handle<StyleGuide>& guide) {
    PropertySet* prefs = Acting::LoadedPreferences();
    if (!prefs) return Handle<StyleGuide>();
    String name;
    if (!prefs->GetKeyValue(Symbol(msStyleMapPropKey), name, PropertySet::eSearchParents)) {
        ConsoleMessage(0) << "warning: style guide map not specified in prefs\n";
        return Handle<StyleGuide>();
    }
    Handle<StyleGuideMapper> map(name);
    StyleGuideMapper* m = map.GetObject();
    if (!m) return Handle<StyleGuide>();
    auto it = m->mStyleGuideMap.find(guide);
    return it == m->mStyleGuideMap.end() ? Handle<StyleGuide>() : it->second;
}

static void SerializeGuideName(MetaStream* stream, Handle<StyleGuide>& h) {
    String name = stream->IsWrite() ? h.GetObjectName() : String();
    stream->serialize_String(name);
    if (stream->IsRead()) h = name.empty() ? Handle<StyleGuide>() : Handle<StyleGuide>(name);
}

bool StyleGuideMapper::Serialize(MetaStream* stream) {
    int count = (int)mStyleGuideMap.size();
    stream->serialize_int(count);
    if (stream->IsWrite()) {
        for (auto& [from, to] : mStyleGuideMap) {
            Handle<StyleGuide> a = from, b = to;
            SerializeGuideName(stream, a);
            SerializeGuideName(stream, b);
        }
        return !stream->GetErrorBits();
    }
    mStyleGuideMap.clear();
    // Each entry takes at least two length words.
    if (!stream->CheckCount(count, 8, "StyleGuideMapper")) return false;
    for (int i = 0; i < count && !stream->GetErrorBits(); ++i) {
        Handle<StyleGuide> from, to;
        SerializeGuideName(stream, from);
        SerializeGuideName(stream, to);
        if (!stream->GetErrorBits()) mStyleGuideMap[from] = to;
    }
    return !stream->GetErrorBits();
}

MetaOpResult StyleGuideMapper::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                       const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<StyleGuideMapper*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

void StyleGuideMapper::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "sgm";
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}
