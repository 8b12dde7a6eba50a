// Window modes: what a window message means. The game mode is the window's root
// and forwards to one of its modes: play mode turns input messages into raw
// input events for the input mappers; system-message mode ignores input.
#pragma once

class CGameWinMessageMap {
public:
    virtual ~CGameWinMessageMap() = default;

    virtual void ActivateMode() = 0;
    virtual void DeactivateMode() = 0;
    virtual void RenderOverlay() = 0;
    virtual void RenderPreScene() {}
    virtual void RenderOverlayPostEndScene() {}
    virtual void PreRecoverableError() {}
    virtual void PostRecoverableError() {}
    // True when the message was handled.
    virtual bool ProcessMessage(unsigned long message, long a, long b, long c) = 0;
};

class GameWindow_PlayMode : public CGameWinMessageMap {
public:
    // Input mapping on, the game draws its own cursor.
    void ActivateMode() override;
    void DeactivateMode() override;
    // Draws the game's cursor.
    void RenderOverlay() override;
    bool ProcessMessage(unsigned long message, long a, long b, long c) override;
};

class GameWindow_SystemMessageMode : public CGameWinMessageMap {
public:
    // Input mapping off while a system message is up.
    void ActivateMode() override;
    void DeactivateMode() override;
    void RenderOverlay() override {}
    bool ProcessMessage(unsigned long, long, long, long) override { return false; }
};

class GameWindow_GameMode : public CGameWinMessageMap {
public:
    enum { kNoMode = 0, kPlayMode = 1, kSystemMessageMode = 2, kNumModes = 3 };

    GameWindow_GameMode();
    ~GameWindow_GameMode() override;
    GameWindow_GameMode(const GameWindow_GameMode&) = delete;
    GameWindow_GameMode& operator=(const GameWindow_GameMode&) = delete;

    void ActivateMode() override;
    void DeactivateMode() override;
    void RenderOverlay() override;
    void RenderPreScene() override {}
    void RenderOverlayPostEndScene() override;
    void PreRecoverableError() override;
    void PostRecoverableError() override;
    // The current mode's answer; false without one.
    bool ProcessMessage(unsigned long message, long a, long b, long c) override;

    int GetCurrentIndex() const { return mCurrentIndex; }
    CGameWinMessageMap* GetMode(int index) const { return mpModes[index]; }

private:
    CGameWinMessageMap* Current() const { return mpModes[mCurrentIndex]; }

    int                 mCurrentIndex = kPlayMode;
    CGameWinMessageMap* mpModes[kNumModes] = {};
};
