// The scene life cycle: a scene opened by script through the deferred path,
// requests and their order, priorities, queued deletion (with the repeated
// and case-clashing requests), referenced scenes and their loops, bad records.
#include "SceneFixture.h"

#include "Game/GameEngine.h"
#include "Render/RenderObject_Mesh.h"

namespace {

// Module set-up recorder: which module ran for which agent, in order.
std::vector<std::pair<int, std::string>> gModuleCalls;
AgentModuleSetupFn gOriginal[kNumAgentModules];
template <int I>
void RecordModule(Ptr<Agent>& agent, Handle<PropertySet>& props) {
    gModuleCalls.emplace_back(I, agent->GetName());
    if (gOriginal[I]) gOriginal[I](agent, props);
}
template <int... I>
void InstallRecorders(std::integer_sequence<int, I...>) {
    ((gOriginal[I] = GetAgentModule(I).mpSetup, GetAgentModule(I).mpSetup = &RecordModule<I>), ...);
}
void RemoveRecorders() {
    for (int i = 0; i < kNumAgentModules; ++i) GetAgentModule(i).mpSetup = gOriginal[i];
}

class SceneLife : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        Run("events = {} function log(e) events[#events + 1] = e end");
    }
    std::string Events() { return Run("return table.concat(events, ',')"); }

    // Writes a scene file whose scene agent inherits the scene module.
    void WriteScene(const String& file, const String& name, std::initializer_list<const char*> agents,
                    std::initializer_list<const char*> refs = {}) {
        Scene s;
        s.SetName(name);
        Handle<PropertySet> sceneClass = mpCache->ExistObject("scene_class.prop")
                                             ? Handle<PropertySet>("scene_class.prop")
                                             : ClassSet("scene_class.prop", {"module_scene.prop"});
        s.AddAgent(name, sceneClass);
        Handle<PropertySet> none;
        for (const char* a : agents) s.AddAgent(a, none);
        for (const char* r : refs) s.mReferencedScenes.Push_Back(HandleLock<Scene>(String(r)));
        ASSERT_TRUE(Save(s, file));
    }
    Scene* Load(const String& file) { return Handle<Scene>(file).GetObject(); }
    static std::vector<String> ActiveNames() {
        std::vector<String> names;
        for (Scene* s : Scene::msActiveSceneList) names.push_back(s->GetName());
        return names;
    }
    // An initialized scene with the agent "Door" and a second record, "DOOR",
    // whose name differs only in case.
    Scene* SceneWithCaseClash(Ptr<Agent>& door, Scene::AgentInfo*& other) {
        Scene* s = NewScene("S");
        s->Initialize();
        Handle<PropertySet> none;
        door = s->CreateAgent("Door", none, Vector3::Zero, Quaternion::kIdentity, false);
        other = new Scene::AgentInfo();
        other->mAgentName = "DOOR";
        other->mAgentNameSymbol = Symbol("DOOR");
        s->GetAgentList().push_back(other);
        s->IndexAgentInfo(other);
        return s;
    }
};

