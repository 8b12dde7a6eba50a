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
    // The value types and the graph's evaluation hook are the engine's own
    // set-up, needed whether or not the system runs.
    DialogExecution_RegisterTypes();
    GetDlgGraphServices().EvaluateDownstream = &DlgManager::EvaluateDownstream;
    if (!DlgUtils::Dialog20Enabled() || mspManager) return;
    mspManager = new DlgManager();
    DlgContext::Initialize();
    DlgNodeChainContext::Initialize();
    DlgDownstreamVisibilityConditions::Initialize();
    // Kinds a tool registered before are replaced, not listed twice.
    DlgNode::Shutdown();
    DlgChild::Shutdown();
    DialogGraph_RegisterClasses();
    mspManager->mbInitialized = true;
}

void DlgManager::Shutdown() {
    DlgManager* m = mspManager;
    if (!m || !m->mbInitialized) return;
    DlgCallbacks::Shutdown();
    m->RemoveAll();
    DlgContext::Shutdown();
    DlgNode::Shutdown();
    DlgChild::Shutdown();
    m->mbInitialized = false;
    mspManager = nullptr;
    delete m;
}

Handle<PropertySet> DlgManager::GetAllDlgState() {
    Handle<PropertySet> set = GetDlgExecutionServices().GetRuntimeProperties(kAllDlgStateLogicKey);
    if (set.GetObject()) return set;
    // Without game rules (tools, tests) the state lives here, outside save games.
    static PropertySet sLocal;
    static const Handle<PropertySet> sLocalHandle(&sLocal, String(kAllDlgStateLogicKey), true);
    return sLocalHandle;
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
    const DlgInstance* last = nullptr;
    while (Ptr<DlgInstance> instance = NextInstance(last)) {
        last = instance.get();
        DlgNodeInstanceChoices::PeriodicCallPerInstance(instance.get());
    }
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
