// Rule sets: execution in name order, ownership of the rules, and the ".rules"
// file (the names in one block, then each rule in name order).
#include "GameRules/Rules.h"

#include "Containers/Set.h"
#include "Foundation/ConsoleBase.h"
#include "GameRules/GameLogic.h"
#include "Containers/MetaInitialize.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

Rules::Rules() {
    SetLogicProps(GameLogic::GetProperties());
    Activate(false);
}

// A copy owns rules of its own.
Rules::Rules(const Rules& other) : mFlags(other.mFlags), mhLogicProps(other.mhLogicProps) { CopyRules(other); }

Rules& Rules::operator=(const Rules& other) {
    if (this == &other) return *this;
    DeleteRules();
    mFlags = other.mFlags;
    mhLogicProps = other.mhLogicProps;
    CopyRules(other);
    return *this;
}

Rules::~Rules() { DeleteRules(); }

void Rules::DeleteRules() { mRuleMap.clear_and_delete_second(); }

void Rules::CopyRules(const Rules& other) {
    for (const auto& [name, rule] : other.mRuleMap)
        if (rule) {
            Rule* copy = new Rule(*rule);
            copy->mhRuntimeProps = rule->mhRuntimeProps;   // the same rule: the same active state
            mRuleMap[name] = copy;
        }
}

void Rules::Execute() {
    for (auto& [name, rule] : mRuleMap) {
        if (!rule) continue;
        if (rule->TestConditions()) rule->PerformActions();
        else rule->PerformElse();
    }
}

void Rules::Activate(bool active) {
    if (active) mFlags.Clear(eInactive);
    else mFlags.Set(eInactive);
}

void Rules::SetLogicProps(const Handle<PropertySet>& logicProps) {
    mhLogicProps = logicProps;
    for (auto& [name, rule] : mRuleMap)
        if (rule) rule->SetLogicProps(logicProps);
}

void Rules::AddRule(const String& name, Rule* rule) {
    Rule*& slot = mRuleMap[name];
    if (slot != rule) delete slot;
    slot = rule;
}

Rule* Rules::GetRule(const String& name) const {
    Rule* const* rule = mRuleMap.ValueAtKey(name);
    return rule ? *rule : nullptr;
}

bool Rules::Serialize(MetaStream* stream) {
    MetaClassDescription* desc = MetaClassDescription_Typed<Rules>::GetMetaClassDescription();
    bool ok = Meta::MetaOperation_Serialize(this, desc, nullptr, stream) == eMetaOp_Succeed;
    stream->BeginBlock();
    // Reading takes the file's names only: the set's reader adds to what it holds.
    Set<String> names;
    if (!stream->IsRead())
        for (const auto& [name, rule] : mRuleMap)
            if (rule) names.insert(name);
    ok = PerformMetaSerialize(stream, &names) && ok;
    if (stream->IsRead()) {
        DeleteRules();
        if ((int)names.size() > kMaxRules) {
            ConsoleMessage(0) << "Rules::Serialize: \"" << stream->GetName() << "\" names " << names.size()
                              << " rules; at most " << kMaxRules << " are read\n";
            stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
            ok = false;
        }
    }
    for (const String& name : names) {
        if (!ok || (stream->GetErrorBits() & MetaStream::eMetaStreamError_Corrupt)) break;
        if (stream->IsWrite()) {
            ok = PerformMetaSerialize(stream, GetRule(name)) && ok;
            continue;
        }
        Rule* rule = new Rule();
        mRuleMap[name] = rule;
        ok = PerformMetaSerialize(stream, rule) && ok;
    }
    ok = stream->EndBlock(desc) && ok;
    Activate(false);
    if (stream->IsRead() && !ok) {
        ConsoleMessage(0) << "Rules::Serialize: \"" << stream->GetName() << "\" does not read\n";
        DeleteRules();
    }
    return ok && !(stream->GetErrorBits() & MetaStream::eMetaStreamError_Corrupt);
}

MetaOpResult Rules::MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                            void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<Rules*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Rules::MetaOperation_SetObjectName(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*) {
    return eMetaOp_Succeed;
}

void Rules::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "rules";
    META_MEMBER(pDesc, Rules, mFlags);
    META_MEMBER(pDesc, Rules, mhLogicProps);
    META_MEMBER_FLAGS(pDesc, Rules, mRuleMap, MetaMemberFlag_NotSerialized);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &MetaOperation_SetObjectName);
}

static void RegisterRuleTypes() {
    MetaClassDescription_Typed<Rules>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<Rules>>::GetMetaClassDescription();
    MetaClassDescription_Typed<Rule>::GetMetaClassDescription();
    MetaClassDescription_Typed<LogicGroup>::GetMetaClassDescription();
    MetaClassDescription_Typed<LogicGroup::LogicItem>::GetMetaClassDescription();
}

void Rules_RegisterTypes() {
    RegisterRuleTypes();
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration(&RegisterRuleTypes);
}