TEST_F(SceneLife, OpenedByScriptThroughTheDeferredPath) {
    Handle<PropertySet> camClass = ClassSet("cam_class.prop", {"module_camera.prop", "module_renderable.prop"});
    camClass->SetKeyValue(Symbol("Field of View"), 50.0f);
    Handle<PropertySet> meshClass = ClassSet("mesh_class.prop", {"module_renderable.prop"});
    {
        Scene s;
        s.SetName("World");
        Handle<PropertySet> sceneClass = ClassSet("scene_class.prop", {"module_scene.prop"});
        s.AddAgent("World", sceneClass);
        s.AddAgent("Cam", camClass);
        s.AddAgent("Box", meshClass);
        Scene::AgentInfo* scene = s.FindAgentInfo(Symbol("World"));
        scene->mAgentSceneProps.SetKeyValue(Symbol("Scene Render Priority"), 3);
        scene->mAgentSceneProps.SetKeyValue(Symbol("Active Camera"), String("World:Cam"));
        ASSERT_TRUE(Save(s, "world.scene"));
    }
    Run("function EngineOnScenePreOpen(name) log('pre ' .. name) end "
        "function EngineOnSceneOpenFinished(s) log('open ' .. table.concat(SceneGetAgentNames(s), ' ')) end "
        "agents = {} function OnSetupAgent(a) log('setup') agents[#agents + 1] = a end "
        "function Second(a) log('second') end");
    AddAgentSetupCallback("OnSetupAgent");
    AddAgentSetupCallback("Second");
    InstallRecorders(std::make_integer_sequence<int, kNumAgentModules>());
    gModuleCalls.clear();

    Run("SceneOpen('world.scene', 'log(\"entry\")')");
    EXPECT_EQ(Agent::FindAgent(Symbol("Cam")), nullptr);   // nothing happens before the scene stage
    Scene::UpdateScenes();
    RemoveRecorders();

    Scene* world = Scene::FindScene("world");
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->IsActive());
    EXPECT_EQ(world->GetPriority(), 3);
    EXPECT_EQ(Events(), "pre world.scene,setup,second,setup,second,setup,second,entry,open Box Cam World");
    // The agents' script objects reached OnSetupAgent, the scene agent first.
    std::vector<String> setUp;
    lua_getglobal(L, "agents");
    for (int i = 1; i <= 3; ++i) {
        lua_rawgeti(L, -1, i);
        Ptr<ScriptObject> so = ScriptManager::GetScriptObject(L, -1, true);
        setUp.push_back(so ? static_cast<Agent*>(so->GetObject())->GetName() : String("?"));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_EQ(setUp, (std::vector<String>{"World", "Cam", "Box"}));
    // Every module in the fixed order for each agent.
    ASSERT_EQ(gModuleCalls.size(), 3u * kNumAgentModules);
    for (size_t i = 0; i < gModuleCalls.size(); ++i) EXPECT_EQ(gModuleCalls[i].first, (int)(i % kNumAgentModules));
    Agent* cam = Agent::FindAgent(Symbol("Cam"));
    ASSERT_NE(cam, nullptr);
    Camera* camera = cam->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->mHFOV, 50.0f);
    EXPECT_EQ(world->GetViewCamera().get(), camera);   // "Active Camera" chose it
    EXPECT_NE(cam->GetNode()->GetObjData<RenderObject_Mesh>(Symbol::EmptySymbol, false), nullptr);
    EXPECT_EQ(world->GetRenderObjects().size(), 2u);
    EXPECT_EQ(Agent::FindAgent(Symbol("World"))->GetNode()->GetNumObjData(), 1);   // its SceneInstData
    EXPECT_EQ(Scene::mDoOpenSceneName, "");
}

TEST_F(SceneLife, ModuleObjectsAreFreedInReverseOrder) {
    static std::vector<int> freed;
    struct Tracker {
        int id;
        ~Tracker() { freed.push_back(id); }
    };
    static const auto add = [](Ptr<Agent>& a, int id) { a->GetNode()->AddObjData(new Tracker{id}, Symbol::EmptySymbol); };
    AgentModuleSetupFn saved[3] = {GetAgentModule(0).mpSetup, GetAgentModule(2).mpSetup, GetAgentModule(5).mpSetup};
    GetAgentModule(0).mpSetup = [](Ptr<Agent>& a, Handle<PropertySet>&) { add(a, 1); };
    GetAgentModule(2).mpSetup = [](Ptr<Agent>& a, Handle<PropertySet>&) { add(a, 3); };
    GetAgentModule(5).mpSetup = [](Ptr<Agent>& a, Handle<PropertySet>&) { add(a, 6); };
    Scene* s = NewScene("S");
    s->Initialize();
    Handle<PropertySet> none;
    Ptr<Agent> a = s->CreateAgent("A", none, Vector3::Zero, Quaternion::kIdentity, false);
    GetAgentModule(0).mpSetup = saved[0];
    GetAgentModule(2).mpSetup = saved[1];
    GetAgentModule(5).mpSetup = saved[2];
    freed.clear();
    s->Shutdown();
    EXPECT_EQ(freed, (std::vector<int>{6, 3, 1}));
}

