// Game logic as start-up and shutdown see it. Until rules are built there
// are none.
#pragma once

class GameLogic { public: static void Initialize(); static void Shutdown(); };
