// Playing chores: binding roles to world agents, the per-frame update,
// completion, and chores nested as resources of other chores.
#include "Animation/ChoreInst.h"

#include <algorithm>
#include <vector>

#include "Animation/AnimationManager.h"
#include "Animation/AnimationServices.h"
#include "Animation/Chore.h"
#include "Foundation/ConsoleBase.h"
#include "Render/RenderDevice.h"
#include "Render/RenderObject_Mesh.h"
#include "Scene/Agent.h"
#include "Scene/Scene.h"

ChoreInst::List ChoreInst::smChoreInstList;

namespace {
// Chores whose roles are being merged now: a chore that reaches itself through
// its resources plays once, not without end.
std::vector<const Chore*>& MergingChores() {
    static std::vector<const Chore*> sMerging;
    return sMerging;
}
struct MergeScope {
    explicit MergeScope(const Chore* c) { MergingChores().push_back(c); }
    ~MergeScope() { MergingChores().pop_back(); }
};
bool IsMerging(const Chore* c) {
    const auto& m = MergingChores();
    return std::find(m.begin(), m.end(), c) != m.end();
}
}  // namespace

ChoreInst::ChoreInst() {
    smChoreInstList.push_back(this);
    mbInList = true;
}

ChoreInst::~ChoreInst() {
    mbDestroying = true;
    Clear();
    Unlink();
    mpController = nullptr;
    mhChore.Clear();
}

void ChoreInst::Unlink() {
    if (!mbInList) return;
    smChoreInstList.remove_linked(this);   // O(1) wherever it lies
    mbInList = false;
}

void ChoreInst::SetChore(const HandleBase& chore) {
    mhChore = chore;
    mpChore = mhChore.GetObject();
}

Chore* ChoreInst::GetChore() const { return mpChore; }

void ChoreInst::SetController(Ptr<PlaybackController> controller) {
    mpController = controller;
    if (mpController) mpController->mPlaybackCompletedCallbacks.AddCallback(this, &ChoreInst::PlaybackCompleted);
}

void ChoreInst::Build(const Map<String, String>* remap) {
    Chore* chore = GetChore();
    if (!chore) return;
    for (int i = 0; i < chore->GetNumAgents(); ++i) {
        ChoreAgent* role = chore->GetAgent(i);
        String name = role->mAgentName;
        if (remap) {
            auto it = remap->find(name);
            if (it != remap->end()) {
                ConsoleMessage(2) << "Remapping chore agent \"" << role->mAgentName << "\" to world agent \""
                                  << it->second << "\"\n";
                name = it->second;
            }
        }
        if (name.empty() || name == "__skip") continue;
        Agent* agent = Agent::FindAgent(Symbol(name));
        if (name.find(".scene") != String::npos && !(agent && !agent->IsFromReferencedScene())) {
            if (Scene* bottom = Scene::GetBottomScene()) {
                agent = bottom->GetAgent();
                if (agent)
                    ConsoleMessage(2) << "ChoreInst::Build() - " << name
                                      << " not found! Replacing with current scene: " << agent->GetName() << "\n";
            }
        }
        if (!agent) {
            ConsoleMessage(0) << chore->mName << ": Chore agent \"" << name << "\" could not be found in the world.\n";
            continue;
        }
        ChoreAgentInst* inst = BuildAgentInst(role, agent);
        if (!inst) continue;
        if (AnimationManager* manager = AnimationManager::GetManager(agent, true))
            manager->ApplyAnimation(mpController, inst, -1);
    }
}

ChoreAgentInst* ChoreInst::BuildAgentInst(ChoreAgent* role, Agent* agent) {
    Chore* chore = GetChore();
    if (!chore || !role || !agent) return nullptr;
    mAgentNameMap[role->mAgentName] = agent->GetName();
    Ptr<ChoreAgentInst> inst = chore->CreateAgentInstance(role, agent, mpController);
    if (!inst) return nullptr;
    inst->mpChoreInst = this;
    mAgentInsts.push_back(inst.get());
    if (Node* node = agent->GetNode())
        if (RenderObject_Mesh* mesh = node->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false))
            mesh->PrepareToRender();
    inst->SetController(mpController);
    return inst;
}

ChoreAgentInst* ChoreInst::GetChoreAgentInst(const Agent* agent) const {
    for (ChoreAgentInst* i = mAgentInsts.head(); i; i = mAgentInsts.next(i))
        if (i->GetAgent() == agent) return i;
    return nullptr;
}

ChoreAgentInst* ChoreInst::GetAgentInst(const String& agentName) const {
    for (ChoreAgentInst* i = mAgentInsts.head(); i; i = mAgentInsts.next(i))
        if (i->GetAgent() && i->GetAgent()->GetName() == agentName) return i;
    return nullptr;
}

