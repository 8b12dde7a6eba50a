// Items and exchanges of a classic dialog resource. An item is a choice, an
// enter or exit item or a solo item: its exchanges and the playback mode
// that picks the next one. An exchange is one beat of talk: its lines, the
// chore that performs them, scripts, a branch link and notes.
#pragma once

#include "ClassicDialog/DialogBase.h"
#include "Localization/LanguageResourceProxy.h"
#include "ObjectModel/EnumBase.h"
#include "Localization/Note.h"
#include "Render/Q5Texture.h"

class DialogExchange;

class DialogItem : public DialogBase {
public:
    struct EnumPlaybackMode : public EnumBase {
        enum : int {
            eSequentialLooping = 0, eSequentialRepeatFinal = 1, eSequentialDieOff = 2, eShuffleRepeatAll = 3,
            eShuffleRepeatFinal = 4, eShuffleDieOff = 5, eFirstThenShuffleRepeatRemaining = 6
        };
        int mVal = 0;
        static const char* Name(int value);          // null outside 0..6
        static bool FromString(const String& text, int& value);   // logs when it is no name
        static bool ToString(int value, String& text);            // logs outside 0..6
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    enum FallbackInputT { eFallbackByPlace = 0, eFallbackEnter = 1, eFallbackChoice = 2, eFallbackExit = 3 };

    static const char* const DefaultPropsName;   // "Default_Dialog_Item.prop"
    static const char* const VisibleKey, *const CurrentExchangeKey, *const VisitedKey, *const UsedExchangeIDsKey;

    DialogItem() { Initialize(); }
    void Initialize() {}

    Handle<PropertySet> GetDefaultProperties() override { return GetDefaultProps(); }
    void RemoveAll() override { while (RemoveLastExchange()) {} }
    void GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) override;
    String GetEditorName(bool refresh) override;
    void GenerateExchangeChores(bool) override {}
    void CalculateActorStyles(const ActorStyleMap& inherited) override;
    bool IsInstanceVisible() override;
    bool EnsureHasUniqueIDs() override;
    bool ShiftSubElem(int id, ShiftDir dir) override;
    int ToResourceID() override;
    void SetupChildren() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<DialogItem*>(this); }

    DialogExchange* GetExchangeAt(int index) const;
    int GetExchangeIndex(const DialogExchange* exchange) const;
    bool ShiftExchange(const DialogExchange* exchange, ShiftDir dir);
    void RemoveExchange(int index);
    bool RemoveLastExchange();
    void RemoveAllExchanges() { while (RemoveLastExchange()) {} }
    bool HasElemWithID(int id) const { return mExchanges.Exists(id); }

    static void CreateDefaultProps();
    static Handle<PropertySet> GetDefaultProps();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    DArray<int>           mExchanges;
    String                mName;
    LanguageResourceProxy mDispTextProxy;
    EnumPlaybackMode      mPlaybackMode;
    String                mEnterScript, mExitScript;
    int                   mExitTrigger = 0;
    String                mBranchLink;
    bool                  mbSpoken = true;
    bool                  mbFallbackModeOn = false;
    int                   mFallbackInput = 0;
    bool                  mbResetCurExchangeOnBranchReEntry = false;
    bool                  mbAllowAutoActing = true;
    bool                  mbCutscene = false;
    Handle<Q5Texture>     mhTexture;
    Symbol                mUserData;
};

class DialogExchange : public DialogBase {
public:
    enum ExchangeElemType { eElemLine = 1 };
    struct ExchangeElem {
        int mID = 0;
        int mType = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    // Stored as a count, then each element's id and kind as 32-bit integers.
    struct ElemList {
        std::vector<ExchangeElem> mElems;
        static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                    void*);
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    static const char* const DefaultPropsName;   // "Default_Dialog_Exchange.prop"

    DialogExchange() { Initialize(); }
    ~DialogExchange() override { mhChore.Clear(); }
    void Initialize() {}

    Handle<PropertySet> GetDefaultProperties() override { return GetDefaultProps(); }
    void RemoveAll() override;
    void GetLangIDs(DArray<int>& ids, bool linesOnly, bool recurse) override;
    void GetLangIDCounts(std::unordered_map<int, int>& counts, bool linesOnly, bool recurse) override;
    String GetEditorName(bool refresh) override;
    void GenerateExchangeChores(bool) override {}
    void CalculateActorStyles(const ActorStyleMap& inherited) override;
    bool IsInstanceVisible() override;
    bool EnsureHasUniqueIDs() override;
    int ToResourceID() override;
    void SetupChildren() const override;
    MetaClassDescription* GetMetaClassDescription() const override;
    void* GetMetaClassObjPointer() const override { return const_cast<DialogExchange*>(this); }

    int GetNumLines() const;
    class DialogLine* GetLineAt(int index) const;
    void FilterElems(int type, DArray<int>& out) const;
    bool HasElemWithID(int id) const;
    bool RemoveLastLine();
    const ActorStyleMap& GetActorStyles() const { return mActorStyles; }

    static void CreateDefaultProps();
    static Handle<PropertySet> GetDefaultProps();
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    ElemList              mElems;
    String                mBranchLink;
    String                mEnterScript, mExitScript;
    LanguageResourceProxy mDispTextProxy;
    int                   mExitTrigger = 0;
    Handle<Chore>         mhChore;
    Handle<Q5Texture>     mhTexture;
    NoteCollection        mNotes;

private:
    ActorStyleMap mActorStyles;
};

inline void PtrModifyRefCount(DialogItem*, int) {}
inline void PtrModifyRefCount(DialogExchange*, int) {}

META_TYPE_NAME(DialogItem::EnumPlaybackMode, "DialogItem::EnumPlaybackMode")
META_TYPE_NAME(DialogExchange::ElemList, "DArray<DialogExchange::ExchangeElem>")
