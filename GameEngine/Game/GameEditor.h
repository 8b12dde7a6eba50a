// The editor flags the game's code tests; constant in a game build.
#pragma once

class GameEditor {
public:
    static constexpr int sGameEditorFlags = 15;
};
