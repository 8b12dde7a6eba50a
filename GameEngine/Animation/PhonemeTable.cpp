// Phoneme tables: lookups, the chore path of a phoneme, and the ".ptable" file.
#include "Animation/PhonemeTable.h"

#include <algorithm>

#include "Animation/ChoreInst.h"
#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "Scene/Agent.h"

PhonemeTable::PhonemeTable() {
    for (const char* p : {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default"})
        mAnimations[Symbol(p)] = PhonemeEntry();
}

int PhonemeTable::GetPhonemePriority(const Symbol& phoneme) const {
    auto it = mAnimations.find(phoneme);
    return it == mAnimations.end() ? 0 : std::clamp(it->second.mRelativePriority, -10, kMaxRelativePriority);
}

float PhonemeTable::GetPhonemeLength(const Symbol& phoneme) const {
    auto it = mAnimations.find(phoneme);
    return it == mAnimations.end() ? 0.0f : it->second.mAnimation.GetLength();
}

String PhonemeTable::GetPhonemeName(const Symbol& phoneme) const {
    auto it = mAnimations.find(phoneme);
    return it == mAnimations.end() ? String() : it->second.mAnimation.GetName();
}

void PhonemeTable::GetPhonemes(Set<Symbol>& phonemes) const {
    for (const auto& [p, e] : mAnimations)
        if (e.mAnimation) phonemes.insert(p);
}

Animation* PhonemeTable::GetPhonemeAnimation(const Symbol& phoneme, Agent* agent,
                                             PlaybackController* controller) const {
    auto it = mAnimations.find(phoneme);
    if (it == mAnimations.end() || !controller) return nullptr;
    const AnimOrChore& ref = it->second.mAnimation;
    if (!ref.mhAnim.IsEmpty())
        if (Animation* a = ref.mhAnim.GetObject()) {
            controller->LockResource(ref.mhAnim.GetHandleObjectInfo());
            return a;
        }
    if (ref.mhChore.IsEmpty() || !agent) return nullptr;
    Chore* chore = ref.mhChore.GetObject();
    if (!chore) return nullptr;
    ChoreInst* inst = new ChoreInst();
    controller->AddObjData(inst, Symbol::EmptySymbol);
    inst->SetChore(ref.mhChore);
    inst->SetController(controller);
    int role = chore->FindAgent(agent->GetName());
    if (role < 0) role = chore->FindAgent("default");
    if (role < 0) return nullptr;
    inst->BuildAgentInst(chore->GetAgent(role), agent);
    return inst->GetChoreAgentInst(agent);
}

bool PhonemeTable::Serialize(MetaStream* stream) {
    MetaClassDescription* desc = MetaClassDescription_Typed<PhonemeTable>::GetMetaClassDescription();
    if (!stream->IsRead()) return Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed;
    Map<Symbol, PhonemeEntry> defaults = mAnimations;
    mAnimations.clear();
    const bool ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed &&
                    !stream->GetErrorBits();
    for (auto& [p, e] : defaults) mAnimations.emplace(p, e);   // kept where the file has none
    if (!ok) ConsoleMessage(0) << "PhonemeTable::Serialize: \"" << stream->GetName() << "\" does not read\n";
    return ok;
}

MetaOpResult PhonemeTable::MetaOperation_Serialize(void* pObj, const MetaClassDescription*,
                                                   const MetaMemberDescription*, void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<PhonemeTable*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult PhonemeTable::MetaOperation_SetObjectName(void* pObj, const MetaClassDescription*,
                                                       const MetaMemberDescription*, void* pUserData) {
    if (const String* name = static_cast<const String*>(pUserData)) static_cast<PhonemeTable*>(pObj)->mName = *name;
    return eMetaOp_Succeed;
}

void PhonemeTable::PhonemeEntry::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, PhonemeEntry, mAnimation);
    META_MEMBER(pDesc, PhonemeEntry, mRelativePriority);
}

void PhonemeTable::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "ptable";
    META_MEMBER_FLAGS(pDesc, PhonemeTable, mName, MetaMemberFlag_0x20);
    META_MEMBER(pDesc, PhonemeTable, mAnimations);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &MetaOperation_SetObjectName);
}

void PhonemeTable_RegisterTypes() {
    MetaClassDescription_Typed<PhonemeTable>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<PhonemeTable>>::GetMetaClassDescription();
    MetaClassDescription_Typed<AnimOrChore>::GetMetaClassDescription();
}
