// Acting-palette classes as shutdown sees them. Until acting is built they
// keep no state.
#pragma once

class ActingPaletteClass { public: static void DeleteAllPaletteClassStatus(); };
