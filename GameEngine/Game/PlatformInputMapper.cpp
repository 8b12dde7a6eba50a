// The built-in platform table and its queries.
#include "Game/PlatformInputMapper.h"

#include <cassert>

const char PlatformInputMapper::kPlatformMapperName[] = "platforminputmapper.pimap";
Ptr<PlatformInputMapper> PlatformInputMapper::smActiveMapper;

void PlatformInputMapper::EventMapping::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, EventMapping, mPlatformInputCode);
    META_MEMBER(pDesc, EventMapping, mInputCode);
}

// (platform code, input code) in insertion order: Xbox, Wii, PS3, the phone.
static const int kBuiltInTable[][2] = {
    {4352, 512}, {4352, 768}, {4353, 513}, {4353, 769}, {4354, 514}, {4355, 515}, {4356, 516},
    {4357, 517}, {4361, 518}, {4360, 519}, {4358, 520}, {4359, 521}, {4362, 522}, {4363, 523},
    {4364, 527}, {4365, 526}, {4366, 524}, {4367, 525},
    {4608, 768}, {4609, 769}, {4610, 514}, {4611, 515}, {4612, 516}, {4613, 517}, {4614, 518},
    {4615, 527}, {4616, 526}, {4617, 524}, {4618, 525}, {4619, 520}, {4620, 521},
    {4867, 512}, {4867, 768}, {4866, 513}, {4866, 769}, {4864, 514}, {4865, 515}, {4868, 516},
    {4871, 517}, {4875, 518}, {4874, 519}, {4869, 520}, {4872, 521}, {4870, 522}, {4873, 523},
    {4876, 527}, {4877, 526}, {4878, 524}, {4879, 525},
    {5120, 772},
};

void PlatformInputMapper::Initialize() {
    Ptr<PlatformInputMapper> mapper = new PlatformInputMapper();
    for (const auto& row : kBuiltInTable) mapper->AddEvent(row[0], row[1]);
    smActiveMapper = mapper;
}

void PlatformInputMapper::AddEvent(int platformCode, int inputCode) {
    mMappings.Push_Back(EventMapping{platformCode, inputCode});
}

void PlatformInputMapper::GetMappingForInput(int inputCode, DArray<int>& out) const {
    out.Clear();
    for (const EventMapping& m : mMappings)
        if (m.mInputCode == inputCode) out.Push_Back(m.mPlatformInputCode);
}

void PlatformInputMapper::ModifyRefCount(int delta) {
    mRefCount += delta;
    assert(mRefCount >= 0);
    if (mRefCount == 0) delete this;
}
