// Sets an engine global for one scope and puts the old value back when the
// scope ends, also when a failed assertion leaves the test early.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>

template <class T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : mTarget(target), mSaved(std::move(target)) { mTarget = std::move(value); }
    ~ScopedValue() { mTarget = std::move(mSaved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& mTarget;
    T  mSaved;
};

// Sets an environment variable for one scope and restores it (or its absence) after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) {
            mbHad = true;
            mSaved = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv() { mbHad ? setenv(mName.c_str(), mSaved.c_str(), 1) : unsetenv(mName.c_str()); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName, mSaved;
    bool        mbHad = false;
};
