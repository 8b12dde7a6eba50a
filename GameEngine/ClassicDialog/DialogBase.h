// The base of the six element types of a classic dialog resource: its ids,
// visibility rule, background chore, style-guide references and the virtual
// walk over the element tree. Elements belong to their resource, which makes
// and deletes them; pointers to them count nothing.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "Animation/Chore.h"
#include "ClassicDialog/DialogExternal.h"
#include "Containers/DArray.h"
#include "Foundation/String.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"

class DialogResource;
class MetaStream;
class PropertySet;

// Whether the handle gets its object, loading it when it must: what the run
// time asks of a chore or texture before it uses one.
inline bool DialogHandleResolves(const HandleBase& h) { return !h.IsEmpty() && h.GetHandleObjectPointer(); }

// Actor (lower-case style-guide name) to a style-guide reference owned by an element.
using ActorStyleMap = std::map<String, const void*>;

class DialogBase {
public:
    enum ShiftDir { eShiftDown = 0, eShiftUp = 1 };
    enum : uint32_t { eHasRule = 0x1 };

    explicit DialogBase(DialogResource* resource = nullptr) : mpResource(resource) {}
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;
    virtual ~DialogBase();

    virtual Handle<PropertySet> GetDefaultProperties() = 0;
    virtual void RemoveAll() {}
    virtual void GetLangIDs(DArray<int>&, bool /*linesOnly*/, bool /*recurse*/) {}
    virtual void GetLangIDCounts(std::unordered_map<int, int>&, bool, bool) {}
    virtual String GetEditorName(bool /*refresh*/) { return String(); }
    virtual void GenerateExchangeChores(bool calculateStyles);
    virtual void CalculateActorStyles(const ActorStyleMap&) {}
    virtual bool IsInstanceVisible() { return false; }
    virtual bool EnsureHasUniqueIDs() { return mUID != 0; }
    virtual bool ShiftSelf(ShiftDir dir);
    virtual bool ShiftSubElem(int, ShiftDir) { return true; }
    virtual int ToResourceID() = 0;
    virtual void SetupChildren() const {}
    virtual MetaClassDescription* GetMetaClassDescription() const = 0;
    virtual void* GetMetaClassObjPointer() const = 0;
    virtual void SwapIDs(int, int) {}

    DialogBase* GetParent() const;
    Handle<Chore> GetBackgroundChore(bool inherit);
    // The object cache's record for the resource's object name; empty when it is not cached so.
    Handle<DialogResource> GetResHandle() const;
    bool TestDependentVisBranch() const;
    // The rule, made on first use.
    void* GetRule();
    void* GetRuleIfAny() const { return const_cast<void*>(mRule.Get()); }
    void ClearRule();
    void CopyOtherElem(const DialogBase& other);
    void SetRuleName();
    void UpdateActorStyleOverrides(const ActorStyleMap& inherited, ActorStyleMap& result);
    // The style-guide references (objects of the acting layer's "StyleGuideRef").
    std::vector<DialogExternal>* GetStyleGuideRefs() { return mpStyleGuideRefs; }
    void SetStyleGuideRefs(std::vector<DialogExternal>* refs);

    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    int                          mDialogElemType = 0;
    DialogExternal               mRule{"Rule"};
    String                       mDependentVisBranch;
    std::vector<DialogExternal>* mpStyleGuideRefs = nullptr;
    bool                         mbHasStyleGuides = false;
    unsigned long                mUID = 0;
    uint32_t                     mParentUID = 0;
    DialogResource*              mpResource = nullptr;
    String                       mDescriptiveName;
    Flags                        mFlags;
    unsigned long                mTaskID = 0;
    Handle<Chore>                mhBackgroundChore;
};

// Element pointers count nothing: the resource owns its elements.
inline void PtrModifyRefCount(DialogBase*, int) {}
