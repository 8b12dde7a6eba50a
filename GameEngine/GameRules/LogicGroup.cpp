// Logic groups and items: testing keys against their targets with the
// comparison codes, performing the action codes, and the tree's repairs.
#include "GameRules/LogicGroup.h"

#include <set>

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/PerformMetaOperation.h"
#include "Scene/Agent.h"

const String LogicGroup::msGameLogicName = "Game Logic";

// ---- LogicItem

LogicGroup::LogicItem::LogicItem() { mPropertyFlags |= eLogicItem; }

LogicGroup::LogicItem::LogicItem(const String& name) : mName(name) { mPropertyFlags |= eLogicItem; }

LogicGroup::LogicItem::LogicItem(const LogicItem& other) : PropertySet() {
    ImportKeysValuesAndParents(other, false, true, Handle<PropertySet>());
    CopyLists(other);
}

LogicGroup::LogicItem& LogicGroup::LogicItem::operator=(const LogicItem& other) {
    if (this == &other) return *this;
    ImportKeysValuesAndParents(other, false, true, Handle<PropertySet>());
    CopyLists(other);
    return *this;
}

void LogicGroup::LogicItem::CopyLists(const LogicItem& other) {
    mName = other.mName;
    mKeyNegateList = other.mKeyNegateList;
    mKeyComparisonList = other.mKeyComparisonList;
    mKeyActionList = other.mKeyActionList;
}

PropertySet* LogicGroup::LogicItem::Target(const Handle<PropertySet>& logicProps) const {
    if (mName == msGameLogicName) return logicProps.IsEmpty() ? nullptr : logicProps.GetObject();
    Agent* agent = Agent::FindAgent(Symbol(mName));
    return agent ? agent->GetPropertySet() : nullptr;
}

template <class V>
static V CodeOf(const Map<Symbol, V>& list, const Symbol& key) {
    const V* v = list.ValueAtKey(key);
    return v ? *v : V();
}

// Target against item by a comparison code 1 to 4 (already swapped for negation).
static bool Compare(const MetaClassDescription* type, const void* target, const void* item, int code) {
    Meta::ComparisonInfo info;
    info.mpOther = item;
    if (PerformMetaOperation(const_cast<void*>(target), type, nullptr, eMetaOpComparison,
                             Meta::MetaOperation_Comparison, &info) != eMetaOp_Succeed)
        return false;
    switch (code) {
    case LogicGroup::eLess: return info.mbLess;
    case LogicGroup::eGreater: return info.mbGreater;
    case LogicGroup::eLessOrEqual: return info.mbLess || info.mbEqual;
    case LogicGroup::eGreaterOrEqual: return info.mbGreater || info.mbEqual;
    default: return false;
    }
}

bool LogicGroup::LogicItem::Test(const Handle<PropertySet>& logicProps, int op) const {
    std::set<Symbol> keys;
    GetKeys(keys, false);
    PropertySet* target = Target(logicProps);
    bool outcome = false;
    for (const Symbol& key : keys) {
        if (!target) continue;
        MetaClassDescription* type = target->GetKeyMetaClassDescription(key);
        const void* targetValue = target->GetBlindKeyValue(key, true);
        if (!type || !targetValue) return false;
        const void* itemValue = GetBlindKeyValue(key, true);
        // Values of another type cannot be read as the target's: they never match.
        const bool sameType = itemValue && GetKeyMetaClassDescription(key) == type;
        const bool negated = CodeOf(mKeyNegateList, key);
        int code = CodeOf(mKeyComparisonList, key);
        if (code != eEqual) {
            if (negated) {
                static const int kSwapped[5] = {0, eGreaterOrEqual, eLessOrEqual, eGreater, eLess};
                if (code >= 1 && code <= 4) code = kSwapped[code];
            }
            outcome = sameType && Compare(type, targetValue, itemValue, code);
        } else {
            outcome = sameType && PerformMeta_Equivalence(type, itemValue, targetValue);
            if (negated) outcome = !outcome;
        }
        if ((op == eOperatorAll && !outcome) || (op == eOperatorAny && outcome)) return outcome;
    }
    return outcome;
}

