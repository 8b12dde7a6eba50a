// The frame's scene drawing. Until the render pipeline is built, the road is
// short: every visible active scene has its render objects fill their records
// for its view camera, and the overlay records (text) are drawn in order.
#pragma once

class GameRender { public: static void RenderFX_NoAfterEffects(bool withAfterEffects); };
