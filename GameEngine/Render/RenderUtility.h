// Screen-aligned quads drawn outside the scene passes: textured billboards in a
// pixel-sized space (the cursor, the selection-dimming circle), full-screen
// rectangles (the splash screens) and full-screen effect passes, each one draw
// of a unit quad; and the blocking splash loop of the first frames.
#pragma once

#include <set>
#include <vector>

#include "Foundation/Color.h"
#include "Foundation/Service.h"
#include "Foundation/String.h"
#include "Foundation/StringMask.h"
#include "Foundation/Vector.h"
#include "Render/Q5OverlayDraw.h"

class HandleBase;
class Q5Texture;
class Q5VertexBuffer;

class RenderUtility {
public:
    // What the utilities need of the layers above, filled in by ConnectServices
    // (and by tests). Unset: nothing is drawn, names are none, the clock is the
    // monotonic one.
    struct Services {
        // Loads the draw's effect and runs its passes over the draw.
        Service<bool(const Q5OverlayDraw&)> mDraw;
        Service<void(std::set<String>&, const StringMask&)> mGetResourceNames;
        Service<bool(bool force)> mProcessExitRequests;
        Service<double()> mSeconds;
        // The screen between splash frames: begin, end and present a scene.
        Service<bool()> mBeginScene;
        Service<void()> mEndScene;
        Service<void()> mPresent;
    };

    static constexpr double kSplashSeconds = 2.5;

    // The unit quad's two buffers (GL buffers: the device must be up).
    static void Initialize();
    static void Shutdown();

    static void RenderBillboard(Q5Texture* texture, const Vector2& size, const Vector3& position,
                                const Vector3& scale, const Color& color, int blendMode);
    static void DrawAlphaCircle(int x, int y, int width, int height);
    static void DrawRectFullScreen(Q5Texture* texture, const Color& color, bool keepAspect);
    static void DrawFullScreenEffect(const HandleBase& effect, int pass);
    static void DisplaySlashScreens();

    struct Data {
        Q5VertexBuffer* mpPositions = nullptr;
        Q5VertexBuffer* mpUVs = nullptr;
    };
    static Data mData;

private:
    static double Now();
    static Q5OverlayDraw Quad(Q5Texture* texture, const Color& color, int blendMode);
};
