// Compiled layout versions, derived from the member lists: member names,
// types and order are part of the file format.
#include "ObjectModel/SerializedVersionInfo.h"

#include "Foundation/CRC.h"
#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/PerformMetaOperation.h"

static const uint32_t kStreamedFlagMask =
    MetaMemberFlag_NotSerialized | MetaMemberFlag_NoBlock | MetaMemberFlag_BaseClass;

uint32_t SerializedVersionInfo::GetStreamedMemberFlags(const MetaMemberDescription* pMember) {
    uint32_t flags = pMember->mFlags & kStreamedFlagMask;
    const MetaClassDescription* type = pMember->GetMemberClassDescription();
    if (type->mFlags & MetaFlag_NotSerialized) flags |= MetaMemberFlag_NotSerialized;
    if (type->mFlags & MetaFlag_NoBlock) flags |= MetaMemberFlag_NoBlock;
    return flags;
}

uint32_t SerializedVersionInfo::ComputeLayoutCrc(const MetaClassDescription* pDesc) {
    const char zero = 0;
    unsigned long crc = 0;
    if (!pDesc->mpFirstMember) {
        String name = pDesc->GetToolDescriptionName();
        return (uint32_t)CRC32(0, name.data(), name.size());
    }
    for (const MetaMemberDescription* m = pDesc->mpFirstMember; m; m = m->mpNextMember) {
        const String typeName = m->GetMemberClassDescription()->GetToolDescriptionName();
        const char flags = (char)GetStreamedMemberFlags(m);
        crc = CRC32(crc, m->mName.data(), m->mName.size());
        crc = CRC32(crc, &zero, 1);
        crc = CRC32(crc, typeName.data(), typeName.size());
        crc = CRC32(crc, &zero, 1);
        crc = CRC32(crc, &flags, 1);
    }
    return (uint32_t)crc;
}

SerializedVersionInfo* SerializedVersionInfo::RetrieveCompiledVersionInfo(MetaClassDescription* pDesc) {
    if (pDesc->mpCompiledVersionSerializedVersionInfo) return pDesc->mpCompiledVersionSerializedVersionInfo;
    SerializedVersionInfo* info = new SerializedVersionInfo();
    info->mTypeName = pDesc->GetToolDescriptionName();
    info->mTypeSymbolCrc = pDesc->mHash;
    if (MetaOperation own = pDesc->GetOperationSpecialization(eMetaOpSerializedVersionInfo);
        own && own(nullptr, pDesc, nullptr, info) == eMetaOp_Succeed) {
        pDesc->mpCompiledVersionSerializedVersionInfo = info;
        return info;
    }
    info->mVersionCrc = ComputeLayoutCrc(pDesc);
    for (const MetaMemberDescription* m = pDesc->mpFirstMember; m; m = m->mpNextMember)
        info->mMembers.push_back({m->mName, m->GetMemberClassDescription()->mHash, GetStreamedMemberFlags(m)});
    pDesc->mpCompiledVersionSerializedVersionInfo = info;
    return info;
}
