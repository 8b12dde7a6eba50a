// The head of a save file: the script to run on restore, the agents' poses and
// attachments, and the names of the property sets stored after it.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/Set.h"
#include "Foundation/Quaternion.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"

class SaveGame {
public:
    struct AgentInfo {
        String     mAgentName;
        Vector3    mPosition{0.0f, 0.0f, 0.0f};
        Quaternion mQuaternion = Quaternion::kIdentity;
        bool       mbAttached = false;
        String     mAttachedToAgent;
        Symbol     mAttachedToNode;
        bool       mbRestored = false;   // not stored

        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };

    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String               mLuaDoFile;
    DCArray<AgentInfo>   mAgentInfo;
    Set<String>          mRuntimePropNames;
    Set<String>          mAdditionalPropNames;
};

META_TYPE_NAME(SaveGame::AgentInfo, "SaveGame::AgentInfo")

void SaveGame_RegisterTypes();
