// Chores as data: resources, roles, the ".chore" file with embedded objects,
// length, loading and the global role-name remap.
#include "Animation/Chore.h"

#include <algorithm>
#include <cctype>

#include "Foundation/ConsoleBase.h"
#include "ObjectModel/MetaOperations.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {
Map<String, String>& GlobalRemap() {
    static Map<String, String> sRemap;
    return sRemap;
}

bool EqualNoCase(const String& a, const String& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

// The type a resource name's extension names, or null.
MetaClassDescription* TypeOfName(const String& name) {
    const size_t dot = name.find_last_of('.');
    if (dot == String::npos) return nullptr;
    return MetaClassDescription::FindMetaClassDescriptionByExtention(name.substr(dot + 1).c_str());
}

// Chores whose resources are loading now: a chore met again is not loaded twice.
std::vector<const Chore*>& LoadingChores() {
    static std::vector<const Chore*> sLoading;
    return sLoading;
}
}  // namespace

Map<String, String>* Chore::spAgentNameRemap = &GlobalRemap();

// ---- ChoreResource

ChoreResource::~ChoreResource() { ClearResource(); }

void ChoreResource::Load() {
    if (!mbEnabled || mbIsAgentResource || !mhObject.HasObject()) return;
    HandleObjectInfo* info = mhObject.GetHandleObjectInfo();
    if (!info->mpObject) info->Load();
    if (void* obj = info->mpObject)
        PerformMetaOperation(obj, info->mpObjectDescription, nullptr, eMetaOpLoadDependentResources, nullptr, nullptr);
}

void ChoreResource::SetEmbeddedObject(void* obj, MetaClassDescription* desc, MetaClassDescription* handleDesc) {
    ClearResource();
    void* asHandleType = desc->CastToBase(obj, handleDesc);
    mpEmbeddedObject = obj;
    mpEmbeddedDesc = desc;
    HandleObjectInfo* info = HandleObjectInfo::Alloc(mResName, handleDesc, asHandleType);
    info->LockAsNotUnloadable(true);
    mhObject.SetObject(info);
    mbEmbedded = true;
}

void ChoreResource::DeleteEmbedded() {
    if (!mpEmbeddedObject) return;
    // Whoever still holds the record finds no object rather than a freed one.
    if (HandleObjectInfo* info = mhObject.GetHandleObjectInfo()) {
        info->mpObject = nullptr;
        info->mFlags &= ~HandleObjectInfo::eLoaded;
    }
    mhObject.Clear();
    mpEmbeddedDesc->Delete(mpEmbeddedObject);
    mpEmbeddedObject = nullptr;
    mpEmbeddedDesc = nullptr;
}

void ChoreResource::ClearResource() {
    DeleteEmbedded();
    mhObject.Clear();
}

bool ChoreResource::ReadEmbedded(MetaStream* stream) {
    Symbol concreteName, handleName;
    if (mVersion == 0) {
        String a, b;
        stream->serialize_String(a);
        stream->serialize_String(b);
        concreteName = Symbol(a);
        handleName = Symbol(b);
    } else {
        stream->serialize_Symbol(concreteName);
        stream->serialize_Symbol(handleName);
    }
    if (stream->GetErrorBits()) return false;
    MetaClassDescription* concrete = MetaClassDescription::FindMetaClassDescription(concreteName);
    MetaClassDescription* base = MetaClassDescription::FindMetaClassDescription(handleName);
    const char* why = nullptr;
    // The object is made from the file's first class and used as the second:
    // only a resource class, and only an object that really is one.
    if (!concrete || !base) why = "an embedded object of an unknown class";
    else if (!base->mpExt) why = "an embedded object that is not a resource";
    void* obj = why ? nullptr : concrete->New();
    if (!why && !obj) why = "an embedded object that cannot be made";
    if (obj && !concrete->CastToBase(obj, base)) {
        concrete->Delete(obj);
        obj = nullptr;
        why = "an embedded object that is not of its handle's class";
    }
    if (why) {
        ConsoleMessage(0) << "ChoreResource::Serialize: \"" << stream->GetName() << "\": " << why << " (\""
                          << mResName << "\")\n";
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return false;
    }
    bool ok = stream->EnterNesting();
    if (ok) {
        ok = PerformMetaSerialize(stream, obj, concrete) && !stream->GetErrorBits();
        stream->LeaveNesting();
    }
    if (!ok) {
        concrete->Delete(obj);
        return false;
    }
    SetEmbeddedObject(obj, concrete, base);
    return true;
}

