// The viewport module's set-up, keys, rectangle and record collection.
#include "Scene/RenderObject_Viewport.h"

#include "ObjectModel/PropertySet.h"
#include "Scene/Q5RenderViewport.h"
#include "Scene/Agent.h"
#include "Scene/Camera.h"
#include "Scene/Scene.h"
#include "Scene/SceneServices.h"

// The table that writes the keys also names them, so the two cannot drift.
static const Symbol& Key(int i) {
    static const Symbol sKeys[] = {Symbol("Viewport Origin"), Symbol("Viewport Size"), Symbol("Viewport Camera"),
                                   Symbol("Viewport Relative")};
    return sKeys[i];
}
const Symbol& Viewport::kPropKeyViewportOrigin = Key(0);
const Symbol& Viewport::kPropKeyViewportSize = Key(1);
const Symbol& Viewport::kPropKeyViewportCamera = Key(2);
const Symbol& Viewport::kPropKeyViewportRelative = Key(3);

void Viewport::OnSetupAgent(Ptr<Agent>& agent, Handle<PropertySet>& moduleProps) {
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props || moduleProps.IsEmpty() || !props->IsMyParent(moduleProps, true)) return;
    Node* node = agent->GetNode();
    if (node->GetObjData<RenderObject_Viewport>(Symbol::EmptySymbol, false)) return;
    RenderObject_Viewport* vp = new RenderObject_Viewport(Ptr<Scene>(agent->GetScene()));
    vp->SetAgent(agent);
    node->AddObjData(vp, Symbol::EmptySymbol);
}

RenderObject_Viewport::RenderObject_Viewport(Ptr<Scene> scene)
    : mpRenderInstManager(GetSceneServices().mScene.mCreateRenderInstManager()), mpScene(scene) {
    if (mpScene) mpScene->AddRenderViewport(this);
}

RenderObject_Viewport::~RenderObject_Viewport() {
    if (mpScene) mpScene->RemoveRenderViewport(this);
    if (mpAgent)
        if (PropertySet* props = mpAgent->GetPropertySet()) props->RemoveAllCallbacks(this);
    mCamera.clear();
    mpAgent = nullptr;
    mpScene = nullptr;
}

void RenderObject_Viewport::SetAgent(Ptr<Agent> agent) {
    mpAgent = agent;
    PropertySet* props = agent ? agent->GetPropertySet() : nullptr;
    if (!props) return;
    props->AddCallback(Viewport::kPropKeyViewportOrigin, this, &RenderObject_Viewport::SetViewportOrigin);
    props->AddCallback(Viewport::kPropKeyViewportSize, this, &RenderObject_Viewport::SetViewportSize);
    props->AddCallback(Viewport::kPropKeyViewportCamera, this, &RenderObject_Viewport::SetCamera);
    props->AddCallback(Viewport::kPropKeyViewportRelative, this, &RenderObject_Viewport::SetViewportRelative);
    props->CallAllCallbacks(this);
}

bool RenderObject_Viewport::GetViewport(Q5RenderViewport& out) const {
    if (mbViewportRelative) {
        const CRect base = GetSceneServices().mViewport.mGetBaseViewport();
        const float bw = (float)(base.right - base.left), bh = (float)(base.bottom - base.top);
        out.mX = base.left + (int)(bw * mViewportOrigin.x);
        out.mY = base.top + (int)(bh * mViewportOrigin.y);
        out.mWidth = (int)(bw * mViewportSize.x);
        out.mHeight = (int)(bh * mViewportSize.y);
    } else {
        out.mX = (int)mViewportOrigin.x;
        out.mY = (int)mViewportOrigin.y;
        out.mWidth = (int)mViewportSize.x;
        out.mHeight = (int)mViewportSize.y;
    }
    out.mMinZ = 0.0f;
    out.mMaxZ = 1.0f;
    return out.mWidth > 0 && out.mHeight > 0;
}

void RenderObject_Viewport::Render(const Q5RenderPasses& passes) {
    if (!mpScene) return;
    Scene::AgentInfo* info = mpScene->FindAgentInfo(Symbol(mCamera));
    Agent* eye = info ? info->mpAgent.get() : nullptr;
    Camera* camera = eye ? eye->GetNode()->GetObjData<Camera>(Symbol::EmptySymbol, false) : nullptr;
    if (!camera) return;
    SceneServices& above = GetSceneServices();
    above.mScene.mCollectRenderInstances(mpScene, mpRenderInstManager.get(), camera,
                                         above.mViewport.mGetDefaultCullingMode(), passes, 1);
}

void RenderObject_Viewport::RenderEnd() {
    if (mpRenderInstManager) GetSceneServices().mScene.mClearRenderInstances(mpRenderInstManager.get());
}

void RenderObject_Viewport::InternalGetMetaClassDescription(MetaClassDescription* pDesc) {
    META_MEMBER(pDesc, RenderObject_Viewport, mViewportOrigin);
    META_MEMBER(pDesc, RenderObject_Viewport, mViewportSize);
    META_MEMBER(pDesc, RenderObject_Viewport, mbViewportRelative);
    META_MEMBER(pDesc, RenderObject_Viewport, mCamera);
}