bool LogicGroup::LogicItem::Perform(const Handle<PropertySet>& logicProps) const {
    std::set<Symbol> keys;
    GetKeys(keys, false);
    PropertySet* target = Target(logicProps);
    if (!target) return false;
    bool changed = false;
    for (const Symbol& key : keys) {
        MetaClassDescription* type = GetKeyMetaClassDescription(key);
        const void* itemValue = GetBlindKeyValue(key, true);
        const void* targetValue = target->GetBlindKeyValue(key, true);
        if (!type || !itemValue || !targetValue) continue;
        const bool sameType = target->GetKeyMetaClassDescription(key) == type;
        const int action = CodeOf(mKeyActionList, key);
        const void* newValue = itemValue;
        void* computed = nullptr;
        if (action == eAdd || action == eSubtract) {
            // Arithmetic needs both values of the item's type; a type without it changes nothing.
            if (!sameType || !type->CanConstruct()) continue;
            computed = type->New();
            Meta::ArithmeticInfo info;
            info.mOperation = action == eAdd ? Meta::ArithmeticInfo::eAdd : Meta::ArithmeticInfo::eSubtract;
            info.mpOther = itemValue;
            info.mpResult = computed;
            if (!computed || PerformMetaOperation(const_cast<void*>(targetValue), type, nullptr, eMetaOpArithmetic,
                                                  Meta::MetaOperation_Arithmetic, &info) != eMetaOp_Succeed) {
                if (computed) type->Delete(computed);
                continue;
            }
            newValue = computed;
        } else if (action != eSet) {
            continue;
        }
        if (!sameType || !PerformMeta_Equivalence(type, newValue, targetValue)) {
            target->SetKeyValue(key, newValue, type);
            changed = true;
        }
        if (computed) type->Delete(computed);
    }
    return changed;
}

void LogicGroup::LogicItem::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_BASECLASS(pDesc, LogicItem, PropertySet);
    META_MEMBER(pDesc, LogicItem, mName);
    META_MEMBER(pDesc, LogicItem, mKeyNegateList);
    META_MEMBER(pDesc, LogicItem, mKeyComparisonList);
    META_MEMBER(pDesc, LogicItem, mKeyActionList);
}

// ---- LogicGroup

bool LogicGroup::Test(const Handle<PropertySet>& logicProps) const {
    bool result = false;
    if (!mItems.empty()) {
        for (const auto& [name, item] : mItems) {
            result = item.Test(logicProps, mOperator);
            if ((mOperator == eOperatorAll && !result) || (mOperator == eOperatorAny && result)) return result;
        }
        return result;
    }
    for (const LogicGroup& group : mLogicGroups) {
        result = group.Test(logicProps);
        if ((mGroupOperator == eOperatorAll && !result) || (mGroupOperator == eOperatorAny && result)) return result;
    }
    return result;
}

bool LogicGroup::TestConditions(const Handle<PropertySet>& logicProps) const {
    if (logicProps.IsEmpty() || !logicProps.HasObject()) return false;
    if (IsEmpty()) return true;
    return Test(logicProps);
}

bool LogicGroup::PerformActions(const Handle<PropertySet>& logicProps) const {
    bool changed = false;
    if (!mItems.empty()) {
        for (const auto& [name, item] : mItems) changed = item.Perform(logicProps) || changed;
        return changed;
    }
    for (const LogicGroup& group : mLogicGroups) changed = group.PerformActions(logicProps) || changed;
    return changed;
}

bool LogicGroup::IsEmpty() const {
    if (!mItems.empty()) return false;
    for (const LogicGroup& group : mLogicGroups)
        if (!group.IsEmpty()) return false;
    return true;
}

void LogicGroup::Validate(bool& repaired) {
    for (LogicGroup& group : mLogicGroups) group.Validate(repaired);
    if (!mItems.empty() && !mLogicGroups.IsEmpty()) {
        mLogicGroups.Clear();
        repaired = true;
    }
}

void LogicGroup::Clear() {
    mItems.clear();
    mLogicGroups.Clear();
    mOperator = mGroupOperator = mType = 1;
}

LogicGroup::LogicItem* LogicGroup::GetItem(const String& name) {
    return mItems.ValueAtKey(name.empty() ? msGameLogicName : name);
}

void LogicGroup::SetLogicProps(const Handle<PropertySet>& logicProps) {
    if (LogicItem* item = mItems.ValueAtKey(msGameLogicName)) {
        item->ClearParents();
        if (!logicProps.IsEmpty() && logicProps.HasObject()) item->AddParent(logicProps, false);
        return;
    }
    for (LogicGroup& group : mLogicGroups) group.SetLogicProps(logicProps);
}

void LogicGroup::ClearParents() {
    if (LogicItem* item = mItems.ValueAtKey(msGameLogicName)) {
        item->ClearParents();
        return;
    }
    for (LogicGroup& group : mLogicGroups) group.ClearParents();
}

void LogicGroup::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, LogicGroup, mOperator);
    META_MEMBER(pDesc, LogicGroup, mItems);
    META_MEMBER(pDesc, LogicGroup, mLogicGroups);
    META_MEMBER(pDesc, LogicGroup, mGroupOperator);
    META_MEMBER(pDesc, LogicGroup, mType);
    META_MEMBER(pDesc, LogicGroup, mName);
}
