// The render tests run on the main thread with its scratch buffers and the
// sampler-state layout, with the layers connected, as the engine does.
#include <gtest/gtest.h>

#include "Foundation/Thread.h"
#include "Services/ConnectServices.h"
#include "Render/Q5SamplerStateBlock.h"

namespace {
class MainThreadEnvironment : public testing::Environment {
public:
    void SetUp() override {
        Thread::InitMainThread();
        Q5SamplerStateBlock::Initialize();
        ConnectServices();
    }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new MainThreadEnvironment);
}  // namespace
