// Windowed surface: an SDL2 window with a vsync'd OpenGL ES context. The pointer
// stands in for touches: left button one finger, right button or key "2" two
// fingers, middle button or key "3" three fingers; other keys are the keyboard;
// closing the window quits.
#include <SDL.h>

#include "Foundation/ConsoleBase.h"
#include "Platforms/Host/HostDisplay.h"
#include "Platforms/Host/HostKeyCodes.h"

namespace {

class HostDisplaySDL : public HostDisplay {
public:
    explicit HostDisplaySDL(const HostDisplayConfig& config) : HostDisplay(config) {}
    ~HostDisplaySDL() override;

    bool Open();
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(mpWindow, mContext) == 0; }
    void PollEvents(std::vector<HostEvent>& out) override;
    bool QuitPending() override {
        SDL_PumpEvents();
        return SDL_HasEvent(SDL_QUIT);
    }

protected:
    void SwapBuffers() override { SDL_GL_SwapWindow(mpWindow); }
    void ShowSystemPointer(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

private:
    bool CreateContext(int major, int minor);
    void Press(std::vector<HostEvent>& out, HostEvent::Kind kind, int fingers);

    SDL_Window*   mpWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    float         mPointerX = 0.0f;
    float         mPointerY = 0.0f;
};

int FingersOfButton(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 3;
    default: return 0;
    }
}

int FingersOfKey(SDL_Keycode key) {
    if (key == SDLK_2) return 2;
    if (key == SDLK_3) return 3;
    return 0;
}

}  // namespace

HostDisplaySDL::~HostDisplaySDL() {
    // The desktop gets its pointer back whatever the game left hidden.
    SDL_ShowCursor(SDL_ENABLE);
    if (mContext) SDL_GL_DeleteContext(mContext);
    if (mpWindow) SDL_DestroyWindow(mpWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool HostDisplaySDL::CreateContext(int major, int minor) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    mContext = SDL_GL_CreateContext(mpWindow);
    return mContext != nullptr;
}

bool HostDisplaySDL::Open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ConsoleMessage(0, "Host") << "HostDisplaySDL::Open: " << SDL_GetError() << "\n";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    mpWindow = SDL_CreateWindow("qvengine", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                mWidth, mHeight, SDL_WINDOW_OPENGL);
    if (!mpWindow) {
        ConsoleMessage(0, "Host") << "HostDisplaySDL::Open: " << SDL_GetError() << "\n";
        return false;
    }
    mbOpenGL2 = !mbRefuseOpenGL2 && CreateContext(2, 0);
    if (!mbOpenGL2 && !CreateContext(1, 1)) {
        ConsoleMessage(0, "Host") << "HostDisplaySDL::Open: no OpenGL ES context: " << SDL_GetError() << "\n";
        return false;
    }
    if (!MakeCurrent()) {
        ConsoleMessage(0, "Host") << "HostDisplaySDL::Open: cannot make the context current\n";
        return false;
    }
    if (!ResolveFramebufferCalls(SDL_GL_GetProcAddress)) return false;
    SDL_GL_SetSwapInterval(1);  // the display link: one frame per refresh
    SDL_GL_GetDrawableSize(mpWindow, &mWidth, &mHeight);
    return true;
}

void HostDisplaySDL::Press(std::vector<HostEvent>& out, HostEvent::Kind kind, int fingers) {
    HostEvent e;
    e.mKind = kind;
    e.mFingers = fingers;
    e.mX = mPointerX;
    e.mY = mPointerY;
    out.push_back(e);
}

void HostDisplaySDL::PollEvents(std::vector<HostEvent>& out) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
        case SDL_QUIT:
            Press(out, HostEvent::kQuit, 0);
            break;
        case SDL_MOUSEMOTION:
            mPointerX = float(ev.motion.x);
            mPointerY = float(ev.motion.y);
            Press(out, (ev.motion.state & SDL_BUTTON_LMASK) ? HostEvent::kFingerMove : HostEvent::kPointerMove,
                  (ev.motion.state & SDL_BUTTON_LMASK) ? 1 : 0);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mPointerX = float(ev.button.x);
            mPointerY = float(ev.button.y);
            if (int n = FingersOfButton(ev.button.button))
                Press(out, ev.type == SDL_MOUSEBUTTONDOWN ? HostEvent::kFingerDown : HostEvent::kFingerUp, n);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (ev.key.repeat) break;
            if (int n = FingersOfKey(ev.key.keysym.sym))
                Press(out, ev.type == SDL_KEYDOWN ? HostEvent::kFingerDown : HostEvent::kFingerUp, n);
            else if (int key = HostKeyToDesktopKey(ev.key.keysym.sym))
                out.push_back(HostEvent{ev.type == SDL_KEYDOWN ? HostEvent::kKeyDown : HostEvent::kKeyUp, 0, 0.0f,
                                        0.0f, key});
            break;
        default:
            break;
        }
    }
}

HostDisplay* HostDisplay_CreateWindow(const HostDisplayConfig& config) {
    auto* display = new HostDisplaySDL(config);
    if (display->Open()) return display;
    delete display;
    return nullptr;
}
