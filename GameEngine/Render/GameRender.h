// The frame's scene drawing. Until the render pipeline is built nothing is
// drawn.
#pragma once

class GameRender { public: static void RenderFX_NoAfterEffects(bool withAfterEffects); };
