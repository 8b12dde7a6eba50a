#include "ObjectModel/MetaRegistryListing.h"

#include "ObjectModel/MetaClassDescription.h"
#include "ObjectModel/SerializedVersionInfo.h"

String MetaRegistryListing() {
    String out;
    for (MetaClassDescription* d = MetaClassDescription::GetFirstMetaClassDescription(); d;
         d = d->mpNextMetaClassDescription) {
        const SerializedVersionInfo* version = SerializedVersionInfo::RetrieveCompiledVersionInfo(d);
        out += String::Format("class\t%s\t0x%08x\n", d->GetToolDescriptionName().c_str(), version->mVersionCrc);
        for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
            out += String::Format("\t%s\t%s\t0x%x\n", m->mName.c_str(),
                                  m->GetMemberClassDescription()->GetToolDescriptionName().c_str(), m->mFlags);
    }
    return out;
}
