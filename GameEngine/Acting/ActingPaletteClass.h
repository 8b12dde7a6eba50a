// Palette classes: one acting state of a character within a style guide (its
// palettes and its moods, one the default), and at run time the statuses that
// play a class's mood idle on an agent, cross-fading from the agent's
// previous status and handing priorities down so they never climb.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Acting/ActingPalette.h"
#include "Animation/PlaybackController.h"
#include "Containers/DCArray.h"
#include "Containers/Map.h"
#include "Foundation/Periodic.h"
#include "Foundation/Symbol.h"
#include "ObjectModel/Handle.h"

class StyleGuide;

class ActingPaletteClass : public UID::Generator, public UID::Owner, public ActingOverridablePropOwner {
public:
    static constexpr int kIdlePriority = -600;
    enum : uint32_t { eCurrentFormat = 0x1 };

    class PaletteClassStatus;
    using StatusArray = std::vector<std::unique_ptr<PaletteClassStatus>>;

    ActingPaletteClass();
    // Copies own copies of the palettes and groups.
    ActingPaletteClass(const ActingPaletteClass& other);
    ActingPaletteClass& operator=(const ActingPaletteClass& other);
    // Deletes the statuses that play this class first.
    ~ActingPaletteClass() override;

    // ---- Editing
    std::vector<std::unique_ptr<ActingPalette>>& GetPalettes() { return mPalettePtrs; }
    DCArray<String>& GetAlternateNames() { return mAlternateNames; }
    ActingPalette* AddPalette();
    void RemovePalette(int uid);
    ActingPaletteGroup* AddActingPaletteGroup(const String& name);
    ActingPaletteGroup* FindActingPaletteGroup(const String& name) const;
    ActingPaletteGroup* FindActingPaletteGroup(int uid) const;
    ActingPaletteGroup* GetDefaultActingPaletteGroup() const;
    void DuplicateSelf(ActingPaletteClass& dest, UID::Generator& guideGenerator,
                       const Handle<PropertySet>& newParent) const;
    // Seconds between two moods (either may be null).
    static float GetIdleTransitionTime(const ActingPaletteGroup* from, const ActingPaletteGroup* to);

    // ---- Run time
    // Starts the class (and group; -1 the default) on the agent; a null class
    // stops the agent's active status. False when the class and group already play.
    static bool AgentTransitionPaletteClass(const String& agentName, const Handle<StyleGuide>& guide,
                                            ActingPaletteClass* paletteClass, int groupUID, int dialogInstanceID);
    // The same with one resource; an empty one stops the active status.
    static bool AgentTransitionPaletteClassManual(const String& agentName, const AnimOrChore& resource,
                                                  int dialogInstanceID);
    static bool GetAgentActivePaletteClassStatus(const String& agentName, PaletteClassStatus** result);
    // Ends at once every status that dialog instance started.
    static void TerminateActivePaletteClasses(int dialogInstanceID);
    static void DeleteAllPaletteClassStatus();
    // Deletes the finished statuses (state 5), keeping the order of the others.
    static void Update();
    // Entries may be added through it, never erased: a lookup index points at them.
    static std::map<String, StatusArray>& GetStatusMap() { return msPaletteClassStatusMap; }

    // ---- Storage
    bool Serialize(MetaStream* stream);
    static MetaOpResult MetaOperation_Serialize(void*, const MetaClassDescription*, const MetaMemberDescription*,
                                                void*);
    static MetaOpResult MetaOperation_LoadDependentResources(void*, const MetaClassDescription*,
                                                             const MetaMemberDescription*, void*);
    static void InternalGetMetaClassDescription(MetaClassDescription* pDesc);

    String mName = "please enter class name";
    OwningPtrArray<ActingPalette>      mPalettePtrs;
    OwningPtrArray<ActingPaletteGroup> mPaletteGroupPtrs;
    DCArray<String> mAlternateNames;
    int   mDefaultPaletteGroupID = UID::Generator::UninitUID();
    Flags mFlags;

    // ---- The run-time state of one class (or manual resource) on one agent.
    class PaletteClassStatus : public Periodic {
    public:
        enum State : int { eWaitingIn = 1, eTransitioningIn = 2, eActive = 3, eTransitioningOut = 4, eFinished = 5 };
        enum Kind : int { eKindPaletteClass = 1, eKindManual = 2 };
        using CompletionCallback = std::function<void(PaletteClassStatus*)>;

        PaletteClassStatus() = default;
        ~PaletteClassStatus() override;
        // From one pool: the statuses every frame walks lie together, and a
        // status made for a change of mood takes the place of one that ended.
        static void* operator new(size_t size);
        static void operator delete(void* block);

        void PeriodicCall() override { Update(); }
        void Update();
        void TransitionIn();
        void TransitionInComplete();
        // Seconds; -1 uses the group's time.
        void TransitionOut(float seconds);
        void TransitionOutComplete();
        void PreviousPCSComplete(PaletteClassStatus* previous);
        void CleanUp();
        bool OverriddenTransitionTime(float& seconds) const;
        // The class's group played (null for a manual status).
        ActingPaletteGroup* GetGroup() const;

        void AddCompletionCallback(void* owner, CompletionCallback fn);
        void RemoveCompletionCallbacks(void* owner);

        // What every frame's update reads, next to the periodic links. The
        // status's operations set it: an active or finished status is out of
        // the frame's walk until it fades out.
        int                     mState = eWaitingIn;
        Ptr<PlaybackController> mpController;
        String                  mAgentName;
        ActingPaletteClass*     mpPaletteClass = nullptr;
        int                     mPaletteGroupUID = -1;
        PaletteClassStatus*     mpPreviousStatus = nullptr;
        int                     mDialogInstanceID = -1;
        int                     mPriority = kIdlePriority;
        Handle<StyleGuide>      mhStyleGuide;
        AnimOrChore             mManualResource;
        int                     mKind = eKindPaletteClass;

    private:
        void SetState(State state);
        void CallCompletionCallbacks();
        std::vector<std::pair<void*, CompletionCallback>> mCompletionCallbacks;
        bool mbCompleted = false;
    };

    class PaletteClassMonitor : public Periodic {
    public:
        void PeriodicCall() override { ActingPaletteClass::Update(); }
        static PaletteClassMonitor* Get();
        // The single monitor, made at start-up.
        static PaletteClassMonitor& msMonitor;
    };

    // Agent keys of the style module.
    static const Symbol kStyleIdlesOnKey;
    static const Symbol kStyleIdleKey;
    static const Symbol kStyleGuideKey;
    static const Symbol kStyleBaseIdleKey;

private:
    void CopyContents(const ActingPaletteClass& other);
    static PaletteClassStatus* NewStatus(const String& agentName, PaletteClassStatus* active);
    // The agent's entry of the status map, or null; made on request.
    static StatusArray* FindStatuses(const String& agentName, bool create);
    static bool StopActive(PaletteClassStatus* active);

    static std::map<String, StatusArray> msPaletteClassStatusMap;
};

class ActingPaletteClassHelper {
public:
    static ActingPaletteGroup* CreatePaletteGroup(ActingPaletteClass* paletteClass, const String& name);
    static void CreateDefaultPaletteGroup(ActingPaletteClass* paletteClass);
};

META_TYPE_NAME(OwningPtrArray<ActingPaletteClass>, "DCArray<Ptr<ActingPaletteClass>>")
