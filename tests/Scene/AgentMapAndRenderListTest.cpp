// The agent map and a scene's render-object list against simple models: of
// agents sharing a name the oldest live one is found, whatever leaves or is
// renamed; render objects stay ordered by layer, joining order within a layer.
#include "SceneFixture.h"

#include <algorithm>
#include <random>

#include "Render/RenderObjectInterface.h"

namespace {

class AgentMapTest : public SceneFixture {};

TEST_F(AgentMapTest, OldestLiveAgentOfANameIsFoundAfterLeavesAndRenames) {
    Scene* scene = NewScene("map.scene");
    std::vector<Ptr<Agent>> live;  // allocation order, as the model
    for (const char* name : {"twin", "solo", "twin", "TWIN", "twin"}) live.push_back(Agent::AllocateAgent(name, scene));
    // The oldest live agent holding the name, by the model.
    auto oldest = [&](const char* name) -> Agent* {
        for (const Ptr<Agent>& a : live)
            if (a && a->GetNameSymbol() == Symbol(name)) return a.get();
        return nullptr;
    };
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* name : {"twin", "solo", "other"}) EXPECT_EQ(Agent::FindAgent(Symbol(name)), oldest(name)) << name;
    };
    check("allocated");
    live[1]->SetName("twin");  // joins behind the older twin
    check("solo renamed to twin");
    live[0]->SetName("Twin");  // another case of its own name keeps its place
    check("case change");
    Agent::FreeAgent(live[0]);
    check("oldest freed");
    live[2]->SetName("other");
    check("holder renamed away");
    live[2]->SetName("twin");  // back: it waits by its age, not by when it returned
    check("renamed back");
    Agent::FreeAgent(live[1]);
    Agent::FreeAgent(live[2]);
    check("two more freed");
    Agent::FreeAgent(live[4]);
    Agent::FreeAgent(live[3]);
    check("all freed");
}

// A render object whose layer the test sets.
class Marker : public RenderObjectInterface {
public:
    Marker(Scene* scene, int id) : RenderObjectInterface(scene), mId(id) {}
    void DoRender(RenderPass) override {}
    int mId;
};

TEST_F(AgentMapTest, RenderObjectsStayInLayerOrderThroughJoinsMovesAndLeaves) {
    Scene* scene = NewScene("render.scene");
    std::vector<std::unique_ptr<Marker>> objects;
    // The model: a stable sort by layer of the objects in order of (re)joining.
    std::vector<Marker*> joined;
    auto expected = [&] {
        std::vector<Marker*> order = joined;
        std::stable_sort(order.begin(), order.end(), [](Marker* a, Marker* b) { return a->GetRenderLayer() < b->GetRenderLayer(); });
        return order;
    };
    std::mt19937 rng(5);
    for (int step = 0; step < 600; ++step) {
        const unsigned op = rng() % 4;
        if (op == 0 || joined.size() < 3) {
            objects.push_back(std::make_unique<Marker>(scene, step));
            joined.push_back(objects.back().get());  // layer 0 on joining
            if (rng() % 2) {
                objects.back()->SetRenderLayer((int)(rng() % 7) - 3);
                std::erase(joined, objects.back().get());
                joined.push_back(objects.back().get());
            }
        } else if (op == 1) {
            Marker* m = joined[rng() % joined.size()];
            const int layer = (int)(rng() % 7) - 3;
            if (layer != m->GetRenderLayer()) {
                std::erase(joined, m);
                joined.push_back(m);
            }
            m->SetRenderLayer(layer);
        } else {
            Marker* m = joined[rng() % joined.size()];
            std::erase(joined, m);
            std::erase_if(objects, [m](const std::unique_ptr<Marker>& o) { return o.get() == m; });
        }
        const std::list<SceneRenderObject*>& list = scene->GetRenderObjects();
        const std::vector<Marker*> want = expected();
        ASSERT_EQ(list.size(), want.size()) << "step " << step;
        ASSERT_TRUE(std::equal(list.begin(), list.end(), want.begin())) << "step " << step;
    }
    objects.clear();
    EXPECT_TRUE(scene->GetRenderObjects().empty());
}

}  // namespace
