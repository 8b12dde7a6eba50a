// A rule held by a dialog object. Rules belong to the game rules layer above
// the dialog graph, so the holder makes, copies, compares and streams one
// through the registered "Rule" type; the rules' own operations arrive as
// services. Streams see a member of type Rule: the holder's description
// carries the rule's name and symbol, while the registry keeps it under its
// own name, so finding "Rule" finds the rule type itself. Without the rule
// type registered the holder stays empty and streams nothing.
#pragma once

#include "ObjectModel/MetaClassDescription_Typed.h"

class MetaStream;

class DlgRuleHolder {
public:
    DlgRuleHolder() = default;
    DlgRuleHolder(const DlgRuleHolder& other);
    DlgRuleHolder& operator=(const DlgRuleHolder& other);
    ~DlgRuleHolder() { Clear(); }

    // The registered rule type, or null.
    static const MetaClassDescription* GetRuleType();
    // The rule; with create, made on first use when the type is registered.
    void* Get(bool create);
    const void* Get() const { return mpObj; }
    bool HasObject() const { return mpObj != nullptr; }
    void Clear();
    // Nothing to test or do: the rules' own test when connected, else
    // equality with a new rule (true without a rule).
    bool IsEmpty() const;

    // Reading fills the rule already held (made when missing), so a rule
    // prepared before the read keeps what the stream does not carry.
    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

private:
    void CopyFrom(const DlgRuleHolder& other);

    void* mpObj = nullptr;
    const MetaClassDescription* mpDesc = nullptr;   // the type mpObj was made with
};