void ChoreResource::WriteEmbedded(MetaStream* stream) {
    void* obj = mpEmbeddedObject;
    const MetaClassDescription* concrete = mpEmbeddedDesc;
    concrete->CastToConcreteObject(&obj, &concrete);
    Symbol concreteName = concrete->GetDescriptionSymbol();
    Symbol handleName = mhObject.GetHandleObjectInfo()->mpObjectDescription->GetDescriptionSymbol();
    stream->serialize_Symbol(concreteName);
    stream->serialize_Symbol(handleName);
    PerformMetaSerialize(stream, obj, concrete);
}

bool ChoreResource::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (reading) {
        ClearResource();
        mbEmbedded = false;
    } else {
        mVersion = 1;
        if (mbEmbedded && (!mpEmbeddedObject || !mhObject.GetHandleObjectInfo())) mbEmbedded = false;
        mObjectName = mbIsAgentResource ? String() : mhObject.GetObjectName();
    }
    MetaClassDescription* desc = MetaClassDescription_Typed<ChoreResource>::GetMetaClassDescription();
    if (Meta::MetaOperation_Serialize(this, desc, nullptr, stream) != eMetaOp_Succeed || stream->GetErrorBits())
        return false;
    if (!reading) {
        if (mbEmbedded) WriteEmbedded(stream);
        return true;
    }
    if (mbEmbedded) {
        if (!ReadEmbedded(stream)) return false;
    } else if (!mbIsAgentResource && !mResName.empty()) {
        // Names from the file are resource names: the cache finds them.
        const String& name = mObjectName.empty() ? mResName : mObjectName;
        if (MetaClassDescription* type = TypeOfName(name)) mhObject = HandleBase(name, type);
        if (mObjectName.empty()) stream->SetWriteback();   // the file lacks the handle it should hold
    }
    if (mbIsAgentResource) mhObject.Clear();
    mObjectName.clear();
    return true;
}

void ChoreResource::Block::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Block, mStartTime);
    META_MEMBER(pDesc, Block, mEndTime);
    META_MEMBER(pDesc, Block, mbLoopingBlock);
    META_MEMBER(pDesc, Block, mScale);
    META_MEMBER_FLAGS(pDesc, Block, mbSelected, MetaMemberFlag_NotSerialized);
}

void ChoreResource::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ChoreResource, mVersion);
    META_MEMBER(pDesc, ChoreResource, mResName);
    META_MEMBER(pDesc, ChoreResource, mResLength);
    META_MEMBER(pDesc, ChoreResource, mPriority);
    META_MEMBER(pDesc, ChoreResource, mFlags);
    META_MEMBER(pDesc, ChoreResource, mResourceGroup);
    MetaAddMember<String>(pDesc, "mhObject", MetaMemberOffset(&ChoreResource::mObjectName));
    META_MEMBER(pDesc, ChoreResource, mControlAnimation);
    META_MEMBER(pDesc, ChoreResource, mBlocks);
    META_MEMBER(pDesc, ChoreResource, mbNoPose);
    META_MEMBER(pDesc, ChoreResource, mbEmbedded);
    META_MEMBER(pDesc, ChoreResource, mbEnabled);
    META_MEMBER(pDesc, ChoreResource, mbIsAgentResource);
    META_MEMBER(pDesc, ChoreResource, mbViewGraphs);
    META_MEMBER(pDesc, ChoreResource, mbViewEmptyGraphs);
    META_MEMBER(pDesc, ChoreResource, mbViewProperties);
    META_MEMBER(pDesc, ChoreResource, mbViewResourceGroups);
    META_MEMBER(pDesc, ChoreResource, mResourceProperties);
    META_MEMBER(pDesc, ChoreResource, mResourceGroupInclude);
    META_MEMBER(pDesc, ChoreResource, mAAStatus);
}

// ---- ChoreAgent

