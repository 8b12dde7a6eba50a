// Placeholder bodies of the render device's cursor until cursor drawing is
// built: there are no cursor objects to release and nothing is drawn.
#include "Render/RenderDevice.h"

void RenderDevice::ReleaseCursorObjects() {}
void RenderDevice::DrawCursor() {}
