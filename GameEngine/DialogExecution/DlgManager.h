// The node-based dialog manager as start-up and shutdown see it. Until
// dialog execution is built there is none.
#pragma once

class DlgManager { public: static void Initialize(); static void Shutdown(); };
