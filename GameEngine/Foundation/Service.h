// One operation a lower layer calls in a higher one. Each layer that needs the
// layers above it keeps a record of these, filled in once at start-up by the
// engine's ConnectServices() (and by tests); an operation not filled in does
// nothing and answers R() (false, 0, null).
#pragma once

#include <functional>
#include <utility>

template <class Signature>
class Service;

template <class R, class... Args>
class Service<R(Args...)> {
public:
    Service() = default;
    template <class F>
    Service(F&& f) : mFunction(std::forward<F>(f)) {}

    R operator()(Args... args) const {
        if (!mFunction) return R();
        return mFunction(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return static_cast<bool>(mFunction); }

private:
    std::function<R(Args...)> mFunction;
};
