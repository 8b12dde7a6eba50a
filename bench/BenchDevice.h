// The headless GL device of the render benches.
#pragma once

#include <memory>

#include "Render/Q5RenderStateBlock.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/RenderDevice.h"
#include "Shell/EAGLView.h"

// State blocks, a headless view of the size and the render device on it;
// null when no GL view could be made.
inline std::unique_ptr<EAGLView> OpenBenchDevice(int width = 64, int height = 64) {
    Q5RenderStateBlock::Initialize();
    Q5SamplerStateBlock::Initialize();
    HostDisplayConfig config;
    config.mbHeadless = true;
    config.mWidth = width;
    config.mHeight = height;
    std::unique_ptr<EAGLView> view(EAGLView::initWithConfig(config));
    if (view) RenderDevice::Initialize(0);
    return view;
}
