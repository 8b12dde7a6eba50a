// One playing chore: its roles bound to world agents, an agent instance per
// bound role applied through the agent's animation manager, all timed by one
// controller that the instance hangs on as object data.
#pragma once

#include "Animation/ChoreAgentInst.h"
#include "Animation/PlaybackController.h"
#include "Containers/LinkedListBase.h"
#include "Containers/Map.h"
#include "Foundation/Service.h"
#include "ObjectModel/Handle.h"

class Agent;
class Chore;
class ChoreAgent;

class ChoreInst : public ListNode<ChoreInst, 0> {
public:
    // What completion needs of the layers above, filled in by ConnectServices.
    struct Services {
        Service<void()> mResetNavCams;
        // A chore that moves an agent's root takes it over from the walk animator.
        Service<void(Agent*)> mResetWalkAnimator;
    };

    ChoreInst();
    ChoreInst(const ChoreInst&) = delete;
    ChoreInst& operator=(const ChoreInst&) = delete;
    ~ChoreInst();

    void SetChore(const HandleBase& chore);
    Chore* GetChore() const;
    void SetController(Ptr<PlaybackController> controller);
    PlaybackController* GetController() const { return mpController; }
    void Build(const Map<String, String>* remap);
    ChoreAgentInst* BuildAgentInst(ChoreAgent* role, Agent* agent);
    ChoreAgentInst* GetChoreAgentInst(const Agent* agent) const;
    ChoreAgentInst* GetAgentInst(const String& agentName) const;
    String GetRemappedAgentName(const String& roleName) const;
    int GetNumAgentInsts() const { return mAgentInsts.GetNumElements(); }
    bool IsInList() const { return mbInList; }

    void Update();
    static void UpdateChoreInstances();
    void PlaybackCompleted(PlaybackController* controller);
    // Completes the chore when it still plays and deletes the agent instances.
    // The instance may be freed by the collection that follows: use nothing of it after.
    void Clear();

    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    using List = LinkedListBase<ChoreInst, 0>;
    static List smChoreInstList;

    Map<String, String> mAgentNameMap;

private:
    void ClearAgentInsts();
    void Unlink();

    HandleLock<Chore>                 mhChore;
    Chore*                            mpChore = nullptr;   // also for a chore without a record
    Ptr<PlaybackController>           mpController;
    LinkedListBase<ChoreAgentInst, 0> mAgentInsts;
    bool                              mbInList = false;
    bool                              mbDestroying = false;
};

inline void PtrModifyRefCount(ChoreInst*, int) {}
