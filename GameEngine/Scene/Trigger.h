// The trigger agent module as the frame sees it. Until triggers are built
// there are none to update.
#pragma once

class Trigger { public: static void UpdateTriggers(); };
