// The game cursor: a billboard of the cursor texture at the cursor position,
// kept inside the drawing area, and the switch of cursor settings (or the
// script calls) when the cursor rolls onto and off an agent with a rollover.
#include <algorithm>

#include "Game/GameWindow.h"
#include "ObjectModel/PropertySet.h"
#include "Render/RenderDevice.h"
#include "Render/RenderServices.h"
#include "Render/RenderUtility.h"
#include "Scene/Agent.h"
#include "Scene/Node.h"
#include "Scene/Rollover.h"
#include "Script/ScriptManager.h"

bool                    RenderDevice::mbDrawCursor = false;
float                   RenderDevice::mCursorSize = 24.0f;
float                   RenderDevice::mCursorOffsetX = 1.0f;
float                   RenderDevice::mCursorOffsetY = 1.0f;
Color                   RenderDevice::mCursorColor{1.0f, 1.0f, 1.0f, 1.0f};
HandleLock<Q5Texture>   RenderDevice::mhCursorTexture;
HandleLock<PropertySet> RenderDevice::mhCursorProps;
HandleLock<PropertySet> RenderDevice::mhCurrentCursorProps;
WeakPtr<Agent>          RenderDevice::mpCurrRolledOnAgent;
String                  RenderDevice::mRolledOnCallback;
String                  RenderDevice::mRolledOffCallback;

namespace {

Ptr<ScriptObject> ScriptObjectOf(Agent* agent) {
    return ScriptManager::RetrieveScriptObject(agent, MetaClassDescription_Typed<Agent>::GetMetaClassDescription());
}

}  // namespace

void RenderDevice::SetCursorTexture(Handle<Q5Texture> texture) { mhCursorTexture = texture; }

Handle<Q5Texture> RenderDevice::GetCursorTexture() { return mhCursorTexture; }

void RenderDevice::SetCursorProps(Handle<PropertySet> props) {
    mhCursorProps = props;
    mhCurrentCursorProps = props;
    ResetCursor();
}

void RenderDevice::ResetCursor() {
    PropertySet* props = mhCurrentCursorProps.GetObject();
    if (!props) return;
    const auto mode = PropertySet::eSearchParents;
    props->GetKeyValue(Symbol("Cursor Size"), mCursorSize, mode);
    props->GetKeyValue(Symbol("Cursor Offset X"), mCursorOffsetX, mode);
    props->GetKeyValue(Symbol("Cursor Offset Y"), mCursorOffsetY, mode);
    props->GetKeyValue(Symbol("Cursor Color"), mCursorColor, mode);
    Handle<Q5Texture> texture;
    props->GetKeyValue(Symbol("Cursor Texture"), texture, mode);
    mhCursorTexture = texture;
}

void RenderDevice::HandleRollOn(Agent* agent) {
    Node* node = agent ? agent->GetNode() : nullptr;
    Rollover* rollover = node ? node->GetObjData<Rollover>(Symbol::EmptySymbol, false) : nullptr;
    if (!rollover) return;
    mpCurrRolledOnAgent = agent;
    if (!mRolledOnCallback.empty()) {
        ScriptManager::CallFunction(mRolledOnCallback, ScriptObjectOf(agent), Ptr<ScriptObject>());
        return;
    }
    mhCurrentCursorProps = rollover->GetCursorProps();
    if (mhCurrentCursorProps.GetObject()) ResetCursor();
    else mhCurrentCursorProps = mhCursorProps;
}

void RenderDevice::HandleRollOff() {
    Agent* agent = mpCurrRolledOnAgent;
    if (!agent) return;
    if (!mRolledOffCallback.empty()) {
        ScriptManager::CallFunction(mRolledOffCallback, ScriptObjectOf(agent), Ptr<ScriptObject>());
    } else {
        mhCurrentCursorProps = mhCursorProps;
        ResetCursor();
    }
    mpCurrRolledOnAgent = nullptr;
}

void RenderDevice::ReleaseCursorObjects() {
    mhCursorProps.Clear();
    mhCurrentCursorProps.Clear();
    mhCursorTexture.Clear();
    mpCurrRolledOnAgent = nullptr;
}

// Where the cursor's billboard goes for a cursor at `pos` (device pixels): the
// drawing area's size and the billboard's lower left corner in it (pixels, y
// upwards); false without an area.
static bool PlaceCursor(CPoint pos, Vector2& size, Vector3& corner) {
    CRect area;
    if (RenderDevice::sbForceAspectRatio) {
        area = RenderDevice::GetCurrentLogicalViewport();
        pos.x -= area.left;
        pos.y -= area.top;
    } else if (!GetRenderServices().mDevice.mGetGameWindowRect(area)) {
        return false;
    }
    const float w = float(area.Width()), h = float(area.Height());
    const float x = std::clamp(float(pos.x), 0.0f, w), y = std::clamp(float(pos.y), 0.0f, h);
    size = Vector2(w, h);
    corner = Vector3(x + RenderDevice::mCursorOffsetX,
                     h - y - RenderDevice::mCursorSize + RenderDevice::mCursorOffsetY, 0.0f);
    return true;
}

bool RenderDevice::IsCursorDrawn() {
    GameWindow* window = GameWindow::smpGameWin;
    if (!mbDrawCursor || !window || window->IsSystemCursorShown() || !mhCursorTexture.GetObject()) return false;
    // Clamped to the area's right edge, the cursor of a pointer at or past it
    // (in the bar right of the picture) falls just outside and is not seen.
    Vector2 area(0.0f, 0.0f);
    Vector3 at;
    return PlaceCursor(GameWindow::GetCursorPos(), area, at) && at.x < area.x && at.y < area.y &&
           at.x + mCursorSize > 0.0f && at.y + mCursorSize > 0.0f;
}

void RenderDevice::DrawCursor() {
    if (!mbDrawCursor) return;
    GameWindow* window = GameWindow::smpGameWin;
    if (!window || window->IsSystemCursorShown()) return;
    CPoint pos = GameWindow::GetCursorPos();
    if (Agent* agent = GameWindow::GetAgentAtScreenPos(pos, true)) {
        if (agent != mpCurrRolledOnAgent.get()) {
            HandleRollOff();
            HandleRollOn(agent);
        }
    } else {
        HandleRollOff();
    }
    Q5Texture* texture = mhCursorTexture.GetObject();
    Vector2 area(0.0f, 0.0f);
    Vector3 corner;
    if (!texture || !PlaceCursor(pos, area, corner)) return;
    RenderUtility::RenderBillboard(texture, area, corner, Vector3(mCursorSize, mCursorSize, 1.0f), mCursorColor,
                                   kBlendAlphaTest);
}
