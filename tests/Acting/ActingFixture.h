// Fixture of the acting tests: the movement fixture's scenes, in-memory files
// and animations, plus a preference set the test fills, a room with agents,
// style guides written to and read from the in-memory files, and a frame step
// that advances controllers and periodic objects as the frame loop does.
#pragma once

#include "Movement/MovementFixture.h"

#include "Acting/ActingPaletteClass.h"
#include "Acting/ActorAgentMapper.h"
#include "Acting/StyleGuide.h"
#include "Acting/StyleGuideMapper.h"
#include "Animation/AnimOrChore.h"
#include "Animation/Chore.h"
#include "Foundation/Periodic.h"
#include "Game/GameEngine.h"

class ActingFixture : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        {
            PropertySet set;
            ASSERT_TRUE(Save(set, "module_style.prop"));
        }
        mSavedPrefs = GameEngine::GetPreferences();
        mPrefs = Handle<PropertySet>(mpCache->AddCachedObject(String("acting_prefs.prop"), new PropertySet()));
        GameEngine::GetPreferences() = mPrefs;
        mRoom = SceneNamed("room");
    }
    void TearDown() override {
        ActingPaletteClass::DeleteAllPaletteClassStatus();
        GameEngine::GetPreferences() = mSavedPrefs;
        PlaybackController::TerminateAll();
        MovementFixture::TearDown();
        PlaybackController::GarbageCollect();
    }

    PropertySet* Prefs() { return mPrefs.GetObject(); }
    Agent* Actor(const std::string& name, std::initializer_list<const char*> modules = {},
                 const std::function<void(PropertySet&)>& keys = nullptr) {
        return Walker(mRoom, name, Vector3(), modules, keys);
    }
    // One frame: controllers advance, then every periodic object runs.
    void Frame(float dt = 0.1f) {
        Tick(dt);
        PlaybackController::UpdatePlaybackControllers(dt, dt);
        Periodic::CallPeriodics();
    }
    static AnimOrChore Ref(const char* name) {
        AnimOrChore r;
        r.SetFileName(name);
        return r;
    }
    // Writes the object to the in-memory file and reads a fresh one back.
    template <class T>
    bool RoundTrip(T& written, T& read, const String& name) {
        if (!Save(written, name)) return false;
        return Load(read, name);
    }
    template <class T>
    bool Load(T& obj, const String& name, bool* writeback = nullptr) {
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eMetaStream_Read)) return false;
        const bool ok = PerformMetaSerialize(&stream, &obj);
        if (writeback) *writeback = stream.IsWriteback();
        stream.Close();
        return ok;
    }

    Handle<PropertySet> mPrefs, mSavedPrefs;
    Scene* mRoom = nullptr;
};
