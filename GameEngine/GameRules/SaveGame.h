// The head of a save file: the script to run on restore, the agents' poses and
// attachments, and the names of the property sets stored after it.
#pragma once

#include "Containers/DCArray.h"
#include "Containers/Set.h"
#include "Foundation/Quaternion.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Foundation/Vector.h"

class MetaStream;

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

    // Reading a head stored in the compiled layout puts the values straight in
    // place; any other layout goes member by member through the stored one.
    // Writing stores the compiled layout straight from the values.
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    // Whether the stream stores the head in the layout compiled here (then
    // read straight in place), and its agents too.
    static bool IsCompiledLayout(const MetaStream& stream);
    static bool AgentsInCompiledLayout(const MetaStream& stream);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    // An agent as the head stores it, pointing into whatever holds it.
    struct AgentFields {
        const String*     mpName = nullptr;
        const Vector3*    mpPosition = nullptr;
        const Quaternion* mpQuaternion = nullptr;
        bool              mbAttached = false;
        const String*     mpAttachedToAgent = nullptr;
        Symbol            mAttachedToNode;
    };
    // The agents of a head, each one's fields read by its index.
    struct AgentSource {
        int         mCount = 0;
        const void* mpContext = nullptr;
        void (*mpFields)(const void* pContext, int index, AgentFields& fields) = nullptr;
    };
    // Writes the bytes serializing the game would with these agents in its
    // mAgentInfo, without copying them there first (a save reads each agent
    // once). Only a game whose members are not the compiled ones has its
    // mAgentInfo filled and walked.
    static bool WriteHead(MetaStream& stream, SaveGame& game, const AgentSource& agents);
    // Names the program is done with (a load's, replaced by the next): their
    // nodes and text storage are reused by the next head read, which saves as
    // many allocations as names. The set is left empty.
    static void RecycleNames(Set<String>& names);

    String               mLuaDoFile;
    DCArray<AgentInfo>   mAgentInfo;
    Set<String>          mRuntimePropNames;
    Set<String>          mAdditionalPropNames;
};

META_TYPE_NAME(SaveGame::AgentInfo, "SaveGame::AgentInfo")

void SaveGame_RegisterTypes();
