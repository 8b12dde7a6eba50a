// Start-up registration of the engine's types. Subsystems add their
// installers and registrations, and the engine calls Meta::Initialize (the
// engine-wide globals and every type) and Meta::Initialize2 (the resource
// types); each runs once per life of the type registry. What is added after
// its registration ran runs at once.
#pragma once

namespace Meta {

// The intrinsic installers run in this order.
enum InstallerStage {
    eInstall_Serialize,
    eInstall_ToString,
    eInstall_FromString,
    eInstall_MouseWheel,
    eInstall_ObjectState,
    eInstall_CreateKeyFramedValue,
    eInstall_CreateAnimMixer,
    eInstall_AllocHandleObjectInfo,
    eInstall_Equivalence,
    eInstall_Interpolate,
    eInstall_ConvertFrom,
    eInstall_Comparison,
    eInstall_Arithmetic,
    eInstall_CreateAnimAdditiveMixer,
    eInstall_NumStages
};

using Registration = void (*)();

// Adds an installer to a stage; installers of one stage run in the order added.
void AddIntrinsicInstaller(InstallerStage stage, Registration fn);
// Type registrations Initialize runs after the installers, in the order added.
void AddTypeRegistration(Registration fn);
// Resource-type registrations Initialize2 runs, in the order added.
void AddResourceTypeRegistration(Registration fn);

// Builds the engine-wide globals, runs the installers stage by stage, then
// registers every type.
void Initialize();
// Registers the resource types.
void Initialize2();
bool IsInitialized();
bool IsInitialized2();

}  // namespace Meta