void ChoreAgent::Attachment::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, Attachment, mbDoAttach);
    // 0x1000: a text naming an agent (for editors; no effect on streams).
    META_MEMBER_FLAGS(pDesc, Attachment, mAttachTo, 0x1000);
    META_MEMBER(pDesc, Attachment, mAttachToNode);
    META_MEMBER(pDesc, Attachment, mAttachPos);
    META_MEMBER(pDesc, Attachment, mAttachQuat);
    META_MEMBER(pDesc, Attachment, mbAttachPreserveWorldPos);
    META_MEMBER(pDesc, Attachment, mbLeaveAttachedWhenComplete);
}

void ChoreAgent::ActorAgentBinding::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ActorAgentBinding, mActorName);
    META_MEMBER(pDesc, ActorAgentBinding, mAgentName);
}

static MetaOpResult ChoreAgentLoadDependentResources(void*, const MetaClassDescription*,
                                                     const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

void ChoreAgent::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, ChoreAgent, mAgentName);
    META_MEMBER(pDesc, ChoreAgent, mFlags);
    META_MEMBER(pDesc, ChoreAgent, mResources);
    META_MEMBER(pDesc, ChoreAgent, mAttachment);
    META_MEMBER(pDesc, ChoreAgent, mAABinding);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &ChoreAgentLoadDependentResources);
}

// ---- Chore

Chore::~Chore() { DeleteContents(); }

void Chore::DeleteContents() {
    mResources.clear();
    mAgents.clear();
    mNumResources = mNumAgents = 0;
}

ChoreAgent* Chore::GetAgent(int i) const {
    return i >= 0 && i < (int)mAgents.size() ? mAgents[(size_t)i].get() : nullptr;
}

ChoreResource* Chore::GetResource(int i) const {
    return i >= 0 && i < (int)mResources.size() ? mResources[(size_t)i].get() : nullptr;
}

int Chore::FindAgent(const String& name) const {
    for (size_t i = 0; i < mAgents.size(); ++i)
        if (EqualNoCase(mAgents[i]->mAgentName, name)) return (int)i;
    return -1;
}

void Chore::GetAgentNames(DCArray<String>& names) const {
    for (const auto& a : mAgents) names.Push_Back(a->mAgentName);
}

void Chore::RemoveAgent(int i) {
    if (i < 0 || i >= (int)mAgents.size()) return;
    mAgents.erase(mAgents.begin() + i);
    mNumAgents = (int)mAgents.size();
}

ChoreAgent* Chore::AddAgent(const String& name) {
    mAgents.push_back(std::make_unique<ChoreAgent>());
    ChoreAgent* a = mAgents.back().get();
    a->mAgentName = name;
    a->SetChore(this);
    mNumAgents = (int)mAgents.size();
    return a;
}

ChoreResource* Chore::AddResource(const String& name) {
    mResources.push_back(std::make_unique<ChoreResource>());
    ChoreResource* r = mResources.back().get();
    r->mResName = name;
    r->SetChore(this);
    if (MetaClassDescription* type = TypeOfName(name)) r->mhObject = HandleBase(name, type);
    mNumResources = (int)mResources.size();
    return r;
}

void Chore::SetLength(float length) {
    if (length > 0.0f) {
        mLength = length;
        return;
    }
    mLength = 0.0f;
    for (const auto& r : mResources) {
        if (r->mBlocks.GetSize() > 0) mLength = std::max(mLength, r->mBlocks[r->mBlocks.GetSize() - 1].mEndTime);
        Animation& control = r->GetControlAnimation();
        for (int i = 0; i < control.GetNumValues(); ++i)
            mLength = std::max(mLength, control.GetValue(i)->GetMaxTime());
    }
}

void Chore::LoadResources() {
    std::vector<const Chore*>& loading = LoadingChores();
    if (std::find(loading.begin(), loading.end(), this) != loading.end()) return;
    loading.push_back(this);
    if (mpHandleObjectInfo) mpHandleObjectInfo->ModifyLockCount(1);
    for (const auto& r : mResources) r->Load();
    if (mpHandleObjectInfo) mpHandleObjectInfo->ModifyLockCount(-1);
    loading.erase(std::find(loading.begin(), loading.end(), this));
}

