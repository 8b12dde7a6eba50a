// The save-load manager as start-up, the frame and shutdown see it. Until
// save games are built it saves and restores nothing.
#pragma once

class SaveLoadManager { public: static void Initialize(); static void Update(); static void Shutdown(); };
