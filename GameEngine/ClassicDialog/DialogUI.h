// The classic dialog user interface as start-up and shutdown see it. Until
// classic dialogs are built it shows nothing.
#pragma once

class DialogUI { public: static void Initialize(); static void ShutDown(); };
