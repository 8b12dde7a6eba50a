// Dialogs and branches of a classic dialog resource: a dialog is a named
// list of branches and starts at "start"; a branch holds its choices, enter
// and exit items, enter and exit scripts and whether its background chore
// lasts across jumps. Children are named by resource id.
#pragma once

#include "ClassicDialog/DialogBase.h"

class DialogBranch;
class DialogItem;

class DialogDialog : public DialogBase {
public:
    static const char* const DefaultPropsName;   // "Default_Dialog_Dialog.prop"

    DialogDialog() { Initialize(); }
    void Initialize() {}

    Handle<PropertySet> GetDefaultProperties() override { return GetDefaultProps(); }
    void RemoveAll() override;
    void GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) override;
    String GetEditorName(bool) override { return mName; }
    void GenerateExchangeChores(bool calculateStyles) override;
    void CalculateActorStyles(const ActorStyleMap& inherited) override;
    bool EnsureHasUniqueIDs() override;
    bool ShiftSubElem(int id, ShiftDir dir) override;
    int ToResourceID() override;
    void SetupChildren() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<DialogDialog*>(this); }

    bool HasElemWithID(int id) const { return mBranches.Exists(id); }
    void RemoveBranch(int index);
    bool RemoveLastBranch();
    DialogBranch* GetBranchAt(int index) const;
    int GetBranchIndex(const DialogBranch* branch) const;
    DialogBranch* GetBranch(const String& name) const;
    DialogBranch* GetStartBranch() const { return GetBranch("start"); }
    bool ShiftBranch(const DialogBranch* branch, ShiftDir dir);

    static void CreateDefaultProps();
    static Handle<PropertySet> GetDefaultProps();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DArray<int> mBranches;
    String      mName;
};

class DialogBranch : public DialogBase {
public:
    static const char* const DefaultPropsName;   // "Default_Dialog_Branch.prop"
    static const char* const msEnterItemText;     // "Enter"
    static const char* const msExitItemText;      // "Exit"

    DialogBranch() { Initialize(); }
    void Initialize() {}

    Handle<PropertySet> GetDefaultProperties() override { return GetDefaultProps(); }
    void RemoveAll() override;
    void GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) override;
    String GetEditorName(bool) override { return mName; }
    void GenerateExchangeChores(bool calculateStyles) override;
    void CalculateActorStyles(const ActorStyleMap& inherited) override;
    bool EnsureHasUniqueIDs() override;
    bool ShiftSubElem(int id, ShiftDir dir) override;
    int ToResourceID() override;
    void SetupChildren() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<DialogBranch*>(this); }

    bool HasElemWithID(int id) const { return mItems.Exists(id) || mEnterItems.Exists(id) || mExitItems.Exists(id); }
    void RemoveGeneralItem(DArray<int>& list, int index);
    bool RemoveLastGeneralItem(DArray<int>& list);
    bool RemoveLastItem() { return RemoveLastGeneralItem(mItems); }
    bool RemoveLastEnterItem() { return RemoveLastGeneralItem(mEnterItems); }
    bool RemoveLastExitItem() { return RemoveLastGeneralItem(mExitItems); }
    DialogItem* GetGeneralItemAt(const DArray<int>& list, int index) const;
    DialogItem* GetItemAt(int i) const { return GetGeneralItemAt(mItems, i); }
    DialogItem* GetEnterItemAt(int i) const { return GetGeneralItemAt(mEnterItems, i); }
    DialogItem* GetExitItemAt(int i) const { return GetGeneralItemAt(mExitItems, i); }
    int GetGeneralItemIndex(const DArray<int>& list, const DialogItem* item) const;
    bool ShiftItem(const DialogItem* item, ShiftDir dir);

    static void CreateDefaultProps();
    static Handle<PropertySet> GetDefaultProps();
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String      mName;
    DArray<int> mItems, mEnterItems, mExitItems;
    int         mEnterItemID = 0, mExitItemID = 0;
    String      mEnterScript, mExitScript;
    bool        mPersistBGChore = false;
};

inline void PtrModifyRefCount(DialogDialog*, int) {}
inline void PtrModifyRefCount(DialogBranch*, int) {}
