// Values of types the dialog graph holds but cannot name: rules live in a
// higher layer, and the language database and note collection are found the
// same way. The type is looked up in the type registry by its name when
// needed; while it is not registered the holder stays empty and streams an
// empty body, so a dialog still reads and writes whole.
#pragma once

#include "ObjectModel/MetaClassDescription_Typed.h"

class MetaStream;

class DlgExternalObject {
public:
    explicit DlgExternalObject(const char* typeName) : mpTypeName(typeName) {}
    DlgExternalObject(const DlgExternalObject& other);
    DlgExternalObject& operator=(const DlgExternalObject& other);
    ~DlgExternalObject() { Clear(); }

    // The registered description of the type, or null.
    const MetaClassDescription* GetType() const;
    // The object; with create, made on first use when the type is registered.
    void* Get(bool create);
    const void* Get() const { return mpObj; }
    bool HasObject() const { return mpObj != nullptr; }
    void Clear();
    // Whether the object equals a newly made one (true without an object).
    bool EqualsNew() const;
    const char* GetTypeName() const { return mpTypeName; }

    bool Serialize(MetaStream* stream);

protected:
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_Equivalence(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                  void*);
    static void Describe(MetaClassDescription* pDesc);

private:
    void CopyFrom(const DlgExternalObject& other);

    const char* mpTypeName;
    void* mpObj = nullptr;
    const MetaClassDescription* mpDesc = nullptr;   // the type mpObj was made with
};

// One holder type per external type, so streams tell them apart.
template <class Tag>
class DlgExternal : public DlgExternalObject {
public:
    DlgExternal() : DlgExternalObject(Tag::kTypeName) {}
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc) { Describe(pDesc); }
};

struct DlgRuleTag { static constexpr const char* kTypeName = "Rule"; };
struct DlgLanguageDBTag { static constexpr const char* kTypeName = "LanguageDB"; };
struct DlgNoteCollectionTag { static constexpr const char* kTypeName = "NoteCollection"; };

using DlgRule = DlgExternal<DlgRuleTag>;
using DlgLanguageDB = DlgExternal<DlgLanguageDBTag>;
using DlgNoteCollection = DlgExternal<DlgNoteCollectionTag>;

META_TYPE_NAME(DlgRule, "DlgExternal<Rule>")
META_TYPE_NAME(DlgLanguageDB, "DlgExternal<LanguageDB>")
META_TYPE_NAME(DlgNoteCollection, "DlgExternal<NoteCollection>")

// Whether a rule holds nothing: the rules' own test when connected, else
// equality with a new rule.
bool DlgRuleIsEmpty(const DlgRule& rule);