TEST_F(SceneLife, RequestsKeepTheirOrderAndRules) {
    WriteScene("a.scene", "A", {"a1"});
    WriteScene("b.scene", "B", {"b1"});
    WriteScene("c.scene", "C", {});
    Run("function EngineOnSceneAddFinished(s) log('added') end");
    // Two opens: the later wins.
    Scene::OpenScene("a.scene", "");
    Scene::OpenScene("b.scene", "");
    Scene::UpdateScenes();
    EXPECT_EQ(ActiveNames(), (std::vector<String>{"B"}));
    // The same add twice is one request; adding an active scene only runs its entry point.
    Scene::AddScene("c.scene", "log('c')");
    Scene::AddScene("c.scene", "log('again')");
    Scene::AddScene("b.scene", "log('b')");
    Scene::UpdateScenes();
    EXPECT_EQ(ActiveNames(), (std::vector<String>{"B", "C"}));
    EXPECT_EQ(Events(), "c,added,b,added");
    EXPECT_FALSE(Logged("can't initialize twice"));
    // Removing and opening the same scene in one frame leaves it shut down.
    Scene::mRemoveScenes.push_back("C");
    Scene::OpenScene("c.scene", "");
    Scene::UpdateScenes();
    EXPECT_TRUE(ActiveNames().empty());
    // Without a script state opens wait; removals still happen.
    ScriptManager::Shutdown();
    L = nullptr;
    Scene::OpenScene("a.scene", "");
    Scene::UpdateScenes();
    EXPECT_TRUE(ActiveNames().empty());
    EXPECT_EQ(Scene::mDoOpenSceneName, "a.scene");
    Scene::mDoOpenSceneName.clear();
    // A scene file that can't be had is dropped silently here.
    ScriptManager::Initialize();
    L = ScriptManager::GetState();
    Scene::AddScene("missing.scene", "");
    Scene::UpdateScenes();
    EXPECT_TRUE(Scene::mAddedSceneInfo.empty());
}

