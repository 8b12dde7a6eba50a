// The save game's type description: its four members in file order.
#include "GameRules/SaveGame.h"

#include "Containers/MetaInitialize.h"
#include "ObjectModel/MetaClassDescription_Typed.h"
#include "ObjectModel/MetaOperations.h"

void SaveGame::AgentInfo::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, AgentInfo, mAgentName);
    META_MEMBER(pDesc, AgentInfo, mPosition);
    META_MEMBER(pDesc, AgentInfo, mQuaternion);
    META_MEMBER(pDesc, AgentInfo, mbAttached);
    META_MEMBER(pDesc, AgentInfo, mAttachedToAgent);
    META_MEMBER(pDesc, AgentInfo, mAttachedToNode);
    META_MEMBER_FLAGS(pDesc, AgentInfo, mbRestored, MetaMemberFlag_NotSerialized);
}

// The member walk; whether it read well shows in the stream's error bits.
MetaOpResult SaveGame::MetaOperation_Serialize(void* pObj, const MetaClassDescription* pDesc,
                                               const MetaMemberDescription* pContext, void* pUserData) {
    Meta::MetaOperation_Serialize(pObj, pDesc, pContext, pUserData);
    return eMetaOp_Succeed;
}

void SaveGame::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "save";
    META_MEMBER(pDesc, SaveGame, mLuaDoFile);
    META_MEMBER(pDesc, SaveGame, mAgentInfo);
    META_MEMBER(pDesc, SaveGame, mRuntimePropNames);
    META_MEMBER(pDesc, SaveGame, mAdditionalPropNames);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
}

static void RegisterSaveGameTypes() {
    MetaClassDescription_Typed<SaveGame>::GetMetaClassDescription();
    MetaClassDescription_Typed<SaveGame::AgentInfo>::GetMetaClassDescription();
}

void SaveGame_RegisterTypes() {
    RegisterSaveGameTypes();
    static bool sRegistered = false;
    if (sRegistered) return;
    sRegistered = true;
    Meta::AddTypeRegistration(&RegisterSaveGameTypes);
}
