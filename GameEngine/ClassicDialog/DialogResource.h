// Classic dialog resources as start-up sees them. Until classic dialogs are
// built there are none.
#pragma once

class DialogResource { public: static void Initialize(); };
