// The classic dialog manager as the engine sees it. Until classic dialogs
// are built none runs.
#pragma once

class DialogManager {
public:
    static void Initialize();
    static void PeriodicCall();
    static void DeleteAll();
    static void Shutdown();
};