// A scene open asked for while a scene opens is not lost: it waits for the next update.
TEST_F(SceneLife, AnOpenRequestedWhileASceneOpensIsCarriedOutNextUpdate) {
    WriteScene("a.scene", "A", {"a1"});
    WriteScene("b.scene", "B", {"b1"});
    const struct { const char* from; const char* entry; const char* script; bool setUp; } cases[] = {
        {"its entry point", "SceneOpen('b.scene')", "", false},
        {"EngineOnSceneOpenFinished", "",
         "function EngineOnSceneOpenFinished(s) if not asked then asked = true SceneOpen('b.scene') end end", false},
        {"a set-up function", "", "function OnSetupAgent(a) if not asked then asked = true SceneOpen('b.scene') end end",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        Run("asked = nil EngineOnSceneOpenFinished = nil OnSetupAgent = nil");
        Run(c.script);
        ScriptManager::sOnAgentCreateFuncId.clear();
        if (c.setUp) AddAgentSetupCallback("OnSetupAgent");
        Scene::OpenScene("a.scene", c.entry);
        Scene::UpdateScenes();
        EXPECT_EQ(ActiveNames(), (std::vector<String>{"A"}));
        EXPECT_EQ(Scene::mDoOpenSceneName, "b.scene");
        Scene::UpdateScenes();
        EXPECT_EQ(ActiveNames(), (std::vector<String>{"B"}));
        EXPECT_EQ(Scene::mDoOpenSceneName, "");
        Scene::ShutdownAll();
    }
}

TEST_F(SceneLife, PrioritiesAndBottomScene) {
    Scene* first = NewScene("first");
    Scene* zero = NewScene("zero");
    Scene* second = NewScene("second");
    first->SetPriority(5);
    second->SetPriority(5);
    for (Scene* s : {first, zero, second}) s->Initialize();
    EXPECT_EQ(ActiveNames(), (std::vector<String>{"zero", "first", "second"}));
    EXPECT_EQ(Scene::GetBottomScene(), zero);
    EXPECT_EQ(Scene::FindScene("FIRST"), first);
    for (Scene* s : {first, zero, second}) s->SetHidden(true);
    EXPECT_EQ(Scene::GetBottomScene(), nullptr);
    EXPECT_EQ(Scene::GetWorldSceneName(), "");
    zero->SetPriority(9);
    EXPECT_EQ(ActiveNames(), (std::vector<String>{"first", "second", "zero"}));
    first->Initialize();
    EXPECT_TRUE(Logged("Scene \"first\" is already active, can't initialize twice!"));
}

TEST_F(SceneLife, RepeatedAndCaseClashingDeleteRequestsFreeOnlyTheirAgent) {
    Ptr<Agent> door;
    Scene::AgentInfo* other = nullptr;
    Scene* s = SceneWithCaseClash(door, other);
    s->CreateAgentFromAgentInfo(other);   // the second record gets its own agent
    Agent::SetupNewAgents();
    WeakPtr<Agent> upper(other->mpAgent.get()), lower(door.get());

    s->RequestDeleteAgent(other->mpAgent);
    s->RequestDeleteAgent(upper.get());   // the same agent again in the frame
    Scene::UpdateScenes();
    EXPECT_FALSE(upper);
    ASSERT_TRUE(lower);
    EXPECT_EQ(s->FindAgentInfo(Symbol("door"))->mpAgent.get(), door.get());
    EXPECT_EQ(s->GetAgentList().size(), 1);
}

// A record renamed away hands its old name to the record that shares it in
// another case; a change of case alone keeps the record where it is.
TEST_F(SceneLife, RenamedRecordHandsItsNameToTheRecordSharingIt) {
    Ptr<Agent> door;
    Scene::AgentInfo* other = nullptr;
    Scene* s = SceneWithCaseClash(door, other);
    Scene::AgentInfo* mine = s->FindAgentInfoOf(door);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(s->FindAgentInfo(Symbol("door")), mine);

    door->SetName("door");   // another case of its own name
    EXPECT_EQ(s->FindAgentInfo(Symbol("door")), mine);
    door->SetName("Gate");
    EXPECT_EQ(s->FindAgentInfo(Symbol("Gate")), mine);
    EXPECT_EQ(s->FindAgentInfo(Symbol("door")), other);
    door->SetName("Door");   // back: the name is held, so the record waits
    EXPECT_EQ(s->FindAgentInfo(Symbol("door")), other);
    EXPECT_EQ(s->FindAgentInfo(Symbol("Gate")), nullptr);
}

TEST_F(SceneLife, AgentsMadeDuringSetUpAreSetUpInTheSamePass) {
    static std::vector<String> setUp;
    static Scene* scene = nullptr;
    setUp.clear();
    scene = NewScene("S");
    AgentModuleSetupFn saved = GetAgentModule(1).mpSetup;
    GetAgentModule(1).mpSetup = [](Ptr<Agent>& a, Handle<PropertySet>&) {
        setUp.push_back(a->GetName());
        Handle<PropertySet> none;
        if (a->GetName() == "Maker") scene->CreateAgent("Made", none, Vector3::Zero, Quaternion::kIdentity, false);
    };
    Handle<PropertySet> none;
    scene->AddAgent("Maker", none);
    scene->AddAgent("Rider", none);
    Scene::AgentInfo* rider = scene->FindAgentInfo(Symbol("Rider"));
    rider->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedKey, true);
    rider->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedAgentKey, String("Made"));
    rider->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedNodeKey, Symbol("Made"));
    scene->Initialize();
    GetAgentModule(1).mpSetup = saved;
    EXPECT_EQ(setUp, (std::vector<String>{"Maker", "Rider", "Made"}));
    EXPECT_TRUE(Agent::msNewAgentList.empty());
    // The agent made during the pass is there to be attached to.
    EXPECT_EQ(rider->mpAgent->GetNode()->GetParent(), Agent::FindAgent(Symbol("Made"))->GetNode());
}

TEST_F(SceneLife, AnAgentNameStaysFindableWhileAnAgentCarriesIt) {
    Scene* first = NewScene("First");
    Scene* second = NewScene("Second");
    Handle<PropertySet> none;
    for (Scene* s : {first, second}) {
        s->AddAgent("Door", none);
        s->Initialize();
    }
    Agent* door1 = first->FindAgentInfo(Symbol("Door"))->mpAgent;
    Agent* door2 = second->FindAgentInfo(Symbol("Door"))->mpAgent;
    EXPECT_EQ(Agent::FindAgent(Symbol("Door")), door1);   // the first of the name
    first->Shutdown();
    EXPECT_EQ(Agent::FindAgent(Symbol("Door")), door2);
    second->RenameAgent(door2, "Gate");
    EXPECT_EQ(Agent::FindAgent(Symbol("Door")), nullptr);
    first->Initialize();
    door1 = first->FindAgentInfo(Symbol("Door"))->mpAgent;
    second->RenameAgent(door2, "door");                   // joins the name as the newer one
    EXPECT_EQ(Agent::FindAgent(Symbol("Door")), door1);
    first->RenameAgent(door1, "DOOR");                    // a change of case keeps its place
    EXPECT_EQ(Agent::FindAgent(Symbol("door")), door1);
    EXPECT_EQ(door1->GetName(), "DOOR");
    first->Shutdown();
    EXPECT_EQ(Agent::FindAgent(Symbol("Door")), door2);
}