void Chore::SetHandle(const HandleBase& handle) { mpHandleObjectInfo = handle.GetHandleObjectInfo(); }

HandleObjectInfo* Chore::GetOrMakeHandleObjectInfo() {
    if (!mpHandleObjectInfo) {
        mhInMemory = Handle<Chore>(this, mName, false);
        mpHandleObjectInfo = mhInMemory.GetHandleObjectInfo();
    }
    return mpHandleObjectInfo;
}

void Chore::SetAgentRemap(const Map<String, String>* remap) {
    GlobalRemap().clear();
    if (remap) GlobalRemap().insert(remap->begin(), remap->end());
}

bool Chore::Serialize(MetaStream* stream) {
    const bool reading = stream->IsRead();
    if (reading) {
        DeleteContents();
    } else {
        mNumResources = (int)mResources.size();
        mNumAgents = (int)mAgents.size();
    }
    MetaClassDescription* desc = MetaClassDescription_Typed<Chore>::GetMetaClassDescription();
    const char* why = nullptr;
    if (Meta::MetaOperation_Serialize(this, desc, nullptr, stream) != eMetaOp_Succeed || stream->GetErrorBits())
        why = "members do not read";
    // Every resource and role takes more than one byte of the file.
    else if (reading && (mNumResources < 0 || mNumResources > stream->GetBytesRemaining()))
        why = "resource count beyond the file";
    else if (reading && (mNumAgents < 0 || mNumAgents > stream->GetBytesRemaining()))
        why = "role count beyond the file";
    if (!why) {
        const int numResources = mNumResources, numAgents = mNumAgents;
        if (reading) mResources.reserve((size_t)numResources);
        for (int i = 0; i < numResources && !why; ++i) {
            if (reading) {
                mResources.push_back(std::make_unique<ChoreResource>());
                mResources.back()->SetChore(this);
            }
            if (!mResources[(size_t)i]->Serialize(stream)) why = "a resource does not read";
        }
        for (int i = 0; i < numAgents && !why; ++i) {
            if (reading) {
                mAgents.push_back(std::make_unique<ChoreAgent>());
                mAgents.back()->SetChore(this);
            }
            if (!PerformMetaSerialize(stream, mAgents[(size_t)i].get()) || stream->GetErrorBits())
                why = "a role does not read";
        }
    }
    if (!reading) return !why;
    if (!why) {
        // Roles name resources by index: an index outside the list is dropped.
        for (const auto& a : mAgents)
            for (int k = a->mResources.GetSize() - 1; k >= 0; --k)
                if (!GetResource(a->mResources[k])) {
                    ConsoleMessage(0) << "Chore::Serialize: \"" << stream->GetName() << "\": role \""
                                      << a->mAgentName << "\" names resource " << a->mResources[k]
                                      << " of " << (int)mResources.size() << "\n";
                    a->mResources.Remove(k);
                }
        return true;
    }
    ConsoleMessage(0) << "Chore::Serialize: \"" << stream->GetName() << "\": " << why << "\n";
    DeleteContents();
    return false;
}

// ---- Type description

MetaOpResult Chore::MetaOperation_Serialize(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                            void* pUserData) {
    MetaStream* stream = static_cast<MetaStream*>(pUserData);
    return stream && static_cast<Chore*>(pObj)->Serialize(stream) ? eMetaOp_Succeed : eMetaOp_Fail;
}