String ChoreInst::GetRemappedAgentName(const String& roleName) const {
    auto it = mAgentNameMap.find(roleName);
    return it == mAgentNameMap.end() ? roleName : it->second;
}

void ChoreInst::Update() {
    if (!mpController || !mpController->IsActive()) return;
    for (ChoreAgentInst* i = mAgentInsts.head(); i; i = mAgentInsts.next(i)) i->Update();
}

void ChoreInst::UpdateChoreInstances() {
    for (ChoreInst* c = smChoreInstList.head(); c;) {
        ChoreInst* next = smChoreInstList.next(c);
        c->Update();
        c = next;
    }
}

void ChoreInst::PlaybackCompleted(PlaybackController* controller) {
    if (controller) controller->mPlaybackCompletedCallbacks.RemoveCallback(this, &ChoreInst::PlaybackCompleted);
    mpController = nullptr;
    if (Chore* chore = GetChore()) {
        if (chore->mRenderDelay > RenderDevice::mRenderDelayFrames) RenderDevice::mRenderDelayFrames = chore->mRenderDelay;
        if (chore->mFlags.mFlags & Chore::eResetNavCams) {
            ConsoleMessage(0) << "PlaybackCompleted" << ": \"" << chore->mName << "\" is reseting nav cameras...\n";
            GetAnimationServices().mChoreInst.mResetNavCams();
        }
    }
    Unlink();
}

void ChoreInst::ClearAgentInsts() {
    while (ChoreAgentInst* i = mAgentInsts.pop_front()) delete i;
    mAgentNameMap.clear();
}

void ChoreInst::Clear() {
    if (!mpController || mbDestroying) {
        ClearAgentInsts();
        return;
    }
    // Completion releases mpController; this count keeps the controller, and
    // with it this instance, alive until the agent instances are gone.
    Ptr<PlaybackController> keep = mpController;
    keep->DoPlaybackEnd();
    keep->DoPlaybackCompleted();
    ClearAgentInsts();
    keep = nullptr;
    PlaybackController::GarbageCollect();
}

void ChoreInst::InternalGetMetaClassDescription(MetaClassDescription*) {}

// ---- Creating instances

Ptr<ChoreInst> Chore::CreateInstance(int priority, const Map<String, String>* remap, PlaybackController* controller,
                                     const Symbol*) {
    if (!controller) return nullptr;
    ChoreInst* inst = new ChoreInst();
    controller->AddObjData(inst, Symbol::EmptySymbol);
    inst->SetChore(Handle<Chore>(GetOrMakeHandleObjectInfo()));
    LoadResources();
    inst->SetController(controller);
    {
        MergeScope scope(this);
        inst->Build(remap ? remap : spAgentNameRemap);
    }
    controller->SetName(Symbol(mName));
    controller->SetPriority(priority);
    controller->SetLength(mLength);
    if (mFlags.mFlags & ePauseAtEnd) controller->mFlags |= PlaybackController::ePauseAtEnd;
    else controller->mFlags &= ~PlaybackController::ePauseAtEnd;
    return inst;
}

MetaOpResult Chore::MetaOperation_AddToChoreInst(void* pObj, const MetaClassDescription*,
                                                 const MetaMemberDescription*, void* pUserData) {
    Chore* inner = static_cast<Chore*>(pObj);
    ChoreAgentInst* outer = static_cast<ChoreAgentInst*>(pUserData);
    if (!inner || !outer || !outer->mpResourceController || !outer->GetAgent()) return eMetaOp_Succeed;
    if (IsMerging(inner)) {
        ConsoleMessage(0) << "Chore::AddToChoreInst: \"" << inner->mName << "\" plays itself; not nested again\n";
        return eMetaOp_Succeed;
    }
    MergeScope scope(inner);
    PlaybackController* c = outer->mpResourceController;
    ChoreInst* inst = new ChoreInst();
    c->AddObjData(inst, Symbol::EmptySymbol);
    inst->SetChore(Handle<Chore>(inner->GetOrMakeHandleObjectInfo()));
    inst->SetController(c);
    const String outerRole = outer->GetChoreAgent() ? outer->GetChoreAgent()->mAgentName : String();
    int role = inner->FindAgent(outerRole);
    if (role < 0) role = inner->FindAgent("default");
    if (role < 0) return eMetaOp_Succeed;
    inst->BuildAgentInst(inner->GetAgent(role), outer->GetAgent());
    if (ChoreAgentInst* innerInst = inst->GetChoreAgentInst(outer->GetAgent()))
        Animation::MetaOperation_AddToChoreInst(innerInst, nullptr, nullptr, outer);
    return eMetaOp_Succeed;
}