TEST_F(SceneLife, TransientAgentsLeaveWithTheirScene) {
    Scene* s = NewScene("S");
    s->Initialize();
    Handle<PropertySet> none;
    s->CreateAgent("Temp", none, Vector3::Zero, Quaternion::kIdentity, true);
    s->CreateAgent("Kept", none, Vector3(1, 0, 0), Quaternion::kIdentity, false);
    s->Shutdown();
    EXPECT_EQ(s->FindAgentInfo(Symbol("Temp")), nullptr);
    s->Initialize();
    EXPECT_EQ(Agent::FindAgent(Symbol("Temp")), nullptr);
    ASSERT_NE(Agent::FindAgent(Symbol("Kept")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("Kept"))->GetWorldPosition(), Vector3(1, 0, 0));
    s->Shutdown();
    s->RequestDeleteAgent(nullptr);
    s->Initialize();
}

TEST_F(SceneLife, ReferencedScenesCreateTheirAgentsOnceAndLoopsAreRefused) {
    WriteScene("r1.scene", "R1", {"N", "OnlyR1"});
    WriteScene("r2.scene", "R2", {"N"});
    WriteScene("top.scene", "Top", {}, {"r1.scene", "r2.scene"});
    Scene* top = Load("top.scene");
    ASSERT_NE(top, nullptr);
    top->Initialize();
    EXPECT_NE(Agent::FindAgent(Symbol("N")), nullptr);
    EXPECT_NE(Agent::FindAgent(Symbol("OnlyR1")), nullptr);
    EXPECT_TRUE(Logged("CreateReferencedAgents: An agent named \"N\" already exists"));
    EXPECT_TRUE(Logged("CreateReferencedAgents: Can't create referenced agent."));
    EXPECT_TRUE(Agent::FindAgent(Symbol("N"))->IsFromReferencedScene());
    EXPECT_GE(Handle<Scene>("r1.scene").GetHandleObjectInfo()->mLockCount, 2);
    // Writing a scene whose referenced agents live keeps their inheritance, with no loop reported.
    Scene::AgentInfo* n = top->FindAgentInfo(Symbol("OnlyR1"));
    const size_t parents = n->mAgentSceneProps.GetParentList().size();
    ASSERT_EQ(parents, 1u);
    ASSERT_TRUE(Save(*top, "top_live.scene"));
    EXPECT_EQ(n->mAgentSceneProps.GetParentList().size(), parents);
    EXPECT_FALSE(Logged("references it back"));
    top->Shutdown();
    EXPECT_EQ(Handle<Scene>("r1.scene").GetHandleObjectInfo()->mLockCount, 1);   // the file's own lock
    // Writing keeps only the record's own parents.
    ASSERT_TRUE(Save(*top, "top2.scene"));
    EXPECT_FALSE(Logged("could not be added"));

    // a -> b -> a, and a scene naming itself.
    WriteScene("loop_a.scene", "LoopA", {"X"}, {"loop_b.scene"});
    WriteScene("loop_b.scene", "LoopB", {"X"}, {"loop_a.scene"});
    WriteScene("self.scene", "Self", {"Y"}, {"self.scene"});
    for (const char* file : {"loop_a.scene", "self.scene"}) {
        mLog.clear();
        Scene* s = Load(file);
        ASSERT_NE(s, nullptr) << file;
        s->Initialize();
        EXPECT_TRUE(s->IsActive());
        EXPECT_TRUE(Logged("which references it back; reference skipped")) << file;
        s->Shutdown();
    }
    Scene* a = Load("loop_a.scene");
    a->Reference(Handle<Scene>("loop_a.scene"));
    EXPECT_TRUE(Logged("Reference: The scene \"LoopA\" can't reference itself"));
}

