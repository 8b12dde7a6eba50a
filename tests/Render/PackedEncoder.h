// Test-only writer of the packed index and vertex layouts, written from the
// layout description alone (bit by bit, no shared code with the decoders):
// closed-loop quantisation, so decoded values stay within one step of the input.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace PackedEncoder {

class BitWriter {
public:
    // The low n bits of v, least significant first.
    void Put(uint64_t v, unsigned n) {
        for (unsigned j = 0; j < n; ++j, ++mBits) {
            if (mBits / 8 >= mBytes.size()) mBytes.push_back(0);
            if ((v >> j) & 1) mBytes[mBits / 8] |= uint8_t(1u << (mBits % 8));
        }
    }
    void PutFloat(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Put(v, 32);
    }
    uint64_t BitCount() const { return mBits; }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
    uint64_t mBits = 0;
};

inline double Mask(unsigned n) { return n >= 32 ? 4294967295.0 : double((1ull << n) - 1); }

// What a delta code decodes to, as the layout defines it (single precision).
inline float DeltaValue(uint32_t v, unsigned n, float r) {
    if (n == 0) return 0.0f;
    return (float(v) / float(Mask(n))) * (2.0f * r) + (-r);
}

// The code of n bits nearest to delta d in [-r, r].
inline uint32_t DeltaCode(float d, unsigned n, float r) {
    if (n == 0 || r <= 0) return 0;
    const double m = Mask(n);
    return uint32_t(std::clamp(std::round((double(d) + r) / (2.0 * r) * m), 0.0, m));
}

inline unsigned BitsFor(uint32_t v) {
    unsigned n = 0;
    while (n < 32 && (v >> n)) ++n;
    return n;
}

// The group range: quantised when a B-bit code reaches at least `need`, else a float.
inline float PutRange(BitWriter& w, float need, unsigned b, float lo, float hi, bool quantise) {
    if (quantise && b > 0 && hi > lo && need <= hi) {
        const double m = Mask(b);
        const uint32_t code = uint32_t(std::clamp(std::ceil((double(need) - lo) / (double(hi) - lo) * m), 0.0, m));
        float r = code == uint32_t(m) ? hi : (code == 0 ? lo : lo + (float(code) * (hi - lo)) / float(m));
        if (r >= need) {
            w.Put(1, 1);
            w.Put(code, b);
            return r;
        }
    }
    w.Put(0, 1);
    w.PutFloat(need);
    return need;
}

struct Indices {
    uint16_t first = 0;
    std::vector<uint8_t> packed;
};

// The step from a to b in 16-bit arithmetic, the shorter way round (at most
// 15 bits of magnitude fit the 4-bit width field; 32768 itself does not).
inline int Step(uint16_t a, uint16_t b) { return int(int16_t(uint16_t(b - a))); }

// Groups of groupSize (at most 127) entries, each group as wide as its largest step.
inline Indices EncodeIndices(const std::vector<uint16_t>& idx, unsigned groupSize = 100) {
    Indices out;
    if (idx.empty()) return out;
    out.first = idx[0];
    BitWriter w;
    for (size_t i = 1; i < idx.size(); i += groupSize) {
        const size_t end = std::min(idx.size(), i + groupSize);
        uint32_t widest = 0;
        for (size_t k = i; k < end; ++k) widest = std::max<uint32_t>(widest, std::abs(Step(idx[k - 1], idx[k])));
        const unsigned width = BitsFor(widest);
        w.Put(width, 4);
        w.Put(end - i, 7);
        for (size_t k = i; k < end; ++k) {
            const int d = Step(idx[k - 1], idx[k]);
            w.Put(d < 0 ? 1 : 0, 1);
            w.Put(uint32_t(std::abs(d)), width);
        }
    }
    out.packed = w.Bytes();
    return out;
}

struct Layout3 {
    unsigned b = 8, x = 5, y = 5, z = 5, n = 6;   // header widths
    unsigned wx = 16, wy = 13, wz = 20;           // delta widths of every group
    unsigned groupSize = 37;
    float lo = 0.0f, hi = 8.0f;
    bool quantiseRange = true;                    // alternate groups use float ranges
};

struct V3 {
    float x, y, z;
};

