// Text forms of the math value types.
#include "Foundation/MathText.h"

#include <charconv>

static String FloatsToString(const float* v, int n) {
    String out;
    char buf[32];
    for (int i = 0; i < n; ++i) {
        const auto res = std::to_chars(buf, buf + sizeof buf, v[i], std::chars_format::general);
        if (i) out.push_back(' ');
        out.append(buf, res.ptr);
    }
    return out;
}

static bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

// Reads exactly n numbers; a leading '(' needs its ')' at the end.
static bool FloatsFromString(const String& text, float* out, int n) {
    const char* p = text.data();
    const char* end = p + text.size();
    auto skip = [&] { while (p < end && IsSeparator(*p)) ++p; };
    skip();
    const bool paren = p < end && *p == '(';
    if (paren) ++p;
    float tmp[8];
    for (int i = 0; i < n; ++i) {
        skip();
        if (p < end && *p == '+') ++p;  // from_chars takes no plus sign
        const auto res = std::from_chars(p, end, tmp[i], std::chars_format::general);
        if (res.ec != std::errc()) return false;
        p = res.ptr;
    }
    skip();
    if (paren) {
        if (p == end || *p != ')') return false;
        ++p;
        skip();
    }
    if (p != end) return false;
    for (int i = 0; i < n; ++i) out[i] = tmp[i];
    return true;
}

String ToString(const Vector2& v) { return FloatsToString(&v.x, 2); }
String ToString(const Vector3& v) { return FloatsToString(&v.x, 3); }
String ToString(const Vector4& v) { return FloatsToString(&v.x, 4); }
String ToString(const Quaternion& q) { return FloatsToString(&q.x, 4); }
String ToString(const Color& c) { return FloatsToString(&c.r, 4); }
String ToString(const Polar& p) { return FloatsToString(&p.r, 3); }

String ToString(const TRange<float>& r) {
    const float f[2] = {r.min, r.max};
    return FloatsToString(f, 2);
}

String ToString(const TRect<float>& r) {
    const float f[4] = {r.left, r.right, r.top, r.bottom};
    return FloatsToString(f, 4);
}

String ToString(const Transform& t) {
    const float f[7] = {t.mRot.x, t.mRot.y, t.mRot.z, t.mRot.w, t.mTrans.x, t.mTrans.y, t.mTrans.z};
    return FloatsToString(f, 7);
}

String ToString(const BoundingBox& b) {
    const float f[6] = {b.mMin.x, b.mMin.y, b.mMin.z, b.mMax.x, b.mMax.y, b.mMax.z};
    return FloatsToString(f, 6);
}

String ToString(const Sphere& s) {
    const float f[4] = {s.mCenter.x, s.mCenter.y, s.mCenter.z, s.mRadius};
    return FloatsToString(f, 4);
}

template <int N, class T, class Store>
static bool ReadInto(const String& text, T& value, Store store) {
    float f[N];
    if (!FloatsFromString(text, f, N)) return false;
    store(value, f);
    return true;
}

bool FromString(const String& text, Vector2& v) {
    return ReadInto<2>(text, v, [](Vector2& o, const float* f) { o = {f[0], f[1]}; });
}
bool FromString(const String& text, Vector3& v) {
    return ReadInto<3>(text, v, [](Vector3& o, const float* f) { o = {f[0], f[1], f[2]}; });
}
bool FromString(const String& text, Vector4& v) {
    return ReadInto<4>(text, v, [](Vector4& o, const float* f) { o = {f[0], f[1], f[2], f[3]}; });
}
bool FromString(const String& text, Quaternion& q) {
    return ReadInto<4>(text, q, [](Quaternion& o, const float* f) { o = {f[0], f[1], f[2], f[3]}; });
}
bool FromString(const String& text, Color& c) {
    return ReadInto<4>(text, c, [](Color& o, const float* f) { o = {f[0], f[1], f[2], f[3]}; });
}
bool FromString(const String& text, Polar& p) {
    return ReadInto<3>(text, p, [](Polar& o, const float* f) { o = {f[0], f[1], f[2]}; });
}
bool FromString(const String& text, TRange<float>& r) {
    return ReadInto<2>(text, r, [](TRange<float>& o, const float* f) { o = {f[0], f[1]}; });
}
bool FromString(const String& text, TRect<float>& r) {
    return ReadInto<4>(text, r, [](TRect<float>& o, const float* f) { o = {f[0], f[1], f[2], f[3]}; });
}
bool FromString(const String& text, Transform& t) {
    return ReadInto<7>(text, t, [](Transform& o, const float* f) {
        o = {Quaternion(f[0], f[1], f[2], f[3]), Vector3(f[4], f[5], f[6])};
    });
}
bool FromString(const String& text, BoundingBox& b) {
    return ReadInto<6>(text, b, [](BoundingBox& o, const float* f) {
        o = {Vector3(f[0], f[1], f[2]), Vector3(f[3], f[4], f[5])};
    });
}
bool FromString(const String& text, Sphere& s) {
    return ReadInto<4>(text, s, [](Sphere& o, const float* f) { o = {Vector3(f[0], f[1], f[2]), f[3]}; });
}
