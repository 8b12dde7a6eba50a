// Collects the console's lines while in scope, with the standard-error echo off.
#pragma once

#include <string>
#include <vector>

#include "Foundation/ConsoleBase.h"

struct ConsoleCapture {
    std::vector<std::string> lines;
    int id;

    ConsoleCapture() {
        ConsoleBase::Get().SetEchoToStdErr(false);
        id = ConsoleBase::Get().AddListener([this](const ConsoleBase::Line& l) { lines.push_back(l.mText); });
    }
    ~ConsoleCapture() {
        ConsoleBase::Get().RemoveListener(id);
        ConsoleBase::Get().SetEchoToStdErr(true);
    }
};
