// Running node-based dialogs. The manager's frame with 20 (200, 2 000)
// dialogs that each have two choices standing, against the 2 % of a 60 Hz
// frame it may take; one evaluation among as many running dialogs; and the
// unplayed-content search over dialogs of 1 000, 10 000 and 100 000 nodes,
// against a plain walk that looks every node up once, with the node
// instances the search evaluates per node.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "DialogExecution/DlgInstance.h"
#include "DialogExecution/DlgManager.h"
#include "DialogGraph/DlgActionNodes.h"
#include "DialogGraph/DlgNodeChoices.h"
#include "DialogGraph/DlgStructuralNodes.h"
#include "DialogGraph/DlgUtils.h"
#include "Foundation/ConsoleBase.h"

namespace {

DlgObjID Id(const std::string& s) { return DlgObjID(String(s)); }

template <class T>
T* Add(Dlg& dlg, const std::string& id) {
    T* n = new T();
    n->GetID() = Id(id);
    n->mName = Symbol(String(id));
    n->Initialize();
    dlg.AddNode(n);
    dlg.AddNodeToLookupMaps(n);
    return n;
}

void Link(DlgNode* a, DlgNode* b) {
    a->mNext = DlgNodeLink(b->GetID(), 1);
    b->mPrev = DlgNodeLink(a->GetID(), 1);
}

DlgChoice* AddChoice(DlgNodeChoices* c, const std::string& id, DlgNode* target, bool input) {
    auto* ch = new DlgChoice();
    ch->GetID() = Id(id);
    ch->mLink = DlgNodeLink(target->GetID(), 1);
    target->mPrev = DlgNodeLink(ch->GetID(), 1);
    if (input) ch->AddCondition(new DlgConditionInput());
    c->mChoices.AddChild(ch);
    return ch;
}

void EnsureManager() {
    static bool done = false;
    if (done) return;
    done = true;
    ConsoleBase::Get().SetEchoToStdErr(false);
    DialogGraph_RegisterTypes();
    DlgUtils::Dialog20SetEnabled(true);
    DlgManager::Initialize();
}

// start -> choices {two choices, each to a Script node} -> wait (forever).
struct StandingDialog {
    Dlg dlg;
    Handle<Dlg> handle;
    DlgNode* start;
    StandingDialog() : handle(&dlg, String("bench.dlog"), true) {
        start = Add<DlgNodeStart>(dlg, "start");
        auto* choices = Add<DlgNodeChoices>(dlg, "choices");
        auto* wait = Add<DlgNodeWait>(dlg, "wait");
        wait->AddCondition(new DlgConditionInput());
        Link(start, choices);
        Link(choices, wait);
        for (int i = 0; i < 2; ++i) AddChoice(choices, "c" + std::to_string(i), Add<DlgNodeScript>(dlg, "s" + std::to_string(i)), true);
        dlg.UpdateChildLookupMap();
    }
};

void BM_ManagerFrameWithStandingChoices(benchmark::State& state) {
    EnsureManager();
    DlgManager& m = *DlgManager::GetManager();
    StandingDialog d;
    std::vector<int> ids;
    for (int i = 0; i < state.range(0); ++i)
        ids.push_back(m.RunDlg(new DlgContext(d.handle, DlgContext::eModeRun), d.start->GetID(), true));
    m.PeriodicCall();
    for (auto _ : state) m.PeriodicCall();
    // The budget: 2 % of 16.67 ms is 333 us per frame.
    state.counters["dialogs"] = (double)ids.size();
    state.counters["running"] = m.GetNumInstances();
    m.RemoveAll();
}
BENCHMARK(BM_ManagerFrameWithStandingChoices)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One evaluation on the manager (what a script's evaluate or unplayed-content
// query runs) while 20 (200, 2 000) dialogs stand: the evaluation's instance
// joins the running ones and leaves them again. Out of line, so a profiler
// can tell the measured evaluations from those that start the dialogs.
[[gnu::noinline]] DlgNode* EvaluateAmongRunning(DlgManager& m, const Ptr<DlgContext>& ctx,
                                                const DlgNodeCriteria& criteria, const DlgObjID& start) {
    return m.EvaluateDlg(ctx, Handle<Dlg>(), criteria, start, false).mpNode;
}

void BM_EvaluateAmongRunningDialogs(benchmark::State& state) {
    EnsureManager();
    DlgManager& m = *DlgManager::GetManager();
    StandingDialog d;
    for (int i = 0; i < state.range(0); ++i)
        m.RunDlg(new DlgContext(d.handle, DlgContext::eModeRun), d.start->GetID(), true);
    m.PeriodicCall();
    Ptr<DlgContext> ctx = new DlgContext(d.handle, DlgContext::eModeEvaluate);
    DlgNodeCriteria criteria;
    criteria.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    criteria.AddClassID(DlgConstants::eDlgNodeWait);
    for (auto _ : state) benchmark::DoNotOptimize(EvaluateAmongRunning(m, ctx, criteria, d.start->GetID()));
    state.counters["running"] = m.GetNumInstances();
    m.RemoveAll();
}
BENCHMARK(BM_EvaluateAmongRunningDialogs)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A tree of Choices nodes: choice j of node i leads through a Text node to
// Choices node 2i + 1 + j. Every Text has been played, so the search must
// look at everything and answer false.
struct ChoiceTree {
    Dlg dlg;
    Handle<Dlg> handle;
    DlgNodeChoices* root = nullptr;
    int nodes = 0;
    explicit ChoiceTree(int count) : handle(&dlg, String("tree.dlog"), true) {
        const int m = count / 3;
        std::vector<DlgNodeChoices*> c(m);
        for (int i = 0; i < m; ++i) c[i] = Add<DlgNodeChoices>(dlg, "C" + std::to_string(i));
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < 2; ++j) {
                auto* t = Add<DlgNodeText>(dlg, "T" + std::to_string(i) + "_" + std::to_string(j));
                AddChoice(c[i], "c" + std::to_string(i) + "_" + std::to_string(j), t, false);
                if (2 * i + 1 + j < m) Link(t, c[2 * i + 1 + j]);
            }
        dlg.UpdateChildLookupMap();
        root = c[0];
        nodes = dlg.GetNumNodes();
    }
};

DlgNodeCriteria TextCriteria() {
    DlgNodeCriteria c;
    c.mDefaultResult.mVal = DlgNodeCriteria::eDefaultToNotPass;
    c.AddClassID(DlgConstants::eDlgNodeText);
    return c;
}

void BM_LeadsToUnplayedNode(benchmark::State& state) {
    EnsureManager();
    ChoiceTree tree((int)state.range(0));
    Ptr<DlgContext> ctx = new DlgContext(tree.handle, DlgContext::eModeEvaluate);
    for (int i = 0; i < tree.dlg.GetNumNodes(); ++i) ctx->IncrementIDExecutionCount(tree.dlg.GetNode(i)->GetID());
    const DlgNodeCriteria criteria = TextCriteria();
    DlgManager& m = *DlgManager::GetManager();
    long long visits = 0;
    for (auto _ : state) {
        const long long before = DlgExecutor::msNodeInstancesEvaluated;
        const bool r = m.LeadsToUnplayedNode(ctx, Handle<Dlg>(), criteria, tree.root->GetID(),
                                             tree.root->mChoices.GetChild(0)->GetID(), 64, false);
        benchmark::DoNotOptimize(r);
        visits = DlgExecutor::msNodeInstancesEvaluated - before;
    }
    state.counters["nodes"] = tree.nodes;
    state.counters["visits_per_node"] = (double)visits / tree.nodes;
}
BENCHMARK(BM_LeadsToUnplayedNode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The baseline: every node looked up once by id and its links read.
void BM_BaselineWalkEveryNode(benchmark::State& state) {
    EnsureManager();
    ChoiceTree tree((int)state.range(0));
    for (auto _ : state) {
        long long links = 0;
        for (int i = 0; i < tree.dlg.GetNumNodes(); ++i) {
            DlgNode* n = tree.dlg.FindNode(tree.dlg.GetNode(i)->GetID());
            std::vector<DlgObjID> out;
            links += n->GetLinks(out);
        }
        benchmark::DoNotOptimize(links);
    }
}
BENCHMARK(BM_BaselineWalkEveryNode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
