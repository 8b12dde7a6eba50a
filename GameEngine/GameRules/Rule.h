// A rule: conditions on property values and the actions (or else-actions) they
// lead to. Its active state lives in a runtime set, so save games keep it.
#pragma once

#include "Foundation/String.h"
#include "GameRules/LogicGroup.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"

class MetaStream;

class Rule {
public:
    // mFlags: after a change by its actions or else-actions the rule turns itself inactive.
    enum : uint32_t { eDeactivateAfterChange = 0x20 };
    static const Symbol& kInactiveKey();   // "Inactive"

    Rule();
    Rule(const Rule& other);
    Rule& operator=(const Rule& other);

    bool TestConditions();
    void PerformActions();
    void PerformElse();
    bool IsActive() const;
    void SetInactive();
    // Conditions, actions and else-actions all empty.
    bool IsEmpty() const;
    void Clear();
    void SetLogicProps(const Handle<PropertySet>& logicProps);
    const Handle<PropertySet>& GetRuntimeProps() const { return mhRuntimeProps; }

    // The runtime set's name for a rule of the named file.
    static String RuntimePropName(const String& fileName, const String& ruleName);

    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Handle<PropertySet> mhLogicProps;
    String              mName;
    String              mAgentCategory;
    Flags               mFlags{3};
    int                 mScriptLockCount = 0;
    Handle<PropertySet> mhRuntimeProps;
    LogicGroup          mConditions;
    LogicGroup          mActions{LogicGroup::eOperatorAll, LogicGroup::eTypeAction};
    LogicGroup          mElse{LogicGroup::eOperatorAll, LogicGroup::eTypeAction};

private:
    // Logs the change and, with eDeactivateAfterChange, turns the rule inactive.
    void Performed();
};
