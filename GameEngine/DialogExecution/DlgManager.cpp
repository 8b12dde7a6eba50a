// The game's dialog executor: start-up, the per-frame pass, deferred stops,
// and what the start and end of a running dialog bring with them.
#include "DialogExecution/DlgManager.h"

#include "DialogExecution/DlgContextVisitor.h"
#include "DialogExecution/DlgExecutionServices.h"
#include "DialogExecution/DlgInstance.h"
#include "DialogExecution/DlgNodeInstanceChoices.h"
#include "DialogGraph/Dlg.h"
#include "DialogGraph/DlgGraphServices.h"
#include "DialogGraph/DlgNodeChainContext.h"
#include "DialogGraph/DlgNodeExchange.h"
#include "DialogGraph/DlgUtils.h"
#include "DialogGraph/DlgVisibilityConditions.h"
#include "Script/ScriptManager.h"

DlgManager* DlgManager::mspManager = nullptr;
const char* const DlgManager::kAllDlgStateLogicKey = "all_dlg_state.prop";

DlgManager::DlgManager() { mStateMask.mFlags = 3; }

DlgManager::~DlgManager() {
    if (mspManager == this) mspManager = nullptr;
}

void DlgManager::Initialize() {
    DialogExecution_RegisterTypes();
    GetDlgGraphServices().EvaluateDownstream = &DlgManager::EvaluateDownstream;
    if (DlgUtils::Dialog20Enabled() && !mspManager) mspManager = new DlgManager();
    DlgContext::Initialize();
    DlgNodeChainContext::Initialize();
    DlgDownstreamVisibilityConditions::Initialize();
    DlgNode::Shutdown();
    DlgChild::Shutdown();
    DialogGraph_RegisterClasses();
    if (mspManager) mspManager->mbInitialized = true;
}

void DlgManager::Shutdown() {
    if (DlgManager* m = mspManager; m && m->mbInitialized) {
        DlgCallbacks::Shutdown();
        m->RemoveAll();
        DlgContext::Shutdown();
        m->mbInitialized = false;
        mspManager = nullptr;
        delete m;
    }
    DlgNode::Shutdown();
    DlgChild::Shutdown();
}

PropertySet* DlgManager::GetAllDlgState() {
    if (PropertySet* set = GetDlgExecutionServices().GetRuntimeProperties(kAllDlgStateLogicKey)) return set;
    // Without game rules (tools, tests) the state lives here, outside save games.
    static PropertySet sLocal;
    return &sLocal;
}

UID::Generator& DlgManager::GetIDGenerator() {
    static UID::Generator sOwn;
    return mspManager ? static_cast<UID::Generator&>(*mspManager) : sOwn;
}

void DlgManager::OnChangeScenes() {
    if (mspManager) mspManager->StopAllDlgs(true);
    DlgNodeExchange::ClearAgentRemap();
}

bool DlgManager::EvaluateDownstream(DlgContext* context, int& budget, const DlgNodeCriteria& criteria,
                                    const DlgObjID& start) {
    if (!context || !context->GetDlg()) return false;
    PropertySet* state = context->GetStateSet();
    UID::Generator* generator = nullptr;
    Ptr<DlgContext> eval = new DlgContext(context->GetDlgHandle(), DlgContext::eModeEvaluate, generator, state);
    eval->SetRemainingNodesCount(budget);
    static DlgExecutor sFallback;
    sFallback.mStateMask.mFlags = 3;
    DlgExecutor& executor = mspManager ? static_cast<DlgExecutor&>(*mspManager) : sFallback;
    const NodeAndDlg found = executor.EvaluateDlg(eval, Handle<Dlg>(), criteria, start, false);
    budget = eval->GetRemainingNodesCount();
    return found.mpNode != nullptr;
}

void DlgManager::PeriodicCall() {
    mbInPeriodic = true;
    const std::vector<Ptr<DlgInstance>> walk = mInstances;
    for (const Ptr<DlgInstance>& instance : walk) DlgNodeInstanceChoices::PeriodicCallPerInstance(instance.get());
    UpdateInstances();
    mbInPeriodic = false;
    const std::vector<StopCommand> commands = std::move(mStopCommands);
    mStopCommands.clear();
    for (const StopCommand& c : commands) StopDlg(c.mInstanceID, c.mbStopNow);
}

void DlgManager::StopDlg(int id, bool now) {
    if (mbInPeriodic) mStopCommands.push_back({id, now});
    else DlgExecutor::StopDlg(id, now);
}

void DlgManager::InstanceBeginning(const Ptr<DlgInstance>& instance) {
    if (instance->GetMode() == DlgContext::eModeRun) DlgCallbacks::cbDlgBegin(instance->GetID());
}

void DlgManager::InstanceEnding(const Ptr<DlgInstance>& instance) {
    if (instance->GetMode() != DlgContext::eModeRun) return;
    DlgNodeInstanceChoices::OnInstanceEnding(instance.get());
    GetDlgExecutionServices().StopIdleGroup(instance->GetUniqueContextSymbol());
    DlgCallbacks::cbDlgEnd(instance->GetID());
    std::vector<String> scripts;
    instance->GetPostExitScripts(scripts);
    for (const String& s : scripts)
        if (!s.empty()) ScriptManager::Execute(s);
}