inline void PutHeader3(BitWriter& w, const Layout3& l, bool withZ = true) {
    w.Put(l.b, 4);
    w.Put(l.x, 3);
    w.Put(l.y, 3);
    if (withZ) w.Put(l.z, 3);
    w.Put(l.n, 4);
    w.PutFloat(l.lo);
    w.PutFloat(l.hi);
}

// Positions: a repeated running position is coded with the flag alone.
inline std::vector<uint8_t> EncodePositions(const std::vector<V3>& p, const Layout3& l) {
    BitWriter w;
    PutHeader3(w, l);
    V3 run{0, 0, 0};
    for (size_t i = 0, group = 0; i < p.size(); i += l.groupSize, ++group) {
        const size_t end = std::min(p.size(), i + l.groupSize);
        float need = 1e-6f;
        V3 prev = i ? p[i - 1] : V3{0, 0, 0};
        for (size_t k = i; k < end; prev = p[k], ++k)
            need = std::max({need, std::fabs(p[k].x - prev.x), std::fabs(p[k].y - prev.y), std::fabs(p[k].z - prev.z)});
        need = need * 1.05f + 1e-3f;
        const float r = PutRange(w, need, l.b, l.lo, l.hi, l.quantiseRange && group % 2 == 0);
        w.Put(l.wx, l.x);
        w.Put(l.wy, l.y);
        w.Put(l.wz, l.z);
        w.Put(end - i, l.n);
        for (size_t k = i; k < end; ++k) {
            if (p[k].x == run.x && p[k].y == run.y && p[k].z == run.z) {
                w.Put(1, 1);
                continue;
            }
            w.Put(0, 1);
            const uint32_t cx = DeltaCode(p[k].x - run.x, l.wx, r), cy = DeltaCode(p[k].y - run.y, l.wy, r),
                           cz = DeltaCode(p[k].z - run.z, l.wz, r);
            w.Put(cx, l.wx);
            w.Put(cy, l.wy);
            w.Put(cz, l.wz);
            run = {run.x + DeltaValue(cx, l.wx, r), run.y + DeltaValue(cy, l.wy, r), run.z + DeltaValue(cz, l.wz, r)};
        }
    }
    return w.Bytes();
}

// Positions against a reference: a vertex whose reference repeats the last
// coded reference (squared distance below 1e-8) takes no bits.
inline std::vector<uint8_t> EncodePositionsRelative(const std::vector<V3>& p, const std::vector<V3>& ref,
                                                    const Layout3& l) {
    BitWriter w;
    PutHeader3(w, l);
    V3 lastRef{0, 0, 0};
    for (size_t i = 0; i < p.size(); i += l.groupSize) {
        const size_t end = std::min(p.size(), i + l.groupSize);
        float need = 1e-6f;
        for (size_t k = i; k < end; ++k)
            need = std::max({need, std::fabs(p[k].x - ref[k].x), std::fabs(p[k].y - ref[k].y),
                             std::fabs(p[k].z - ref[k].z)});
        const float r = PutRange(w, need * 1.01f, l.b, l.lo, l.hi, false);
        w.Put(l.wx, l.x);
        w.Put(l.wy, l.y);
        w.Put(l.wz, l.z);
        w.Put(end - i, l.n);
        for (size_t k = i; k < end; ++k) {
            const float dx = ref[k].x - lastRef.x, dy = ref[k].y - lastRef.y, dz = ref[k].z - lastRef.z;
            if (dx * dx + dy * dy + dz * dz < 1e-8f) continue;
            w.Put(DeltaCode(p[k].x - ref[k].x, l.wx, r), l.wx);
            w.Put(DeltaCode(p[k].y - ref[k].y, l.wy, r), l.wy);
            w.Put(DeltaCode(p[k].z - ref[k].z, l.wz, r), l.wz);
            lastRef = ref[k];
        }
    }
    return w.Bytes();
}

