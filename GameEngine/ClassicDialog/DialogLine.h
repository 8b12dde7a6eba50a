// Lines and texts of a classic dialog resource: a spoken line of an
// exchange, and a named text fetched by text objects and scripts. Both name
// a line of the game's language database.
#pragma once

#include "ClassicDialog/DialogBase.h"
#include "Localization/LanguageResourceProxy.h"

class DialogLine : public DialogBase {
public:
    static const char* const DefaultPropsName;   // "Default_Dialog_Line.prop"

    DialogLine() { Initialize(); }
    DialogLine(const DialogLine& other);
    void Initialize() {}
    void CopyOtherLine(const DialogLine& other);

    Handle<PropertySet> GetDefaultProperties() override { return GetDefaultProps(); }
    void GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) override;
    int ToResourceID() override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<DialogLine*>(this); }
    void SwapIDs(int from, int to) override;

    static void CreateDefaultProps();
    static Handle<PropertySet> GetDefaultProps();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    LanguageResourceProxy mLangResProxy;
};

class DialogText : public DialogBase {
public:
    DialogText() {
        mDialogElemType = 5;
        Initialize();
    }
    void Initialize() {}

    LanguageResourceProxy* GetLangResProxy() { return &mLangResProxy; }
    Handle<PropertySet> GetDefaultProperties() override { return Handle<PropertySet>(); }
    void GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) override;
    String GetEditorName(bool) override { return mName; }
    int ToResourceID() override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<DialogText*>(this); }

    static void CreateDefaultProps() {}
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String                mName;
    LanguageResourceProxy mLangResProxy;
};

inline void PtrModifyRefCount(DialogLine*, int) {}
inline void PtrModifyRefCount(DialogText*, int) {}
