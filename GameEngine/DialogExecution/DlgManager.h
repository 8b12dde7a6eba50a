// The node-based dialog manager as start-up and shutdown see it. Running
// dialogs (instances, contexts, the per-frame update) comes with dialog
// execution; until then it only sets up the graph's tables.
#pragma once

class DlgManager { public: static void Initialize(); static void Shutdown(); };
