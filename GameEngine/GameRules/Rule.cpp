// Rules: testing, performing, self-deactivation through the runtime set, and
// the rule's own serialization (repairs, runtime set on reading).
#include "GameRules/Rule.h"

#include "Foundation/ConsoleBase.h"
#include "GameRules/GameLogic.h"
#include "GameRules/SaveLoadManager.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"

const Symbol& Rule::kInactiveKey() {
    static const Symbol sKey("Inactive");
    return sKey;
}

Rule::Rule() { SetLogicProps(GameLogic::GetProperties()); }

// The else-actions travel with the rest: a copy that dropped them would lose them.
Rule::Rule(const Rule& other)
    : mhLogicProps(other.mhLogicProps), mName(other.mName), mAgentCategory(other.mAgentCategory),
      mFlags(other.mFlags), mConditions(other.mConditions), mActions(other.mActions), mElse(other.mElse) {}

Rule& Rule::operator=(const Rule& other) {
    if (this == &other) return *this;
    mhLogicProps = other.mhLogicProps;
    mFlags = other.mFlags;
    mName = other.mName;
    mAgentCategory = other.mAgentCategory;
    mConditions = other.mConditions;
    mActions = other.mActions;
    mElse = other.mElse;
    return *this;
}

bool Rule::IsActive() const {
    if (mhRuntimeProps.IsEmpty() || !mhRuntimeProps.HasObject()) return true;
    bool inactive = false;
    mhRuntimeProps.GetObject()->GetKeyValue(kInactiveKey(), inactive, PropertySet::eSearchParents);
    return !inactive;
}

void Rule::SetInactive() {
    if (PropertySet* runtime = mhRuntimeProps.IsEmpty() ? nullptr : mhRuntimeProps.GetObject())
        runtime->SetKeyValue(kInactiveKey(), true, true);
}

bool Rule::TestConditions() { return IsActive() && mConditions.TestConditions(mhLogicProps); }

void Rule::Performed() {
    ConsoleMessage(1) << "Executed Rule: \"" << mName << "\"\n";
    if (mFlags.Test(eDeactivateAfterChange)) {
        SetInactive();
        ConsoleMessage(1) << "Setting Rule to Inactive: \"" << mName << "\"\n";
    }
}

void Rule::PerformActions() {
    if (IsActive() && mActions.PerformActions(mhLogicProps)) Performed();
}

void Rule::PerformElse() {
    if (IsActive() && mElse.PerformActions(mhLogicProps)) Performed();
}

bool Rule::IsEmpty() const { return mConditions.IsEmpty() && mActions.IsEmpty() && mElse.IsEmpty(); }

void Rule::Clear() {
    mConditions.Clear();
    mActions.Clear();
    mElse.Clear();
}

void Rule::SetLogicProps(const Handle<PropertySet>& logicProps) {
    mhLogicProps = logicProps;
    mConditions.SetLogicProps(logicProps);
    mActions.SetLogicProps(logicProps);
}

String Rule::RuntimePropName(const String& fileName, const String& ruleName) {
    String base = fileName.FileName();
    base.RemoveExtention();
    String name = ruleName;
    name.RemoveAllOccurrences(".\\/");
    return base + ":  " + name;
}

bool Rule::Serialize(MetaStream* stream) {
    mConditions.ClearParents();
    mActions.ClearParents();
    MetaClassDescription* desc = MetaClassDescription_Typed<Rule>::GetMetaClassDescription();
    const bool ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed &&
                    !(stream->GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
    bool repaired = false;
    mConditions.Validate(repaired);
    if (repaired) {
        stream->SetWriteback();
        ConsoleMessage(0) << "Fixing conditions for rule named " << mName << "\n";
    }
    repaired = false;
    mActions.Validate(repaired);
    if (repaired) {
        stream->SetWriteback();
        ConsoleMessage(0) << "Fixing actions for rule named " << mName << "\n";
    }
    if (ok && stream->IsRead()) {
        mhRuntimeProps = SaveLoadManager::GetRuntimeProperties(RuntimePropName(stream->GetName(), mName));
        if (PropertySet* runtime = mhRuntimeProps.IsEmpty() ? nullptr : mhRuntimeProps.GetObject())
            if (!runtime->ExistKey(kInactiveKey(), true)) runtime->SetKeyValue(kInactiveKey(), false, true);
    }
    SetLogicProps(GameLogic::GetProperties());
    return ok;
}

MetaOpResult Rule::MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                           void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<Rule*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

static MetaOpResult RuleScriptLock(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    ++static_cast<Rule*>(pObj)->mScriptLockCount;
    return eMetaOp_Succeed;
}

static MetaOpResult RuleScriptUnlock(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    --static_cast<Rule*>(pObj)->mScriptLockCount;
    return eMetaOp_Succeed;
}

void Rule::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mFlags |= MetaFlag_ValueType | MetaFlag_ScriptTransient;
    META_MEMBER(pDesc, Rule, mName);
    META_MEMBER(pDesc, Rule, mFlags);
    META_MEMBER(pDesc, Rule, mConditions);
    META_MEMBER(pDesc, Rule, mActions);
    META_MEMBER(pDesc, Rule, mElse);
    META_MEMBER(pDesc, Rule, mAgentCategory);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptLock, &RuleScriptLock);
    pDesc->InstallSpecializedMetaOperation(eMetaOpScriptUnlock, &RuleScriptUnlock);
}