MetaOpResult Chore::MetaOperation_GetLength(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                            void* pUserData) {
    if (float* out = static_cast<float*>(pUserData)) *out = static_cast<Chore*>(pObj)->mLength;
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_LoadDependentResources(void* pObj, const MetaClassDescription*,
                                                         const MetaMemberDescription*, void*) {
    static_cast<Chore*>(pObj)->LoadResources();
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_SetObjectName(void* pObj, const MetaClassDescription*,
                                                const MetaMemberDescription*, void* pUserData) {
    if (const String* name = static_cast<const String*>(pUserData)) static_cast<Chore*>(pObj)->mName = *name;
    return eMetaOp_Succeed;
}

MetaOpResult Chore::MetaOperation_AddToCache(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                             void* pUserData) {
    static_cast<Chore*>(pObj)->mpHandleObjectInfo = static_cast<HandleObjectInfo*>(pUserData);
    return eMetaOp_Succeed;
}

// The members, then every resource and every role as their own classes see them.
MetaOpResult Chore::MetaOperation_ObjectState(void* pObj, const MetaClassDescription* pDesc,
                                              const MetaMemberDescription* pContext, void* pUserData) {
    Chore* c = static_cast<Chore*>(pObj);
    MetaOpResult result = Meta::MetaOperation_ObjectState(pObj, pDesc, pContext, pUserData);
    for (const auto& r : c->mResources)
        if (PerformMetaOperation(r.get(), MetaClassDescription_Typed<ChoreResource>::GetMetaClassDescription(),
                                 nullptr, eMetaOpObjectState, &Meta::MetaOperation_ObjectState,
                                 pUserData) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    for (const auto& a : c->mAgents)
        if (PerformMetaOperation(a.get(), MetaClassDescription_Typed<ChoreAgent>::GetMetaClassDescription(), nullptr,
                                 eMetaOpObjectState, &Meta::MetaOperation_ObjectState, pUserData) == eMetaOp_Fail)
            result = eMetaOp_Fail;
    return result;
}

MetaOpResult Chore::MetaOperation_CollectTyped(void* pObj, const MetaClassDescription* pDesc,
                                               const MetaMemberDescription* pContext, void* pUserData) {
    Chore* c = static_cast<Chore*>(pObj);
    Meta::MetaOperation_CollectTyped(pObj, pDesc, pContext, pUserData);
    for (const auto& r : c->mResources)
        PerformMetaOperation(r.get(), MetaClassDescription_Typed<ChoreResource>::GetMetaClassDescription(), nullptr,
                             eMetaOpCollectTyped, &Meta::MetaOperation_CollectTyped, pUserData);
    for (const auto& a : c->mAgents)
        PerformMetaOperation(a.get(), MetaClassDescription_Typed<ChoreAgent>::GetMetaClassDescription(), nullptr,
                             eMetaOpCollectTyped, &Meta::MetaOperation_CollectTyped, pUserData);
    return eMetaOp_Succeed;
}

void Chore::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    pDesc->mpExt = "chore";
    META_MEMBER(pDesc, Chore, mName);
    META_MEMBER(pDesc, Chore, mFlags);
    META_MEMBER(pDesc, Chore, mLength);
    META_MEMBER(pDesc, Chore, mNumResources);
    META_MEMBER(pDesc, Chore, mNumAgents);
    META_MEMBER(pDesc, Chore, mEditorProps);
    META_MEMBER(pDesc, Chore, mChoreSceneFile);
    META_MEMBER(pDesc, Chore, mRenderDelay);
    META_MEMBER(pDesc, Chore, mSynchronizedToLocalization);
    META_MEMBER(pDesc, Chore, mDependencies);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSerialize, &MetaOperation_Serialize);
    pDesc->InstallSpecializedMetaOperation(eMetaOpGetLength, &MetaOperation_GetLength);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToChoreInst, &MetaOperation_AddToChoreInst);
    pDesc->InstallSpecializedMetaOperation(eMetaOpLoadDependentResources, &MetaOperation_LoadDependentResources);
    pDesc->InstallSpecializedMetaOperation(eMetaOpSetObjectName, &MetaOperation_SetObjectName);
    pDesc->InstallSpecializedMetaOperation(eMetaOpAddToCache, &MetaOperation_AddToCache);
    pDesc->InstallSpecializedMetaOperation(eMetaOpObjectState, &MetaOperation_ObjectState);
    pDesc->InstallSpecializedMetaOperation(eMetaOpCollectTyped, &MetaOperation_CollectTyped);
}

void Chore_RegisterTypes() {
    MetaClassDescription_Typed<Chore>::GetMetaClassDescription();
    MetaClassDescription_Typed<ChoreResource>::GetMetaClassDescription();
    MetaClassDescription_Typed<ChoreAgent>::GetMetaClassDescription();
    MetaClassDescription_Typed<Handle<Chore>>::GetMetaClassDescription();
}
