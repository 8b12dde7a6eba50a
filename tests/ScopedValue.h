// Sets an engine global for one scope and puts the old value back when the
// scope ends, also when a failed assertion leaves the test early.
#pragma once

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