// The spherical normal layout of the animation keys: (theta, phi) deltas only.
inline std::vector<uint8_t> EncodeSphericalNormals(const std::vector<std::pair<float, float>>& a, const Layout3& l) {
    BitWriter w;
    PutHeader3(w, l, false);
    float t = 0, f = 0;
    for (size_t i = 0; i < a.size(); i += l.groupSize) {
        const size_t end = std::min(a.size(), i + l.groupSize);
        float need = 1e-6f;
        float pt = i ? a[i - 1].first : 0, pf = i ? a[i - 1].second : 0;
        for (size_t k = i; k < end; pt = a[k].first, pf = a[k].second, ++k)
            need = std::max({need, std::fabs(a[k].first - pt), std::fabs(a[k].second - pf)});
        const float r = PutRange(w, need * 1.05f + 1e-3f, l.b, l.lo, l.hi, true);
        w.Put(l.wx, l.x);
        w.Put(l.wy, l.y);
        w.Put(end - i, l.n);
        for (size_t k = i; k < end; ++k) {
            const uint32_t ct = DeltaCode(a[k].first - t, l.wx, r), cf = DeltaCode(a[k].second - f, l.wy, r);
            w.Put(ct, l.wx);
            w.Put(cf, l.wy);
            t += DeltaValue(ct, l.wx, r);
            f += DeltaValue(cf, l.wy, r);
        }
    }
    return w.Bytes();
}

// The mesh-stream two-value layouts.
enum PairKind { eWeights, eUVs, eNormals };

struct PairLayout {
    uint8_t b = 8, a = 5, d = 5, n = 7;
    unsigned wa = 14, wb = 11;
    unsigned groupSize = 50;
    float lo = 0.0f, hi = 4.0f;
};

struct Pairs {
    PairLayout layout;
    float first0 = 0, first1 = 0;
    std::vector<uint8_t> packed;
};

// values: 2 per vertex (for normals theta, phi); predicted: 2 per vertex (normals only).
inline Pairs EncodePairs(PairKind kind, const std::vector<float>& values, const PairLayout& l,
                         const std::vector<float>& predicted = {}) {
    Pairs out;
    out.layout = l;
    const size_t count = values.size() / 2;
    if (!count) return out;
    out.first0 = values[0];
    out.first1 = values[1];
    BitWriter w;
    float r0 = values[0], r1 = values[1];
    for (size_t i = 1, group = 0; i < count; i += l.groupSize, ++group) {
        const size_t end = std::min(count, i + l.groupSize);
        float need = 1e-6f;
        for (size_t k = i; k < end; ++k)
            need = std::max({need, std::fabs(values[2 * k] - values[2 * k - 2]),
                             std::fabs(values[2 * k + 1] - values[2 * k - 1])});
        if (kind == eNormals)
            for (size_t k = i; k < end; ++k)
                need = std::max({need, std::fabs(values[2 * k] - predicted[2 * k]),
                                 std::fabs(values[2 * k + 1] - predicted[2 * k + 1])});
        const float r = PutRange(w, need * 1.05f + 1e-3f, l.b, l.lo, l.hi, group % 2 == 1);
        w.Put(l.wa, l.a);
        w.Put(l.wb, l.d);
        w.Put(end - i, l.n);
        for (size_t k = i; k < end; ++k) {
            const float t0 = values[2 * k], t1 = values[2 * k + 1];
            float base0 = r0, base1 = r1;
            if (kind == eWeights) {
                if (t0 == r0 && t1 == r1) {
                    w.Put(1, 1);
                    continue;
                }
                w.Put(0, 1);
            } else if (kind == eNormals) {
                // The nearer of the running and the predicted direction.
                const float p0 = predicted[2 * k], p1 = predicted[2 * k + 1];
                const bool fromRunning = std::max(std::fabs(t0 - r0), std::fabs(t1 - r1)) <=
                                         std::max(std::fabs(t0 - p0), std::fabs(t1 - p1));
                w.Put(fromRunning ? 1 : 0, 1);
                if (!fromRunning) {
                    base0 = p0;
                    base1 = p1;
                }
            }
            const uint32_t c0 = DeltaCode(t0 - base0, l.wa, r), c1 = DeltaCode(t1 - base1, l.wb, r);
            w.Put(c0, l.wa);
            w.Put(c1, l.wb);
            r0 = base0 + DeltaValue(c0, l.wa, r);
            r1 = base1 + DeltaValue(c1, l.wb, r);
        }
    }
    out.packed = w.Bytes();
    return out;
}

}  // namespace PackedEncoder