TEST_F(SceneLife, MissingClassSetsAndParentNodesAreReportedAndSkipped) {
    Scene* s = NewScene("S");
    Handle<PropertySet> missing("missing_class.prop");
    Scene::AgentInfo* bad = s->AddAgent("Bad", missing);
    Handle<PropertySet> none;
    Scene::AgentInfo* car = s->AddAgent("Car", none, Vector3(10, 0, 0), Quaternion::kIdentity, false);
    Scene::AgentInfo* rider = s->AddAgent("Rider", none, Vector3(0, 1, 0), Quaternion::kIdentity, false);
    rider->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedKey, true);
    rider->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedAgentKey, String("Car"));
    rider->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedNodeKey, Symbol("Car"));
    Scene::AgentInfo* lost = s->AddAgent("Lost", none);
    lost->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedKey, true);
    lost->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedAgentKey, String("Nobody"));
    Scene::AgentInfo* self = s->AddAgent("Self", none);
    self->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedKey, true);
    self->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedAgentKey, String("Self"));
    self->mAgentSceneProps.SetKeyValue(Scene::kSceneAttachedNodeKey, Symbol("Self"));
    s->Initialize();

    EXPECT_TRUE(Logged("CreateAgentFromAgentInfo: The agent \"Bad\" names the missing property set \"missing_class.prop\""));
    ASSERT_NE(bad->mpAgent, nullptr);
    EXPECT_TRUE(bad->mAgentSceneProps.GetParentList().empty());
    EXPECT_TRUE(Logged("SetupNewAgents: \"Lost\" is to be attached to the missing agent \"Nobody\""));
    EXPECT_EQ(lost->mpAgent->GetNode()->GetParent(), nullptr);
    // Attached without keeping the world transform: the start position is relative to the car.
    EXPECT_EQ(rider->mpAgent->GetNode()->GetParent(), car->mpAgent->GetNode());
    EXPECT_EQ(rider->mpAgent->GetWorldPosition(), Vector3(10, 1, 0));
    // Attaching to its own root node is cleared from the record.
    String target = "x";
    self->mAgentSceneProps.GetKeyValue(Scene::kSceneAttachedAgentKey, target, PropertySet::eSearchLocal);
    EXPECT_EQ(target, "");
    EXPECT_EQ(self->mpAgent->GetNode()->GetParent(), nullptr);
    // The cleared attachment names nothing on the next visit, and nothing is reported.
    s->Shutdown();
    mLog.clear();
    s->Initialize();
    EXPECT_FALSE(Logged("SetupNewAgents: \"Self\""));
    car = s->FindAgentInfo(Symbol("Car"));
    rider = s->FindAgentInfo(Symbol("Rider"));

    // Rider restored after moving; then the car is renamed and the rider's keys follow.
    rider->mpAgent->GetNode()->UnAttach(true);
    rider->mpAgent->GetNode()->SetLocalPosition(Vector3(0, 0, -5));
    s->RestoreAgentToInitial(rider->mpAgent, 0x1);
    EXPECT_EQ(rider->mpAgent->GetWorldPosition(), Vector3(10, 1, 0));
    s->RenameAgent(car->mpAgent, "Truck");
    EXPECT_EQ(Agent::FindAgent(Symbol("Car")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("Truck")), car->mpAgent.get());
    EXPECT_EQ(s->FindAgentInfo(Symbol("Truck")), car);
    EXPECT_TRUE(mpCache->ExistObject("\"Truck:S\" Runtime Properties"));
    rider->mAgentSceneProps.GetKeyValue(Scene::kSceneAttachedAgentKey, target, PropertySet::eSearchLocal);
    EXPECT_EQ(target, "Truck");
}

