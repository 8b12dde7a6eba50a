// Names, keys and numbers the dialog graph and its users share.
#pragma once

#include "Foundation/String.h"
#include "Foundation/Symbol.h"

namespace DlgConstants {

// The chain context a node or link runs in.
enum ChainContextTypeID { eCCUnspecified = 1, eCCAction = 2, eCCData = 3 };

// Node class ids 1 to 15, child class ids 100 to 105.
enum DlgNodeClassID {
    eDlgNodeChoices = 1, eDlgNodeConditional = 2, eDlgNodeChore = 3, eDlgNodeExchange = 4, eDlgNodeExit = 5,
    eDlgNodeIdle = 6, eDlgNodeJump = 7, eDlgNodeLogic = 8, eDlgNodeScript = 9, eDlgNodeSequence = 10,
    eDlgNodeStart = 11, eDlgNodeText = 12, eDlgNodeWait = 13, eDlgNodeNotes = 14, eDlgNodeCancelChoices = 15,
    eDlgNodeUnknown = 17,
    eDlgChildChoice = 100, eDlgChildPreChoice = 101, eDlgChildPostChoice = 102, eDlgChildElement = 103,
    eDlgChildCase = 104, eDlgChildFolder = 105,
};

// Class flag bits of node kinds.
enum ClassFlags : unsigned {
    eClassAction = 0x1, eClassTakesChainContext = 0x2, eClassData = 0x4, eClassLikeTakesContext = 0x8,
    eClassMarker10 = 0x10, eClassHasChildSets = 0x20, eClassMarker40 = 0x40,
};

constexpr int kMaxNodeTypes = 32;
constexpr int kDlgChorePriority = 9900;

extern const Symbol keyContextPaused;       // "is_paused"
extern const Symbol strkeyExeCount;         // "id_execution_count_map"
extern const char* const strKeywordChain;
extern const char* const strKeywordChoice;
extern const char* const strKeywordPreChoice;
extern const char* const strKeywordPostChoice;
extern const char* const strKeywordCase;
extern const char* const strKeywordElement;
extern const char* const strActingCommandBeg;
extern const char* const strActingCommandEnd;
extern const char* const strPropertyKeyDisplay;
extern const char* const strPropertyKeyIcon;
extern const Symbol strKeyEnableDialog20;
extern const Symbol strKeyDebuggingMode;
extern const Symbol strKeyChoicePresentationProps;

}  // namespace DlgConstants
