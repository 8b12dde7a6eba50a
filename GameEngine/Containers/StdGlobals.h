// The engine-wide constants, made during static initialisation so they hold
// before the shell runs: the module property-file names and the scene keys;
// and the table of global block pools, built at start-up (Meta::Initialize)
// with the globals other subsystems add, in the fixed order they are added.
#pragma once

#include "Foundation/String.h"
#include "Foundation/Symbol.h"

class GPool;

namespace StdGlobals {

// Module property files, one per agent module.
extern String kSceneModuleFile;           // "module_scene.prop"
extern String kLightModuleFile;           // "module_light.prop"
extern String kCameraModuleFile;          // "module_camera.prop"
extern String kSelectableModuleFile;      // "module_selectable.prop"
extern String kSkeletonModuleFile;        // "module_skeleton.prop"
extern String kRenderableModuleFile;      // "module_renderable.prop"
extern String kPathToModuleFile;          // "module_path_to.prop"
extern String kNavCamModuleFile;          // "module_nav_cam.prop"
extern String kTextModuleFile;            // "module_text.prop"
extern String kRolloverModuleFile;        // "module_rollover.prop"
extern String kTriggerModuleFile;         // "module_trigger.prop"
extern String kDialogModuleFile;          // "module_dialog.prop"
extern String kFootstepsModuleFile;       // "module_footsteps.prop"
extern String kWalkAnimatorModuleFile;    // "module_walk_animator.prop"
extern String kStyleModuleFile;           // "module_style.prop"
extern String kCursorModuleFile;          // "module_cursor.prop"
extern String kLipSyncModuleFile;         // "module_lipsync.prop"
extern String kMoviePlayerModuleFile;     // "module_movieplayer.prop"
extern String kViewportModuleFile;        // "module_viewport.prop"
extern String kAfterEffectModuleFile;     // "module_after_effect.prop"
extern String kContextMenuModuleFile;     // "module_context_menu.prop"
extern String kDialogChoiceModuleFile;    // "module_dialog_choice.prop"

// The scene keys of an agent record.
extern Symbol kSceneStartPosKey;          // "Scene: Start Position"
extern Symbol kSceneStartRotKey;          // "Scene: Start Quaterion" (spelled so in files)
extern Symbol kSceneStartVisibilityKey;   // "Scene: Start Visibility"
extern Symbol kSceneTransientKey;         // "Scene: Transient"
extern Symbol kSceneAttachedKey;          // "Scene: Attached"
extern Symbol kSceneAttachedAgentKey;     // "Scene: Attach Agent"
extern Symbol kSceneAttachedNodeKey;      // "Scene: Attach Node"

// One engine-wide block pool: what its owner creates it with.
struct PoolSpec {
    const char* mpName;
    int         mElementSize;   // 0: the owner's record size
    int         mInitialCount;
    int         mGrowCount;
    int         mHeapType;
};
// The global pools, in the order they are built.
const PoolSpec* GetPoolTable(int* count);
// The table entry of a named pool, or null.
const PoolSpec* FindPoolSpec(const char* name);
// The named global pool, made from its table entry on first request with
// blocks of at least recordSize bytes; null for a name the table does not hold.
GPool* GetGlobalPool(const char* name, int recordSize);

using Initializer = void (*)();
// Adds an initializer (and the matching shutdown, may be null) to run after
// the built-in globals, in the order added.
void AddInitializer(Initializer init, Initializer shutdown);

// Builds the pools of fixed size and runs the added initializers, once;
// Shutdown runs the added shutdowns in reverse order. Pools live on: blocks
// may be freed during static teardown.
void Initialize();
void Shutdown();
bool IsInitialized();

}  // namespace StdGlobals
