// The GL view: owns the context and framebuffer (through the host surface),
// drives one engine frame per display-link tick and turns finger presses into
// the shell's touch calls.
#pragma once

#include "Platforms/Host/HostDisplay.h"

class EAGLView {
public:
    // Null when no OpenGL ES context can be created or made current.
    static EAGLView* initWithConfig(const HostDisplayConfig& config);
    ~EAGLView();

    // Recreates the framebuffer state the shell's helpers read.
    void layoutSubviews();
    void startAnimation() { mbAnimating = true; }
    void stopAnimation() { mbAnimating = false; }
    bool IsAnimating() const { return mbAnimating; }
    // One display-link tick: sample the orientation, make the context current, run a frame.
    void drawView();
    // A finger press, move or lift from the host, forwarded as touches.
    void HandleTouchEvent(const HostEvent& event);

    HostDisplay* GetDisplay() const { return mpDisplay; }
    double animationInterval = 1.0 / 60.0;

private:
    explicit EAGLView(HostDisplay* display) : mpDisplay(display) {}
    int TouchCount() const;

    HostDisplay* mpDisplay;
    bool         mbAnimating = false;
    bool         mbFingerGroup[4] = {};   // [n]: an n-finger press is down
};
