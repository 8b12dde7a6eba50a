// A rule held by a dialog object. Rules belong to the game rules layer above
// the dialog graph, so the holder makes, copies, compares and streams one
// through the registered "Rule" type; the rules' own operations arrive as
// services. Streams see a member of type Rule: the holder's description
// carries the rule's name and symbol, while the registry keeps it under its
// own name, so finding "Rule" finds the rule type itself. Without the rule
// type registered the holder stays empty and streams nothing.
#pragma once

#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaObjectHolder.h"

class MetaStream;

class DlgRuleHolder {
public:
    // The registered rule type, or null.
    static const MetaClassDescription* GetRuleType();
    // The rule; with create, made on first use when the type is registered.
    void* Get(bool create) { return create ? mRule.GetOrMake(GetRuleType()) : mRule.Get(); }
    const void* Get() const { return mRule.Get(); }
    bool HasObject() const { return mRule.HasObject(); }
    void Clear() { mRule.Clear(); }
    // Nothing to test or do: the rules' own test when connected, else
    // equality with a new rule (true without a rule).
    bool IsEmpty() const;

    // Reading fills the rule already held (made when missing), so a rule
    // prepared before the read keeps what the stream does not carry.
    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

private:
    MetaObjectHolder mRule;
};
