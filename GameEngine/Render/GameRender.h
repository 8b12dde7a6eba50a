// The frame's scene drawing without after effects: every visible active scene
// collects and sorts its render instances for its view camera, then each is
// drawn (with its viewports) through a render bucket, the depth buffer
// cleared after each scene.
#pragma once

class RenderObject_Viewport;
class Scene;

class GameRender {
public:
    // The bool is not used.
    static bool RenderFX_NoAfterEffects(bool withAfterEffects);
    // Draws the scene's (or the viewport's) collected passes 0, 1 and 5.
    static bool RenderSceneFX_NoAfterEffects(Scene* scene, RenderObject_Viewport* viewport, bool clearColor,
                                             bool clearDepth);
};
