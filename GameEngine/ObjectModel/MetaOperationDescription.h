// Meta operations: the one function signature every type operation has, its
// result codes, the fixed operation ids, and the record that installs one.
#pragma once

class MetaClassDescription;
class MetaMemberDescription;

enum MetaOpResult {
    eMetaOp_Fail = 0,
    eMetaOp_Succeed = 1,
    eMetaOp_NotHandled = 2,
};

// (object, its type description, the member it stands in or null, user data).
typedef MetaOpResult (*MetaOperation)(void* pObj, const MetaClassDescription* pClassDesc,
                                      const MetaMemberDescription* pContextDesc, void* pUserData);

// Operation ids. Nothing stores them in files; they only have to stay stable
// within the program. MouseWheel, CreateKeyFramedValue, AllocHandleObjectInfo,
// Interpolate and SerializedVersionInfo took free numbers.
enum MetaOperationId : int {
    eMetaOpAddToCache = 0,              // user data: the HandleObjectInfo record
    eMetaOpMouseWheel = 1,
    eMetaOpAddToChore = 2,              // user data: the chore
    eMetaOpAddToChoreInst = 3,          // user data: the ChoreAgentInst
    eMetaOpAddToPanel = 4,
    eMetaOpCreateKeyFramedValue = 5,
    eMetaOpConvertFrom = 6,             // user data: Meta::ConvertFromInfo
    eMetaOpCreateAnimMixer = 7,         // user data: AnimationMixerBase** receiving the mixer
    eMetaOpAllocHandleObjectInfo = 8,
    eMetaOpEquivalence = 9,             // user data: Meta::Equivalence
    eMetaOpFromString = 10,             // user data: const String*
    eMetaOpGetLength = 11,              // user data: float* (seconds)
    eMetaOpInterpolate = 12,
    eMetaOpLoadDependentResources = 13,
    eMetaOpSerializedVersionInfo = 14,  // user data: SerializedVersionInfo* to fill
    eMetaOpObjectState = 15,
    eMetaOpOpenEditor = 16,
    eMetaOpPrepareToArchive = 17,
    eMetaOpScriptLock = 18,
    eMetaOpScriptUnlock = 19,
    eMetaOpSerialize = 20,              // user data: MetaStream*
    eMetaOpSetObjectName = 22,          // user data: const String*
    eMetaOpToString = 23,               // user data: String* receiving the text
    eMetaOpGetObjectName = 24,          // user data: String* receiving the name
    eMetaOpGetName = eMetaOpGetObjectName,
    eMetaOpLoad = 25,
    eMetaOpResourceUnlock = 26,
    eMetaOpResourceLock = 27,
    eMetaOpCollectTyped = 28,           // user data: Meta::CollectTypedInfo
    eMetaOpWriteback = 29,
    eMetaOpGetDefaultFadeTime = 30,
    eMetaOpGenerateID = 31,
    eMetaOpAddToPropertyBrowser = 34,
    eMetaOpGetUniqueID = 36,
    eMetaOpGatherStats = 39,
    eMetaOpComparison = 41,             // user data: Meta::ComparisonInfo
    eMetaOpArithmetic = 42,             // user data: Meta::ArithmeticInfo
    eMetaOpExistsResource = 44,
    eMetaOpCreateAnimAdditiveMixer = 47,
    eMetaOpGetDependentResources = 48,  // user data: Set<String>* receiving resource names
};

// One installed operation, linked into its description's list. Records passed
// to InstallSpecializedMetaOperation belong to the caller (usually statics).
struct MetaOperationDescription {
    int                       id = 0;
    MetaOperation             mpOpFn = nullptr;
    MetaOperationDescription* mpNext = nullptr;
};
