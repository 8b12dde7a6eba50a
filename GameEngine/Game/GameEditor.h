// The editor flags the game's code tests; constant in a game build.
#pragma once

class GameEditor {
public:
    static const int sGameEditorFlags = 15;
};
