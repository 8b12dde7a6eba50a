// A scratch folder of the build tree that belongs to one test process:
// CTest runs tests in parallel, so a shared folder would be cleared under a neighbour.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path QVTestTempDir(const char* name) {
    std::string leaf = name;
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        leaf += std::string("-") + info->test_suite_name() + "." + info->name();
    leaf += "-" + std::to_string(getpid());
    return std::filesystem::path(QV_BINARY_DIR) / "test_tmp" / leaf;
}
