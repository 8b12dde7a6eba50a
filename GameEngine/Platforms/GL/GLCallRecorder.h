// A recorder a test (or a benchmark) puts between the device and GL: every call
// through the GL table is logged with its arguments and then forwarded, state
// calls whose value equals the one last sent are counted as redundant, and
// buffer-storage calls can be made to fail. Calls that hand GL an array of
// floats (matrices, lights, materials) log its values after the other
// arguments, in place of the pointer. One recorder at a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Platforms/GL/GLApi.h"

class GLCallRecorder {
public:
    struct Call {
        std::string         mName;
        std::vector<double> mArgs;
        bool operator==(const Call& o) const { return mName == o.mName && mArgs == o.mArgs; }
        std::string ToString() const;
    };

    // Installs itself in gGL; keepCalls false only counts (for benchmarks).
    explicit GLCallRecorder(bool keepCalls = true);
    ~GLCallRecorder();
    GLCallRecorder(const GLCallRecorder&) = delete;
    GLCallRecorder& operator=(const GLCallRecorder&) = delete;

    const std::vector<Call>& GetCalls() const { return mCalls; }
    std::vector<std::string> GetNames() const;
    int Count(const std::string& name) const;
    // Drops the log and the counters; the record of what was last sent stays.
    void Clear();

    int GetNumCalls() const { return mNumCalls; }
    int GetNumStateCalls() const { return mNumStateCalls; }
    int GetNumRedundantStateCalls() const { return mNumRedundant; }

    // The next glBufferData calls, one per error, do not reach GL; the glGetError
    // after each returns that error.
    void FailBufferData(std::vector<unsigned int> errors);

    // The real table the recorder forwards to.
    const GLApi& GetReal() const { return mReal; }

    // Internal: called by the installed wrappers.
    void Add(const char* name, std::vector<double>&& args);
    static GLCallRecorder* spActive;
    std::vector<unsigned int> mBufferDataErrors;   // next first
    unsigned int              mPendingError = 0;

private:
    GLApi mReal;
    bool  mbKeepCalls;
    std::vector<Call> mCalls;
    std::map<std::string, std::vector<double>> mLastSent;
    int mNumCalls = 0;
    int mNumStateCalls = 0;
    int mNumRedundant = 0;
};
