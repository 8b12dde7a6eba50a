// The ".chore" resource: a timed bundle of resources (animations, sounds,
// other chores) played on named agent roles. Each resource has a control
// animation whose "time" value maps chore time to resource time and whose
// "contribution" value drives its weight; roles list the resources they play.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Animation/Animation.h"
#include "Containers/DCArray.h"
#include "Containers/DependencyLoader.h"
#include "Containers/Map.h"
#include "Containers/Ptr.h"
#include "Foundation/String.h"
#include "Foundation/Symbol.h"
#include "Foundation/Transform.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/Handle.h"
#include "ObjectModel/PropertySet.h"

class Agent;
class Chore;
class ChoreAgentInst;
class ChoreInst;
class MetaStream;
class PlaybackController;

class ChoreResource {
public:
    struct Block {
        float mStartTime = 0.0f;
        float mEndTime = 0.0f;
        bool  mbLoopingBlock = false;
        float mScale = 1.0f;
        bool  mbSelected = false;   // authoring state, never written
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    enum : uint32_t { eNoMover = 0x1, eMusic = 0x4 };

    ChoreResource() = default;
    ChoreResource(const ChoreResource&) = delete;
    ChoreResource& operator=(const ChoreResource&) = delete;
    ~ChoreResource();

    void SetEnabled(bool enabled) { mbEnabled = enabled; }
    Animation& GetControlAnimation() { return mControlAnimation; }
    void SetChore(Chore* chore) { mpChore = chore; }
    // Loads the resource and what it depends on (nothing when disabled).
    void Load();
    // Empties the handle; an embedded object, owned here, is deleted once.
    void ClearResource();
    // Makes obj (of class desc, owned from now on) the embedded resource.
    void SetEmbeddedObject(void* obj, MetaClassDescription* desc, MetaClassDescription* handleDesc);
    bool Serialize(MetaStream* stream);

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Chore*                 mpChore = nullptr;
    int                    mVersion = 0;
    String                 mResName;
    float                  mResLength = 2.0f;
    int                    mPriority = 1;
    Flags                  mFlags;
    String                 mResourceGroup;
    HandleBase             mhObject;
    Animation              mControlAnimation;
    DCArray<Block>         mBlocks;
    bool                   mbNoPose = false;
    bool                   mbEmbedded = false;
    bool                   mbEnabled = true;
    bool                   mbIsAgentResource = false;
    bool                   mbViewGraphs = false;
    bool                   mbViewEmptyGraphs = true;
    bool                   mbViewProperties = false;
    bool                   mbViewResourceGroups = false;
    PropertySet            mResourceProperties;
    Map<String, float>     mResourceGroupInclude;
    int                    mAAStatus = 0;

private:
    bool ReadEmbedded(MetaStream* stream);
    void WriteEmbedded(MetaStream* stream);
    void DeleteEmbedded();

    String                mObjectName;              // mhObject's stream form
    void*                 mpEmbeddedObject = nullptr;
    MetaClassDescription* mpEmbeddedDesc = nullptr;
};

class ChoreAgent {
public:
    struct Attachment {
        bool       mbDoAttach = false;
        String     mAttachTo;
        String     mAttachToNode;
        Vector3    mAttachPos;
        Quaternion mAttachQuat;
        bool       mbAttachPreserveWorldPos = true;
        bool       mbLeaveAttachedWhenComplete = false;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    };
    enum : uint32_t { eNoMover = 0x1, eGroupFilterPassesNonBones = 0x2 };

    const String& GetAgentName() const { return mAgentName; }
    int  GetNumResources() const { return mResources.GetSize(); }
    int  GetResourceID(int i) const { return mResources[i]; }
    Chore* GetChore() const { return mpChore; }
    void SetChore(Chore* chore) { mpChore = chore; }

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    Chore*       mpChore = nullptr;
    String       mAgentName;
    Flags        mFlags;
    DCArray<int> mResources;
    Attachment   mAttachment;
    struct ActorAgentBinding {
        Symbol mActorName;
        Symbol mAgentName;
        static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);
    } mAABinding;
};
using ActorAgentBinding = ChoreAgent::ActorAgentBinding;
// Files name the binding's type without its host.
META_TYPE_NAME(ChoreAgent::ActorAgentBinding, "ActorAgentBinding")

