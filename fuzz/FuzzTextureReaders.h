// The set-up of fuzz targets whose files hold textures: the main thread, the
// sampler states and the phone layer's texture file reader, with a quiet
// console. No GL context is needed.
#pragma once

#include "Foundation/ConsoleBase.h"
#include "Foundation/Thread.h"
#include "Render/Q5SamplerStateBlock.h"
#include "Render/Q5Texture.h"
#include "Render/RenderServices.h"

// Once per process; later calls do nothing.
inline void FuzzStartTextureReaders() {
    static const bool kStarted = [] {
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
        GetRenderServices().mTexture.mDescribeFileFormat = &Q5Texture::DescribeFileFormat;   // the phone layer's reader
        ConsoleBase::Get().SetEchoToStdErr(false);
        return true;
    }();
    (void)kStarted;
}
