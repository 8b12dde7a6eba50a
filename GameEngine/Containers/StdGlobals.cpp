// The engine-wide constants and the global pool table.
#include "Containers/StdGlobals.h"

#include <cassert>
#include <cstring>
#include <vector>

#include "Foundation/GPool.h"

namespace StdGlobals {

String kSceneModuleFile("module_scene.prop");
String kLightModuleFile("module_light.prop");
String kCameraModuleFile("module_camera.prop");
String kSelectableModuleFile("module_selectable.prop");
String kSkeletonModuleFile("module_skeleton.prop");
String kRenderableModuleFile("module_renderable.prop");
String kPathToModuleFile("module_path_to.prop");
String kNavCamModuleFile("module_nav_cam.prop");
String kTextModuleFile("module_text.prop");
String kRolloverModuleFile("module_rollover.prop");
String kTriggerModuleFile("module_trigger.prop");
String kDialogModuleFile("module_dialog.prop");
String kFootstepsModuleFile("module_footsteps.prop");
String kWalkAnimatorModuleFile("module_walk_animator.prop");
String kStyleModuleFile("module_style.prop");
String kCursorModuleFile("module_cursor.prop");
String kLipSyncModuleFile("module_lipsync.prop");
String kMoviePlayerModuleFile("module_movieplayer.prop");
String kViewportModuleFile("module_viewport.prop");
String kAfterEffectModuleFile("module_after_effect.prop");
String kContextMenuModuleFile("module_context_menu.prop");
String kDialogChoiceModuleFile("module_dialog_choice.prop");

Symbol kSceneStartPosKey("Scene: Start Position");
Symbol kSceneStartRotKey("Scene: Start Quaterion");
Symbol kSceneStartVisibilityKey("Scene: Start Visibility");
Symbol kSceneTransientKey("Scene: Transient");
Symbol kSceneAttachedKey("Scene: Attached");
Symbol kSceneAttachedAgentKey("Scene: Attach Agent");
Symbol kSceneAttachedNodeKey("Scene: Attach Node");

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
