// The engine's hardware exits (reset and power requests turned into platform
// actions after a frame), the reset word and the last network error.
#pragma once

#include "Game/GameEngine.h"

class GameEngine::HardwareExit {
public:
    virtual ~HardwareExit() = default;

    virtual void Exit() { mbExitRequested = true; }
    virtual bool GetExit() { return mbExitRequested; }
    virtual void DoExit() = 0;
    virtual bool IsPrepped() { return mbPrepped; }
    virtual bool Prep() { return mbPrepped = true; }
    virtual bool CanExit() { return GetAllowExit(); }
    // Counts: every false needs a true before exits are allowed again.
    virtual void SetAllowExit(bool allow) { mAllowCount += allow ? 1 : -1; }
    virtual bool GetAllowExit() { return mAllowCount > 0; }
    // Performs a requested exit that is allowed (or forced); true when it ran.
    virtual bool ProcessRequests(bool force);
    virtual bool ProcessTest() { return mbExitRequested && GetAllowExit(); }

    int GetAllowCount() const { return mAllowCount; }

protected:
    int  mAllowCount = 1;
    bool mbPrepped = false;
    bool mbExitRequested = false;
    bool mbProcessing = false;
};

// Clears the request and resets the platform (on this platform: a quit request).
class GameEngine::HardwareExitReset : public GameEngine::HardwareExit {
public:
    void DoExit() override;
};

class GameEngine::HardwareExitPower : public GameEngine::HardwareExit {
public:
    void DoExit() override {}
};

class GameEngine::HardwareExitChannel : public GameEngine::HardwareExit {
public:
    void DoExit() override {}
    bool ProcessTest() override { return mbExitRequested && GetAllowExit(); }
};

class GameEngine::HardwareExitDataScreen : public GameEngine::HardwareExit {
public:
    void DoExit() override {}
};

class GameEngine::HardwareExitManual : public GameEngine::HardwareExit {
public:
    void DoExit() override {}
};
