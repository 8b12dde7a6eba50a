// The render tests run on the main thread with its scratch buffers, as the engine does.
#include <gtest/gtest.h>

#include "Foundation/Thread.h"

namespace {
class MainThreadEnvironment : public testing::Environment {
public:
    void SetUp() override { Thread::InitMainThread(); }
};
const testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new MainThreadEnvironment);
}  // namespace
