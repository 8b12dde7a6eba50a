// Test-only encoders of delta-packed streams, written from the stream layout:
// a time stream of first-order 16-bit steps with raw-float bounds, and value
// streams of 16-bit component samples, first or second order, with a raw-float
// bound and a mode per block. The encoder follows the decoder's arithmetic so
// quantisation errors do not add up from key to key.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "BitWriter.h"
#include "Foundation/Transform.h"

namespace delta {

constexpr int kBits = 16;
constexpr double kMask = 65535.0;

inline uint32_t Quantise(float v, float bound, bool isSigned) {
    const double q = isSigned ? (v + bound) / (2.0 * bound) * kMask : v / bound * kMask;
    return (uint32_t)std::clamp(std::lround(q), 0L, (long)kMask);
}
inline float Dequantise(uint32_t code, float bound, bool isSigned) {
    return isSigned ? (float)(-bound + 2.0 * bound * code / kMask) : (float)(bound * code / kMask);
}

// Times: header W1 = 5, W2 = 8, W3 = 0, raw bounds; blocks of up to 255 keys.
inline std::vector<uint8_t> EncodeTimes(const std::vector<float>& times) {
    BitWriter w;
    w.Put(5, 3);
    w.Put(7, 3);
    w.Put(0, 4);
    w.Put(7, 3);
    float current = -1.0f / 30.0f;
    for (size_t start = 0; start < times.size(); start += 255) {
        const size_t end = std::min(times.size(), start + 255);
        float bound = 1e-3f;
        float prev = start ? times[start - 1] : current;
        for (size_t i = start; i < end; ++i) bound = std::max(bound, (times[i] - prev) * 1.01f), prev = times[i];
        w.Put(0, 1);
        w.Put(kBits, 5);
        w.Put((uint32_t)(end - start), 8);
        w.PutFloat(bound);
        for (size_t i = start; i < end; ++i) {
            const uint32_t code = Quantise(times[i] - current, bound, false);
            w.Put(code, kBits);
            current += Dequantise(code, bound, false);
        }
    }
    return w.Bytes();
}

template <class T> constexpr int Components() {
    if constexpr (std::is_same_v<T, Vector3>) return 3;
    else if constexpr (std::is_same_v<T, Quaternion>) return 4;
    else return 7;
}
template <class T> float& C(T& v, int i) {
    if constexpr (std::is_same_v<T, Vector3>) return v[i];
    else if constexpr (std::is_same_v<T, Quaternion>) return (&v.x)[i];
    else return i < 4 ? (&v.mRot.x)[i] : v.mTrans[i - 4];
}
template <class T> void Finish(T& v) {
    if constexpr (std::is_same_v<T, Quaternion>) v.Normalize();
    else if constexpr (std::is_same_v<T, Transform>) v.mRot.Normalize();
}
template <class T> T Start() {
    if constexpr (std::is_same_v<T, Transform>) return Transform::kIdentity;
    else return T();
}

struct Block { int length; bool secondOrder; int mode; };

// Header fields: count, 3-bit widths (5: bit counts up to 31), W = 0, raw
// bound index 15, block-length width 8, default mode 1, per-block modes on.
template <class T>
std::vector<uint8_t> EncodeValues(const std::vector<T>& keys, const std::vector<Block>& blocks,
                                  std::vector<T>* decoded) {
    constexpr int n = Components<T>();
    BitWriter w;
    w.Put((uint32_t)keys.size(), 14);
    for (int c = 0; c < n; ++c) w.Put(5, 3);
    w.Put(0, 4);
    w.Put(15, 4);
    w.Put(7, 3);
    w.Put(1, 2);
    w.Put(1, 1);
    T value = Start<T>();
    float step[7] = {};
    size_t k = 0;
    for (const Block& b : blocks) {
        // Bound: the largest sample the block needs, with room for drift.
        float bound = 1e-3f;
        {
            T v = value;
            float s[7];
            std::copy(step, step + 7, s);
            for (size_t i = k; i < k + b.length; ++i)
                for (int c = 0; c < n; ++c) {
                    const float d = C(const_cast<T&>(keys[i]), c) - C(v, c);
                    bound = std::max(bound, std::fabs(b.secondOrder ? d - s[c] : d) * 1.5f + 1e-3f);
                    s[c] = d;
                    C(v, c) += d;
                }
        }
        w.Put(b.secondOrder ? 1 : 0, 1);
        for (int c = 0; c < n; ++c) w.Put(kBits, 5);
        w.Put((uint32_t)b.length, 8);
        w.PutFloat(bound);
        w.Put((uint32_t)b.mode, 2);
        for (size_t i = k; i < k + b.length; ++i) {
            float sample[7];
            for (int c = 0; c < n; ++c) {
                const float d = C(const_cast<T&>(keys[i]), c) - C(value, c);
                const uint32_t code = Quantise(b.secondOrder ? d - step[c] : d, bound, true);
                w.Put(code, kBits);
                sample[c] = Dequantise(code, bound, true);
            }
            for (int c = 0; c < n; ++c) {
                step[c] = b.secondOrder ? step[c] + sample[c] : sample[c];
                C(value, c) += step[c];
            }
            Finish(value);
            if (decoded) decoded->push_back(value);
        }
        k += b.length;
    }
    return w.Bytes();
}

}  // namespace delta
