// The ".rules" resource: named rules, owned by the set and executed in name order.
#pragma once

#include "Containers/Map.h"
#include "Foundation/String.h"
#include "GameRules/Rule.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"

class Rules {
public:
    enum : uint32_t { eInactive = 0x1 };

    Rules();
    Rules(const Rules& other);
    Rules& operator=(const Rules& other);
    ~Rules();

    // Every rule in name order: actions when its conditions hold, else its
    // else-actions. The inactive mark is only kept.
    void Execute();
    void Activate(bool active);
    bool IsActive() const { return !mFlags.Test(eInactive); }
    void SetLogicProps(const Handle<PropertySet>& logicProps);
    // Takes ownership of the rule, replacing one of the same name.
    void AddRule(const String& name, Rule* rule);
    Rule* GetRule(const String& name) const;

    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_SetObjectName(void*, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    // Rule sets in a file: at most this many rules.
    static constexpr int kMaxRules = 65536;

    Flags               mFlags;
    Handle<PropertySet> mhLogicProps;
    Map<String, Rule*>  mRuleMap;

private:
    void DeleteRules();
    void CopyRules(const Rules& other);
};

void Rules_RegisterTypes();
