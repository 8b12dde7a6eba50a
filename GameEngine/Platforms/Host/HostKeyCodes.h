// Keys of the host's keyboard in the desktop character-code convention the
// engine's key translator reads: characters as themselves, the function and
// navigation keys from 0xF700, Shift, Control and Alt as 16, 17 and 18.
#pragma once

// An SDL key code as a desktop character code; 0 for a key without one.
int HostKeyToDesktopKey(int sdlKey);