class Chore {
public:
    enum : uint32_t { eResetNavCams = 0x1, eNew = 0x4, ePauseAtEnd = 0x8, eNormalMixers = 0x10 };

    Chore() : mFlags(eNew) {}
    Chore(const Chore&) = delete;
    Chore& operator=(const Chore&) = delete;
    ~Chore();

    static float GetChoreFadeTime() { return 0.25f; }

    // ---- Roles and resources
    int  GetNumAgents() const { return (int)mAgents.size(); }
    ChoreAgent* GetAgent(int i) const;
    int  GetNumResources() const { return (int)mResources.size(); }
    // Null for an index outside the list (indices come from files).
    ChoreResource* GetResource(int i) const;
    // The first role of that name, compared without regard to case; -1 when none.
    int  FindAgent(const String& name) const;
    void GetAgentNames(DCArray<String>& names) const;
    void RemoveAgent(int i);
    // Appends a role or resource the chore then owns (dialogs, tools, tests).
    ChoreAgent* AddAgent(const String& name);
    ChoreResource* AddResource(const String& name);

    // L > 0 sets the length; otherwise it is the end of the last blocks and of the control values.
    void SetLength(float length);
    // Loads every enabled resource; a chore reached again while it loads is skipped.
    void LoadResources();
    void SetHandle(const HandleBase& handle);
    HandleObjectInfo* GetHandleObjectInfo() const { return mpHandleObjectInfo; }
    // The chore's record, made for an in-memory chore on first use.
    HandleObjectInfo* GetOrMakeHandleObjectInfo();
    static void SetAgentRemap(const Map<String, String>* remap);

    // ---- Playing (ChoreInst.cpp, ChoreAgentInst.cpp)
    Ptr<ChoreInst> CreateInstance(int priority, const Map<String, String>* remap, PlaybackController* controller,
                                  const Symbol* = nullptr);
    Ptr<ChoreAgentInst> CreateAgentInstance(ChoreAgent* role, Agent* agent, Ptr<PlaybackController> controller);
    void MergeAgentInstance(ChoreAgentInst* inst, ChoreAgent* role, Ptr<PlaybackController> controller);

    bool Serialize(MetaStream* stream);

    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_GetLength(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_AddToChoreInst(void*, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_LoadDependentResources(void*, const MetaClassDescription*,
                                                             const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_SetObjectName(void*, const MetaClassDescription*,
                                                    const MetaMemberDescription*, void*);
    static MetaOpResult MetaOperation_AddToCache(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                 void*);
    static MetaOpResult MetaOperation_ObjectState(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                  void*);
    static MetaOpResult MetaOperation_CollectTyped(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                   void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    static Map<String, String>* spAgentNameRemap;

    String              mName;
    Flags               mFlags;
    float               mLength = 0.0f;
    int                 mNumResources = 0;
    int                 mNumAgents = 0;
    PropertySet         mEditorProps;
    String              mChoreSceneFile;
    int                 mRenderDelay = 0;
    Symbol              mSynchronizedToLocalization;
    DependencyLoader<1> mDependencies;

private:
    void DeleteContents();

    std::vector<std::unique_ptr<ChoreResource>> mResources;
    std::vector<std::unique_ptr<ChoreAgent>>    mAgents;
    HandleObjectInfo*                           mpHandleObjectInfo = nullptr;
    Handle<Chore>                               mhInMemory;   // the record of a chore built in memory
};

inline void PtrModifyRefCount(Chore*, int) {}
inline void PtrModifyRefCount(ChoreAgent*, int) {}
inline void PtrModifyRefCount(ChoreResource*, int) {}

// Registers the chore types with the type system.
void Chore_RegisterTypes();
