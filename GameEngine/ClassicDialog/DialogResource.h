// A classic dialog resource (".dlg"): it owns every dialog, branch, item,
// exchange, line and text, keeps them by resource id with three ordered
// top-level lists, reads and writes itself as one meta stream, drops what
// nothing references and finds elements by name, index and id.
#pragma once

#include "Containers/Map.h"
#include "Containers/Ptr.h"

#include "ClassicDialog/DialogDialog.h"
#include "ClassicDialog/DialogItem.h"
#include "ClassicDialog/DialogLine.h"

class DialogResource {
public:
    static const char* const msHiddenBeginID, *const msHiddenEndID;
    static const char* const msActingCommandBegin, *const msActingCommandEnd;
    static const char* const msDirectorCommentBegin, *const msDirectorCommentEnd;
    static const char* const msAssetIDKey, *const msItemPBModeDefKey, *const msPostfixSoloKey,
        *const msPostfixTextKey, *const msCutPasteBetweenEditorsWarningKey, *const msBranchBGChorePersistDefKey,
        *const msSuppressPostLocalizationEditsWarningKey;

    DialogResource() = default;
    DialogResource(const DialogResource&) = delete;
    DialogResource& operator=(const DialogResource&) = delete;
    ~DialogResource() { CleanUp(); }

    // Builds the element types' default property sets (start-up, classic dialogs on).
    static void Initialize();
    bool SanityCheck() const { return true; }

    template <class T> Map<int, Ptr<T>>& GetResMap();
    template <class T> const Map<int, Ptr<T>>& GetResMap() const { return const_cast<DialogResource*>(this)->GetResMap<T>(); }
    template <class T> T* GetRes(int id) const {
        const auto& m = GetResMap<T>();
        auto it = m.find(id);
        return it == m.end() ? nullptr : it->second;
    }
    template <class T> int ToID(const T* elem) const {
        for (const auto& [id, e] : GetResMap<T>())
            if (e == elem) return id;
        return 0;
    }
    template <class T> T* GetResByUniqueID(uint32_t uid) const {
        for (const auto& [id, e] : GetResMap<T>())
            if (e->mUID == uid) return e;
        return nullptr;
    }
    DialogBase* GetDialogBaseByUniqueID(uint32_t uid) const;

    DialogDialog* GetDialog(const String& name) const;
    DialogDialog* GetDialogAt(int index) const { return GetRes<DialogDialog>(mDialogs[index]); }
    DialogItem* GetSoloItem(const String& name, bool visibleOnly) const;
    DialogItem* GetSoloItemAt(int index) const { return GetRes<DialogItem>(mSoloItems[index]); }
    DialogText* GetText(const String& name) const;
    DialogText* GetTextAt(int index) const { return GetRes<DialogText>(mTexts[index]); }

    bool ShiftDialog(const DialogDialog* d, DialogBase::ShiftDir dir) { return ShiftIn(mDialogs, ToID(d), dir); }
    bool ShiftSoloItem(const DialogItem* i, DialogBase::ShiftDir dir) { return ShiftIn(mSoloItems, ToID(i), dir); }
    bool ShiftText(const DialogText* t, DialogBase::ShiftDir dir) { return ShiftIn(mTexts, ToID(t), dir); }
    bool ShiftByUniqueId(uint32_t uid, DialogBase::ShiftDir dir);

    template <class T> void RemoveBasic(int id);
    void RemoveResDialog(int id);
    void RemoveResBranch(int id) { RemoveBasic<DialogBranch>(id); }
    void RemoveResItem(int id);
    void RemoveResExchange(int id) { RemoveBasic<DialogExchange>(id); }
    void RemoveResLine(int id) { RemoveBasic<DialogLine>(id); }
    void RemoveResText(int id);
    template <class T> void CleanUp();
    void CleanUp();
    void RemoveUnusedElems();
    void CalculateActorStyles();

    // Adds an element under a new resource id and unique id (tools and tests).
    template <class T> T* AddElem();

    bool Serialize(MetaStream* stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Map<int, Ptr<DialogDialog>>   mResDialogs;
    Map<int, Ptr<DialogBranch>>   mResBranches;
    Map<int, Ptr<DialogItem>>     mResItems;
    Map<int, Ptr<DialogExchange>> mResExchanges;
    Map<int, Ptr<DialogLine>>     mResLines;
    Map<int, Ptr<DialogText>>     mResTexts;
    int miNextDialogID = 1, miNextBranchID = 1, miNextItemID = 1, miNextExchangeID = 1, miNextLineID = 1,
        miNextTextID = 1, miNextChoreID = 1;
    String      mObjectName;
    unsigned long mTaskID = 0;
    int         mProjectID = -1;
    String      mResourcePath;
    DArray<int> mDialogs, mSoloItems, mTexts;

private:
    static bool ShiftIn(DArray<int>& list, int id, DialogBase::ShiftDir dir);
    template <class T> bool ReadElems(MetaStream* stream, int count);
    template <class T> void WriteElems(MetaStream* stream);
    uint32_t NextUID();
    uint32_t mUIDCounter = 0;
};

inline void PtrModifyRefCount(DialogResource*, int) {}

template <> inline Map<int, Ptr<DialogDialog>>& DialogResource::GetResMap<DialogDialog>() { return mResDialogs; }
template <> inline Map<int, Ptr<DialogBranch>>& DialogResource::GetResMap<DialogBranch>() { return mResBranches; }
template <> inline Map<int, Ptr<DialogItem>>& DialogResource::GetResMap<DialogItem>() { return mResItems; }
template <> inline Map<int, Ptr<DialogExchange>>& DialogResource::GetResMap<DialogExchange>() { return mResExchanges; }
template <> inline Map<int, Ptr<DialogLine>>& DialogResource::GetResMap<DialogLine>() { return mResLines; }
template <> inline Map<int, Ptr<DialogText>>& DialogResource::GetResMap<DialogText>() { return mResTexts; }

template <class T>
void DialogResource::RemoveBasic(int id) {
    auto& m = GetResMap<T>();
    auto it = m.find(id);
    if (it == m.end()) return;
    T* elem = it->second;
    m.erase(it);
    elem->RemoveAll();
    delete elem;
}

template <class T>
void DialogResource::CleanUp() {
    auto& m = GetResMap<T>();
    for (auto& [id, e] : m) delete e;
    m.clear();
}

template <class T>
T* DialogResource::AddElem() {
    auto& m = GetResMap<T>();
    int id = m.empty() ? 1 : m.rbegin()->first + 1;
    T* e = new T();
    e->mpResource = this;
    e->mUID = NextUID();
    m[id] = e;
    return e;
}

// Registers the classic dialog types (once per registry generation).
void ClassicDialog_RegisterTypes();
