// Chore instances as the frame sees them. Until chores are built there are
// none to update.
#pragma once

class ChoreInst { public: static void UpdateChoreInstances(); };
