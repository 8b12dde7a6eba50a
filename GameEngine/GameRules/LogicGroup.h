// Condition and action trees: a group holds logic items (each naming a target,
// an agent or the game-logic set, with per-key values and codes) or, when it has
// none, sub-groups combined by an operator.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/Map.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"

class LogicGroup {
public:
    enum Operator : int { eOperatorAll = 1, eOperatorAny = 2 };
    enum Type : int { eTypeCondition = 1, eTypeAction = 2 };
    enum Comparison : int { eEqual = 0, eLess = 1, eGreater = 2, eLessOrEqual = 3, eGreaterOrEqual = 4 };
    enum Action : int { eSet = 0, eAdd = 1, eSubtract = 2 };

    // The target name of the item that works on the game-logic set.
    static const String msGameLogicName;   // "Game Logic"

    // One target and the key values tested against it or given to it.
    class LogicItem : public PropertySet {
    public:
        LogicItem();
        explicit LogicItem(const String& name);
        LogicItem(const LogicItem& other);
        LogicItem& operator=(const LogicItem& other);

        // Whether the item's keys hold on the target, stopping as op says.
        bool Test(const Handle<PropertySet>& logicProps, int op) const;
        // Gives the target the item's values; true when some key changed.
        bool Perform(const Handle<PropertySet>& logicProps) const;

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

        String                  mName;
        Map<Symbol, bool>       mKeyNegateList;
        Map<Symbol, int>        mKeyComparisonList;
        Map<Symbol, int>        mKeyActionList;

    private:
        PropertySet* Target(const Handle<PropertySet>& logicProps) const;
        void CopyLists(const LogicItem& other);
    };

    LogicGroup() = default;
    LogicGroup(int op, int type) : mOperator(op), mGroupOperator(op), mType(type) {}

    bool TestConditions(const Handle<PropertySet>& logicProps) const;
    bool Test(const Handle<PropertySet>& logicProps) const;
    bool PerformActions(const Handle<PropertySet>& logicProps) const;
    bool IsEmpty() const;
    // Drops the sub-groups of a group that also has items (sub-groups first);
    // repaired is set when anything was dropped.
    void Validate(bool& repaired);
    void Clear();
    // The item of that name (empty: the game-logic item), or null.
    LogicItem* GetItem(const String& name);
    // The game-logic item's only parent becomes the logic-props set.
    void SetLogicProps(const Handle<PropertySet>& logicProps);
    void ClearParents();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int                        mOperator = eOperatorAll;
    Map<String, LogicItem>     mItems;
    DCArray<LogicGroup>        mLogicGroups;
    int                        mGroupOperator = eOperatorAll;
    int                        mType = eTypeCondition;
    String                     mName = "0";
};

META_TYPE_NAME(LogicGroup::LogicItem, "LogicGroup::LogicItem")
