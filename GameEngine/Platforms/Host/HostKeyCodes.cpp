// SDL key codes to desktop character codes.
#include "Platforms/Host/HostKeyCodes.h"

#include <SDL_keycode.h>

int HostKeyToDesktopKey(int sdlKey) {
    static const struct { int mSdl; int mDesktop; } kKeys[] = {
        {SDLK_UP, 0xF700},       {SDLK_DOWN, 0xF701},     {SDLK_LEFT, 0xF702},         {SDLK_RIGHT, 0xF703},
        {SDLK_INSERT, 0xF727},   {SDLK_DELETE, 0xF728},   {SDLK_HOME, 0xF729},         {SDLK_END, 0xF72B},
        {SDLK_PAGEUP, 0xF72C},   {SDLK_PAGEDOWN, 0xF72D}, {SDLK_PRINTSCREEN, 0xF72E}, {SDLK_SCROLLLOCK, 0xF72F},
        {SDLK_PAUSE, 0xF730},    {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},           {SDLK_LCTRL, 17},
        {SDLK_RCTRL, 17},        {SDLK_LALT, 18},         {SDLK_RALT, 18},
    };
    for (const auto& k : kKeys)
        if (sdlKey == k.mSdl) return k.mDesktop;
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) return 0xF704 + (sdlKey - SDLK_F1);
    // Below 128 SDL's codes are the characters themselves (Return, Tab, Escape, Backspace included).
    return sdlKey > 0 && sdlKey < 128 ? sdlKey : 0;
}