TEST_F(SceneLife, VisibilityAndRuntimePropertySets) {
    Scene* s = NewScene("S");
    Handle<PropertySet> none;
    Scene::AgentInfo* hidden = s->AddAgent("Hidden", none);
    hidden->mAgentSceneProps.SetKeyValue(Scene::kSceneStartVisibilityKey, false);
    s->AddAgent("Plain", none);
    s->AddAgent("Changed", none);
    s->Initialize();
    EXPECT_TRUE(hidden->mpAgent->IsHidden());
    bool visible = true;
    hidden->mpAgent->GetPropertySet()->GetKeyValue(Symbol("Runtime: Visible"), visible, PropertySet::eSearchLocal);
    EXPECT_FALSE(visible);
    Agent::FindAgent(Symbol("Changed"))->GetPropertySet()->SetKeyValue(Symbol("Score"), 3);
    // A key change reaches the agent through its callback.
    Agent::FindAgent(Symbol("Plain"))->GetPropertySet()->SetKeyValue(Symbol("Runtime: Visible"), false);
    PropertySet::UpdatePropertyChanges();
    EXPECT_TRUE(Agent::FindAgent(Symbol("Plain"))->IsHidden());
    s->Shutdown();
    // Only "Runtime: Visible" equal to the start visibility: released to the
    // save-load manager, which leaves it to the cache to purge first; anything else: kept.
    const HandleObjectInfo* released = mpCache->FindCachedObject("\"Hidden:S\" Runtime Properties");
    ASSERT_NE(released, nullptr);
    EXPECT_TRUE(released->IsUnloadable());
    for (const char* kept : {"\"Plain:S\" Runtime Properties", "\"Changed:S\" Runtime Properties"}) {
        ASSERT_TRUE(mpCache->ExistObject(kept)) << kept;
        EXPECT_FALSE(mpCache->FindCachedObject(kept)->IsUnloadable()) << kept;
    }
    // The kept set comes back on the next visit.
    s->Initialize();
    int score = 0;
    EXPECT_TRUE(Agent::FindAgent(Symbol("Changed"))->GetPropertySet()->GetKeyValue(Symbol("Score"), score, PropertySet::eSearchParents));
    EXPECT_EQ(score, 3);
    EXPECT_TRUE(Agent::FindAgent(Symbol("Plain"))->IsHidden());
}

TEST_F(SceneLife, SceneKeysDriveTheScene) {
    Scene* s = NewScene("S");
    Handle<PropertySet> cls = ClassSet("scene_class.prop", {"module_scene.prop"});
    Scene::AgentInfo* own = s->AddAgent("S", cls);
    own->mAgentSceneProps.SetKeyValue(Symbol("Scene Audio: Master"), 0.5f);
    own->mAgentSceneProps.SetKeyValue(Symbol("FX Levels Black Point"), 0.2f);
    own->mAgentSceneProps.SetKeyValue(Symbol("Exclude From Save Games"), true);
    s->Initialize();
    EXPECT_EQ(GameEngine::mSceneMaster, 0.5f);
    EXPECT_EQ(s->mFXLevelsBlack, 0.2f);
    EXPECT_EQ(s->GetFlags() & Scene::eExcludeFromSaveGames, Scene::eExcludeFromSaveGames);
    PropertySet* props = own->mpAgent->GetPropertySet();
    props->SetKeyValue(Symbol("Scene Audio: Master"), -1.0f);
    props->SetKeyValue(Symbol("Scene Time Scale"), 2.0f);
    PropertySet::UpdatePropertyChanges();
    EXPECT_EQ(GameEngine::mSceneMaster, 0.5f);
    EXPECT_EQ(s->mTimeScale, 2.0f);
    // Hiding the scene agent hides the scene.
    own->mpAgent->SetHidden(true);
    EXPECT_TRUE(s->IsHidden());
    s->Shutdown();
    GameEngine::mSceneMaster = 1.0f;
}

// The render stage prepares only the visible active scenes.
TEST_F(SceneLife, HiddenScenesAreNotPreparedToRender) {
    struct Counter : RenderObjectInterface {
        using RenderObjectInterface::RenderObjectInterface;
        void PrepareToRender() override { ++mPrepared; }
        void DoRender(RenderPass) override {}
        int mPrepared = 0;
    };
    Scene* s = NewScene("S");
    s->Initialize();
    Counter counter(s);
    s->SetHidden(true);
    Scene::PrepareActiveScenesToRender();
    EXPECT_EQ(counter.mPrepared, 0);
    s->SetHidden(false);
    Scene::PrepareActiveScenesToRender();
    EXPECT_EQ(counter.mPrepared, 1);
    s->Shutdown();
}

}  // namespace
