// The render device's view group is filled once, by ConnectServices, before
// any view exists: it answers "none" until the shell's view comes up, then for
// that view, and "none" again once it is gone.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/Thread.h"
#include "Platforms/Host/HostDisplay.h"
#include "Render/RenderServices.h"
#include "Services/ConnectServices.h"
#include "Shell/EAGLView.h"

namespace {

TEST(ViewServices, FilledBeforeAnyViewAndAnswerForTheViewThatIsUp) {
    Thread::InitMainThread();
    GetRenderServices().mView = RenderDevice::ViewServices();
    ConnectServices();
    const RenderDevice::ViewServices& view = GetRenderServices().mView;
    for (bool filled : {bool(view.mGetDefaultRenderTarget), bool(view.mGetBackBufferSize), bool(view.mIsOpenGL2),
                        bool(view.mPresent), bool(view.mGetDeviceOrientation), bool(view.mRecordDeviceOrientation),
                        bool(view.mGetKeyWindowSize)})
        EXPECT_TRUE(filled);
    float w = 0.0f, h = 0.0f;
    EXPECT_FALSE(view.mGetKeyWindowSize(w, h));   // no view yet

    for (bool refuseES2 : {false, true}) {
        SCOPED_TRACE(refuseES2 ? "ES 1.1" : "ES 2.0");
        HostDisplayConfig config;
        config.mbHeadless = true;
        config.mWidth = 24;
        config.mHeight = 10;
        config.mbRefuseOpenGL2 = refuseES2;
        std::unique_ptr<EAGLView> shell(EAGLView::initWithConfig(config));
        ASSERT_TRUE(shell);
        ASSERT_TRUE(view.mGetKeyWindowSize(w, h));
        EXPECT_EQ(w, 24.0f);
        EXPECT_EQ(h, 10.0f);
        int bw = 0, bh = 0;
        view.mGetBackBufferSize(bw, bh);
        EXPECT_EQ(bw, 24);
        EXPECT_EQ(bh, 10);
        EXPECT_EQ(view.mIsOpenGL2(), !refuseES2);
        EXPECT_EQ(view.mGetDefaultRenderTarget(), shell->GetDisplay()->GetFramebuffer());
        view.mRecordDeviceOrientation();
        EXPECT_EQ(view.mGetDeviceOrientation(), 1);   // the host's natural orientation
        const int presented = shell->GetDisplay()->GetPresentCount();
        view.mPresent();
        EXPECT_EQ(shell->GetDisplay()->GetPresentCount(), presented + 1);
        shell.reset();
        EXPECT_FALSE(view.mGetKeyWindowSize(w, h));   // the view is gone
    }
}

}  // namespace
