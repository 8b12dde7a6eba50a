// What the game layer (preferences, localized folders, the game window, input,
// the platform object and the application loop) needs of the layers above it:
// localization and dialogs receive preferences and name languages, the render
// device sizes the screen and draws the cursor, rendering owns the reset
// texture's type, the scene names agents and finds them under a point, the
// shell reports touches and paces the application loop. Filled in by the
// engine's ConnectServices(), except where noted, and by tests; an unfilled
// service answers false, 0, "", null.
#pragma once

#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Game/GameWindowRect.h"
#include "ObjectModel/Handle.h"

class Agent;
class JobManager_Async;
class PropertySet;
class Q5Texture;
class WeakPointerID;

struct GameServices {
    // ---- Preference receivers and languages (Localization, DialogGraph)
    Service<void(const bool&)> mEnableSubtitles;                    // Subtitle::Enable
    Service<void(const String&)> mSetGameLangDB;                    // LanguageDatabase::SetGameLangDB
    Service<bool()> mDialog20Enabled;                               // DlgUtils::Dialog20Enabled
    Service<void(const bool&)> mSetDialog20Enabled;                 // DlgUtils::Dialog20SetEnabled
    Service<void(const String&)> mSetDialogLanguage;                // Dlg::SetGameLanguage
    Service<void(const bool&)> mSetDialogDebuggingMode;             // DlgPrefs::SetDebuggingMode
    Service<void(Handle<PropertySet>)> mSetChoicePresentationProps; // DlgNodeChoices::OnProjectPresentationPropsChanged
    Service<void(const String&)> mSetGameLanguage;                  // LanguageDB::SetGameLanguage
    Service<String()> mGetGameLanguage;                             // LanguageDB::GetGameLanguage
    Service<bool(const String&)> mIsLanguageName;                   // LanguageDB::IsLanguageName
    // The name of a language by its number (LocalizeInfo's, 1 to 15); empty for others.
    Service<String(int number)> mLanguageName;
    Service<int(const String&)> mEnumerateLanguage;                 // LocalizeInfo::EnumerateLanguage

    // ---- The game window (Render)
    Service<CRect()> mGetCurrentLogicalScreen;   // RenderDevice::GetCurrentLogicalScreen
    Service<void()> mDrawCursor;                 // RenderDevice::DrawCursor

    // ---- The platform object (Shell, Render)
    Service<bool()> mIsTrackingTouch;            // IPhone_IsTrackingTouch
    // The reset texture is a texture handle: its type belongs to rendering.
    // Unset, no reset texture is read.
    Service<void()> mRegisterResetTextureType;   // before the settings file is read
    Service<void(PropertySet& set, Handle<Q5Texture>& texture)> mReadResetTexture;
    // The job manager made (and null before it goes), for the readers
    // above that share their work among its workers.
    Service<void(JobManager_Async* jobs)> mJobManagerChanged;

    // ---- Agents (Scene)
    Service<WeakPointerID*(Agent* agent)> mWeakPointerOf;   // the agent as the object its references observe
    Service<String(Agent* agent)>         mAgentName;       // Agent::GetName
    // The selectable module's picking (Scene/AgentModules.h): nothing is found
    // before the modules start or after they end.
    // The agent of the selectable object found at a screen point
    // (Selectable::FindSelectableObject with the point and the flag), or null.
    Service<Agent*(const CPoint& point, bool flag)> mFindAgentAtScreenPos;   // PickAgentAtScreenPos
    // Whether the agent's selectable lies beneath the device point; false when it has none.
    Service<bool(Agent* agent, const CPoint& point)> mIsAgentUnderDevicePos; // IsAgentPickableAt
};

inline GameServices& GetGameServices() {
    static GameServices sServices;
    return sServices;
}
