// Tool properties: the flag, then (only in files written by the tools) a
// property set that is read into a temporary set and dropped.
#include "Game/ToolProps.h"

#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "ObjectModel/PropertySet.h"

static MetaOpResult SerializeToolProps(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                       void* pUserData) {
    ToolProps& props = *static_cast<ToolProps*>(pObj);
    MetaStream& stream = *static_cast<MetaStream*>(pUserData);
    if (stream.IsWrite()) props.mbHasProps = false;
    stream.serialize_bool(props.mbHasProps);
    if (!props.mbHasProps) return eMetaOp_Succeed;
    PropertySet discarded;
    return PerformMetaSerialize(&stream, &discarded) ? eMetaOp_Succeed : eMetaOp_Fail;
}

void ToolProps::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_NoBlock | MetaFlag_NoSizeCheck;
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &SerializeToolProps);
    META_MEMBER(pDesc, ToolProps, mbHasProps);
}
