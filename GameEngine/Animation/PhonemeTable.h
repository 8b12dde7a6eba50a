// The ".ptable" resource: for each phoneme, the animation or chore that
// shapes the mouth and its priority relative to the others.
#pragma once

#include "Animation/AnimOrChore.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"

class Agent;
class MetaStream;
class PlaybackController;

class PhonemeTable {
public:
    struct PhonemeEntry {
        AnimOrChore mAnimation;
        int         mRelativePriority = 0;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    static constexpr int kMaxRelativePriority = 10;

    // Twelve empty entries: AA, EE, I, O, U, MM, FV, TH, LL, NN, SH, Default.
    PhonemeTable();

    int    GetPhonemePriority(const Symbol& phoneme) const;
    float  GetPhonemeLength(const Symbol& phoneme) const;
    String GetPhonemeName(const Symbol& phoneme) const;
    // Every phoneme whose animation or chore can be had.
    void   GetPhonemes(Set<Symbol>& phonemes) const;
    // The phoneme's animation (locked for the controller), or the agent
    // instance of its chore under the controller; null when neither plays.
    Animation* GetPhonemeAnimation(const Symbol& phoneme, Agent* agent, PlaybackController* controller) const;

    // The file's entries replace the defaults key by key.
    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_SetObjectName(void*, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String                           mName;
    Map<Symbol, PhonemeEntry>        mAnimations;
};

void PhonemeTable_RegisterTypes();
