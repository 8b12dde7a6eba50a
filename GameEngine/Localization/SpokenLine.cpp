#include "Localization/SpokenLine.h"

#include "Animation/Chore.h"
#include "Animation/ChoreAgentInst.h"
#include "Localization/LocalizationServices.h"
#include "Localization/Subtitle.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {
template <class LineHandle>
uint32_t BeginLine(ChoreAgentInst* inst, PlaybackController* c, int priority, int dialogInstanceID,
                   const LineHandle& line) {
    c->SetPriority(priority);
    c->mFlags |= PlaybackController::eVoice;
    if (dialogInstanceID != -1) {
        auto* data = new DialogInstanceID();
        data->mID = dialogInstanceID;
        c->AddObjData(data, Symbol(DialogInstanceID::msObjectDataName));
    }
    ChoreResource* r = inst->GetResource();
    const uint32_t choreFlags = r ? r->mFlags.mFlags : 0;
    Subtitle* subtitle = new Subtitle();
    if (choreFlags & 0x100) subtitle->mFlags |= Subtitle::eBeginSequence;
    if (choreFlags & 0x200) subtitle->mFlags |= Subtitle::eEndSequence;
    if (r && r->mpChore) subtitle->mSequenceDescription = r->mpChore->mName;
    subtitle->Display(Ptr<PlaybackController>(c), line);
    c->AddObjData(subtitle, Symbol::EmptySymbol);
    return choreFlags;
}
}  // namespace

uint32_t SpokenLine::Begin(ChoreAgentInst* inst, PlaybackController* c, int priority, int dialogInstanceID,
                           const Handle<LanguageResource>& line) {
    return BeginLine(inst, c, priority, dialogInstanceID, line);
}

uint32_t SpokenLine::Begin(ChoreAgentInst* inst, PlaybackController* c, int priority, int dialogInstanceID,
                           const Handle<LanguageRes>& line) {
    return BeginLine(inst, c, priority, dialogInstanceID, line);
}

void SpokenLine::AddToInst(void* obj, MetaClassDescription* desc, ChoreAgentInst* inst) {
    if (!obj || !desc) return;
    const MetaClassDescription* d = desc;
    desc->CastToConcreteObject(&obj, &d);
    PerformMetaOperation(obj, d, nullptr, eMetaOpAddToChoreInst, &Meta::MetaOperation_AddToChoreInst, inst);
}
