// The engine-wide constants and the global pool table.
#include "Containers/StdGlobals.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "Foundation/GPool.h"

namespace StdGlobals {

String kSceneModuleFile;
String kLightModuleFile;
String kCameraModuleFile;
String kSelectableModuleFile;
String kSkeletonModuleFile;
String kRenderableModuleFile;
String kPathToModuleFile;
String kNavCamModuleFile;
String kTextModuleFile;
String kRolloverModuleFile;
String kTriggerModuleFile;
String kDialogModuleFile;
String kFootstepsModuleFile;
String kWalkAnimatorModuleFile;
String kStyleModuleFile;
String kCursorModuleFile;
String kLipSyncModuleFile;
String kMoviePlayerModuleFile;
String kViewportModuleFile;
String kAfterEffectModuleFile;
String kContextMenuModuleFile;
String kDialogChoiceModuleFile;

Symbol kSceneStartPosKey;
Symbol kSceneStartRotKey;
Symbol kSceneStartVisibilityKey;
Symbol kSceneTransientKey;
Symbol kSceneAttachedKey;
Symbol kSceneAttachedAgentKey;
Symbol kSceneAttachedNodeKey;

namespace {

// Sizes are the records' own; a record that is larger on this build gets
// blocks of its own size from its owner.
const PoolSpec kPools[] = {
    {"QVArchive::CacheEntry", 16, 64, 0, 0},
    {"RenderObject_Mesh", 0, 1024, 64, 0},
    {"LightInstance", 156, 32, 32, 0},
    {"Selectable", 44, 32, 32, 0},
    {"LightGroup", 76, 32, 32, 0},
    {"AnimationMixerValueInfo", 32, 6144, 2048, -2},
};

struct Entry {
    Initializer mInit;
    Initializer mShutdown;
};

struct State {
    std::vector<Entry> mEntries;
    GPool* mpPools[sizeof kPools / sizeof kPools[0]] = {};
    bool mbInitialized = false;
};

State& GetState() {
    static State sState;
    return sState;
}

void BuildModuleFiles() {
    kSceneModuleFile = "module_scene.prop";
    kLightModuleFile = "module_light.prop";
    kCameraModuleFile = "module_camera.prop";
    kSelectableModuleFile = "module_selectable.prop";
    kSkeletonModuleFile = "module_skeleton.prop";
    kRenderableModuleFile = "module_renderable.prop";
    kPathToModuleFile = "module_path_to.prop";
    kNavCamModuleFile = "module_nav_cam.prop";
    kTextModuleFile = "module_text.prop";
    kRolloverModuleFile = "module_rollover.prop";
    kTriggerModuleFile = "module_trigger.prop";
    kDialogModuleFile = "module_dialog.prop";
    kFootstepsModuleFile = "module_footsteps.prop";
    kWalkAnimatorModuleFile = "module_walk_animator.prop";
    kStyleModuleFile = "module_style.prop";
    kCursorModuleFile = "module_cursor.prop";
    kLipSyncModuleFile = "module_lipsync.prop";
    kMoviePlayerModuleFile = "module_movieplayer.prop";
    kViewportModuleFile = "module_viewport.prop";
    kAfterEffectModuleFile = "module_after_effect.prop";
    kContextMenuModuleFile = "module_context_menu.prop";
    kDialogChoiceModuleFile = "module_dialog_choice.prop";
}

void BuildSceneKeys() {
    kSceneStartPosKey = Symbol("Scene: Start Position");
    kSceneStartRotKey = Symbol("Scene: Start Quaterion");
    kSceneStartVisibilityKey = Symbol("Scene: Start Visibility");
    kSceneTransientKey = Symbol("Scene: Transient");
    kSceneAttachedKey = Symbol("Scene: Attached");
    kSceneAttachedAgentKey = Symbol("Scene: Attach Agent");
    kSceneAttachedNodeKey = Symbol("Scene: Attach Node");
}

}  // namespace

const PoolSpec* GetPoolTable(int* count) {
    if (count) *count = (int)(sizeof kPools / sizeof kPools[0]);
    return kPools;
}

const PoolSpec* FindPoolSpec(const char* name) {
    if (!name) return nullptr;
    for (const PoolSpec& p : kPools)
        if (std::strcmp(p.mpName, name) == 0) return &p;
    return nullptr;
}

GPool* GetGlobalPool(const char* name, int recordSize) {
    const PoolSpec* spec = FindPoolSpec(name);
    if (!spec) return nullptr;
    GPool*& pool = GetState().mpPools[spec - kPools];
    if (!pool) {
        const int size = spec->mElementSize > recordSize ? spec->mElementSize : recordSize;
        pool = new GPool(true, spec->mpName, size, spec->mInitialCount, spec->mGrowCount, (HeapType)spec->mHeapType);
    }
    assert(pool->GetBlockSize() >= recordSize);
    return pool;
}

void AddInitializer(Initializer init, Initializer shutdown) {
    State& s = GetState();
    s.mEntries.push_back({init, shutdown});
    if (s.mbInitialized && init) init();  // added late: built at once
}

void Initialize() {
    State& s = GetState();
    if (s.mbInitialized) return;
    s.mbInitialized = true;
    BuildModuleFiles();
    BuildSceneKeys();
    for (const PoolSpec& p : kPools)
        if (p.mElementSize > 0) GetGlobalPool(p.mpName, p.mElementSize);
    for (size_t i = 0; i < s.mEntries.size(); ++i)
        if (s.mEntries[i].mInit) s.mEntries[i].mInit();
}

void Shutdown() {
    State& s = GetState();
    if (!s.mbInitialized) return;
    for (size_t i = s.mEntries.size(); i-- > 0;)
        if (s.mEntries[i].mShutdown) s.mEntries[i].mShutdown();
    s.mbInitialized = false;
}

bool IsInitialized() { return GetState().mbInitialized; }

}  // namespace StdGlobals
