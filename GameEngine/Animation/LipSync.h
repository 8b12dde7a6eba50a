// Lip sync: each agent with the lip-sync module watches its "Phoneme"
// property and, for every new key, plays the phoneme's animation from its
// phoneme table with an eased fade-in, hold and fade-out. All phonemes of a
// table mix additively inside one private animation under one controller.
#pragma once

#include <map>
#include <memory>

#include "Animation/Animation.h"
#include "Animation/PhonemeKey.h"
#include "Animation/PhonemeTable.h"
#include "Animation/PlaybackController.h"
#include "Containers/LinkedListBase.h"
#include "Foundation/Periodic.h"
#include "ObjectModel/Handle.h"

class Agent;
class PropertySet;

class LipSync : public Periodic {
public:
    enum : int { kTablePriority = 11000, kFirstPhonemePriority = 11100, kPriorityStep = 100 };

    struct PhonemeEntry : public ListNode<PhonemeEntry, 0> {
        PhonemeEntry() = default;
        PhonemeEntry(const PhonemeEntry&) = delete;
        PhonemeEntry& operator=(const PhonemeEntry&) = delete;
        ~PhonemeEntry();
        void SetContribution(float c);
        void SetPriority(int priority);

        Ptr<PlaybackController> mpController;
        Symbol mPhoneme;
        float  mTime = 0.0f;
        float  mFadeInTime = 0.0f;
        float  mHoldTime = 0.0f;
        float  mFadeOutTime = 0.0f;
        float  mTargetContribution = 0.0f;
    };

    struct TableEntry {
        TableEntry() = default;
        TableEntry(const TableEntry&) = delete;
        TableEntry& operator=(const TableEntry&) = delete;
        ~TableEntry();

        void Play(Agent* agent);
        PhonemeEntry* StartPhonemeEntry(const Symbol& phoneme, Agent* agent);
        void StopPhonemeEntry(PhonemeEntry* entry);
        PhonemeEntry* _CreatePhonemeEntry(const Symbol& phoneme, Agent* agent);
        void UpdatePhonemes(float dt);
        int GetNumActive() const { return mActiveEntries.GetNumElements(); }
        int GetNumIdle() const { return (int)mIdleEntries.size(); }

        // Owned by the driver's table list; pointers to it are not counted.
        friend void PtrModifyRefCount(TableEntry*, int) {}

        HandleLock<PhonemeTable>                 mhTable;
        Animation                                mAnimation;   // additive mixers, one per target
        Ptr<PlaybackController>                  mpController;
        std::multimap<Symbol, PhonemeEntry*>     mIdleEntries;
        LinkedListBase<PhonemeEntry, 0>          mActiveEntries;
    };

    // The agent-module hook: agents whose properties inherit the module's set get one.
    static void OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps);

    LipSync() = default;
    // The type glue copies: the copy keeps the agent and key but no tables (the
    // entries belong to the original) and hears no property of the agent.
    LipSync(const LipSync& other);
    LipSync& operator=(const LipSync&) = delete;
    ~LipSync() override;

    void SetAgent(Agent* agent);
    void RemoveFromAgent();
    void SetPhonemeKey(const PhonemeKey& key);
    void SetPhonemeTable(const Handle<PhonemeTable>& table);
    void SetPhonemeEnable(bool enable);
    TableEntry* BuildTableEntry(const Handle<PhonemeTable>& table);
    void PeriodicCall() override;

    TableEntry* GetCurrentTable() const { return mCurrentTable; }
    Agent* GetAgent() const { return mAgent; }
    const PhonemeKey& GetCurrentKey() const { return mCurrentKey; }
    int GetNextPriority() const { return mNextPriority; }
    int GetNumTables() const { return (int)mTables.size(); }

    static const Symbol kPhonemeKey, kPhonemeOverrideKey, kPhonemeTableKey, kPhonemeEnableKey;
    static const Symbol kMumbleMouthAnimationKey, kPhonemeBaseAnimationKey;

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

private:
    Ptr<Agent>                                   mAgent;
    Ptr<TableEntry>                              mCurrentTable;
    std::map<String, std::unique_ptr<TableEntry>> mTables;
    int                                          mNextPriority = kFirstPhonemePriority;
    PhonemeKey                                   mCurrentKey;
    bool                                         mbPhonemeEnable = true;
};

inline void PtrModifyRefCount(LipSync*, int) {}
