// The run-time side of the ten simple nodes: Chore and Idle play, Logic
// applies its rule, Script runs (and may block), Wait holds, Exit ends the
// dialog, Cancel Choices withdraws the offered choices, and Start, Text and
// Notes only count.
#pragma once

#include "Animation/PlaybackController.h"
#include "DialogExecution/DlgConditionInstance.h"
#include "DialogExecution/DlgNodeInstance.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "Script/ScriptObject.h"

// Start, Text, Notes: counted in modes 1 and 3, done at once.
class DlgNodeInstanceCounting : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
};
class DlgNodeInstanceStart : public DlgNodeInstanceCounting {
public:
    using DlgNodeInstanceCounting::DlgNodeInstanceCounting;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};
class DlgNodeInstanceText : public DlgNodeInstanceCounting {
public:
    using DlgNodeInstanceCounting::DlgNodeInstanceCounting;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};
class DlgNodeInstanceNotes : public DlgNodeInstanceCounting {
public:
    using DlgNodeInstanceCounting::DlgNodeInstanceCounting;
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
};

class DlgNodeInstanceExit : public DlgNodeInstance {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;
};

// The shared start of the gated kinds: visit when visible, take a stop
// request, and settle modes 2 and 3. False when the kind's own behaviour
// is to run.
class DlgNodeInstanceGated : public DlgNodeInstance {
public:
    using DlgNodeInstance::DlgNodeInstance;
    int Update() override;

protected:
    virtual int RunUpdate() = 0;
};

class DlgNodeInstanceChore : public DlgNodeInstanceGated {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstanceGated::DlgNodeInstanceGated;
    void Pause() override;
    void Resume() override;
    void StopActivity() override;
    PlaybackController* GetController() const { return mpController.get(); }

protected:
    int RunUpdate() override;

private:
    Ptr<PlaybackController> mpController;
};

class DlgNodeInstanceIdle : public DlgNodeInstanceGated {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstanceGated::DlgNodeInstanceGated;

protected:
    int RunUpdate() override;
};

class DlgNodeInstanceLogic : public DlgNodeInstanceGated {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstanceGated::DlgNodeInstanceGated;

protected:
    int RunUpdate() override;
};

class DlgNodeInstanceScript : public DlgNodeInstanceGated {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstanceGated::DlgNodeInstanceGated;
    ScriptObject* GetThread() const { return mpThread.get(); }

protected:
    int RunUpdate() override;

private:
    Ptr<ScriptObject> mpThread;
};

class DlgNodeInstanceWait : public DlgNodeInstanceGated, public DlgConditionSetInstance {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    DlgNodeInstanceWait(DlgContext* context, const Handle<Dlg>& dlg, DlgNode* node);
    void Pause() override { PauseAllConditions(); }
    void Resume() override { ResumeAllConditions(); }

protected:
    int RunUpdate() override;
};

class DlgNodeInstanceCancelChoices : public DlgNodeInstanceGated {
public:
    void Accept(const Ptr<DlgContextVisitor>& visitor) override;
    using DlgNodeInstanceGated::DlgNodeInstanceGated;

protected:
    int RunUpdate() override;
};
