// The console capture of all tests: collects the console's lines while in
// scope, with the standard-error echo off (QV_TEST_ECHO set keeps it on).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "Foundation/ConsoleBase.h"

class ConsoleCapture {
public:
    ConsoleCapture() {
        ConsoleBase::Get().SetEchoToStdErr(std::getenv("QV_TEST_ECHO") != nullptr);
        mId = ConsoleBase::Get().AddListener([this](const ConsoleBase::Line& l) {
            mRecords.push_back(l);
            lines.push_back(l.mText);
        });
    }
    ~ConsoleCapture() {
        ConsoleBase::Get().RemoveListener(mId);
        ConsoleBase::Get().SetEchoToStdErr(true);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Whether a line's text contains the text.
    bool Contains(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // The texts of one channel's lines.
    std::vector<std::string> Channel(const std::string& channel) const {
        std::vector<std::string> out;
        for (const ConsoleBase::Line& l : mRecords)
            if (l.mChannel == channel) out.push_back(l.mText);
        return out;
    }
    void Clear() {
        mRecords.clear();
        lines.clear();
    }

    std::vector<ConsoleBase::Line> mRecords;   // level, channel and text of each line
    std::vector<std::string>       lines;      // the texts alone
    std::vector<std::string>&      mLines = lines;   // the same, by the name some fixtures use

private:
    int mId;
};
