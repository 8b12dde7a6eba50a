// The intrinsic types' descriptions and operations: numbers, bool, String,
// Symbol, Flags and the float-only math types.
#include "ObjectModel/IntrinsicTypes.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Foundation/BinaryBuffer.h"
#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/Plane.h"
#include "Foundation/Polar.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Range.h"
#include "Foundation/Sphere.h"
#include "Foundation/TRect.h"
#include "Foundation/TaskOwner.h"
#include "Foundation/Transform.h"
#include "Foundation/UID.h"
#include "Foundation/Vector.h"
#include "ObjectModel/Flags.h"
#include "ObjectModel/MetaStream.h"
#include "ObjectModel/PerformMetaOperation.h"

namespace {

MetaOpResult Result(bool ok) { return ok ? eMetaOp_Succeed : eMetaOp_Fail; }

MetaOpResult Succeed(void*, const MetaClassDescription*, const MetaMemberDescription*, void*) {
    return eMetaOp_Succeed;
}

// Text without surrounding blanks.
String Trimmed(const String& text) {
    String t = text;
    t.RemoveSurroundingWhitespace();
    return t;
}

// --- Numbers

// The number of bytes a number takes in a stream: long types are 32-bit there.
template <class T>
constexpr int StreamBytes() {
    if constexpr (std::is_same_v<T, long> || std::is_same_v<T, unsigned long>) return 4;
    else return (int)sizeof(T);
}

template <class T>
using StreamInt = std::conditional_t<
    StreamBytes<T>() == 1, std::conditional_t<std::is_signed_v<T>, int8_t, uint8_t>,
    std::conditional_t<StreamBytes<T>() == 2, std::conditional_t<std::is_signed_v<T>, int16_t, uint16_t>,
    std::conditional_t<StreamBytes<T>() == 4, std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>,
    std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>>>>;

template <class T>
MetaOpResult SerializeNumber(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    T& value = *static_cast<T*>(pObj);
    if constexpr (std::is_same_v<T, float>) {
        stream->serialize_float(value);
    } else if constexpr (std::is_same_v<T, double>) {
        stream->serialize_double(value);
    } else {
        StreamInt<T> v = (StreamInt<T>)value;
        if constexpr (sizeof(v) == 1) stream->serialize_uint8(reinterpret_cast<uint8_t&>(v));
        else if constexpr (sizeof(v) == 2) stream->serialize_uint16(reinterpret_cast<uint16_t&>(v));
        else if constexpr (sizeof(v) == 4) stream->serialize_uint32(reinterpret_cast<uint32_t&>(v));
        else stream->serialize_uint64(reinterpret_cast<uint64_t&>(v));
        if (stream->IsRead()) value = (T)v;
    }
    return Result(stream->GetErrorBits() == 0);
}

template <class T>
String NumberText(T v) {
    char buf[64];
    if constexpr (std::is_floating_point_v<T>) std::snprintf(buf, sizeof(buf), "%g", (double)v);
    else if constexpr (std::is_signed_v<T>) std::snprintf(buf, sizeof(buf), "%lld", (long long)v);
    else std::snprintf(buf, sizeof(buf), "%llu", (unsigned long long)v);
    return String(buf);
}

// Parses the whole text (blanks around it allowed) as a T.
template <class T>
bool ParseNumber(const String& text, T& out) {
    const String t = Trimmed(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_floating_point_v<T>) {
        const double d = std::strtod(t.c_str(), &end);
        if (*end) return false;
        out = (T)d;
    } else if constexpr (std::is_signed_v<T>) {
        const long long v = std::strtoll(t.c_str(), &end, 0);
        if (*end || errno) return false;
        out = (T)v;
    } else {
        if (t[0] == '-') return false;
        const unsigned long long v = std::strtoull(t.c_str(), &end, 0);
        if (*end || errno) return false;
        out = (T)v;
    }
    return true;
}

template <class T>
MetaOpResult NumberToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    *static_cast<String*>(pUser) = NumberText(*static_cast<const T*>(pObj));
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult NumberFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    return Result(ParseNumber(*static_cast<const String*>(pUser), *static_cast<T*>(pObj)));
}

template <class T>
MetaOpResult ValueEquivalence(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    Meta::Equivalence* eq = static_cast<Meta::Equivalence*>(pUser);
    eq->mbEqual = *static_cast<const T*>(pObj) == *static_cast<const T*>(eq->mpOther);
    return eMetaOp_Succeed;
}

// The value of any intrinsic number (or bool) as a double; false for other types.
bool NumberValue(const void* p, const MetaClassDescription* d, long double& out) {
#define QV_NUMBER_CASE(T)                                                          \
    if (d == MetaClassDescription_Typed<T>::GetMetaClassDescription()) {           \
        out = (long double)*static_cast<const T*>(p);                              \
        return true;                                                               \
    }
    QV_NUMBER_CASE(bool) QV_NUMBER_CASE(char) QV_NUMBER_CASE(signed char) QV_NUMBER_CASE(unsigned char)
    QV_NUMBER_CASE(short) QV_NUMBER_CASE(unsigned short) QV_NUMBER_CASE(int) QV_NUMBER_CASE(unsigned int)
    QV_NUMBER_CASE(long) QV_NUMBER_CASE(unsigned long) QV_NUMBER_CASE(long long)
    QV_NUMBER_CASE(unsigned long long) QV_NUMBER_CASE(float) QV_NUMBER_CASE(double)
#undef QV_NUMBER_CASE
    return false;
}

// From another number by value, from a String by parsing, else the generic conversion.
template <class T>
MetaOpResult NumberConvertFrom(void* pObj, const MetaClassDescription* pDesc, const MetaMemberDescription* pContext,
                               void* pUser) {
    const Meta::ConvertFromInfo* info = static_cast<const Meta::ConvertFromInfo*>(pUser);
    long double v = 0;
    if (info->mpFromObject && NumberValue(info->mpFromObject, info->mpFromObjDescription, v)) {
        if constexpr (std::is_same_v<T, bool>) *static_cast<T*>(pObj) = v != 0;
        else *static_cast<T*>(pObj) = (T)v;
        return eMetaOp_Succeed;
    }
    return Meta::MetaOperation_ConvertFrom(pObj, pDesc, pContext, pUser);
}

template <class T>
MetaOpResult NumberComparison(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    Meta::ComparisonInfo* info = static_cast<Meta::ComparisonInfo*>(pUser);
    const T a = *static_cast<const T*>(pObj);
    const T b = *static_cast<const T*>(info->mpOther);
    info->mbEqual = a == b;
    info->mbGreater = a > b;
    info->mbLess = a < b;
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult NumberArithmetic(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    Meta::ArithmeticInfo* info = static_cast<Meta::ArithmeticInfo*>(pUser);
    const T a = *static_cast<const T*>(pObj);
    const T b = *static_cast<const T*>(info->mpOther);
    T* result = static_cast<T*>(info->mpResult ? info->mpResult : pObj);
    switch (info->mOperation) {
        case Meta::ArithmeticInfo::eAdd: *result = (T)(a + b); return eMetaOp_Succeed;
        case Meta::ArithmeticInfo::eSubtract: *result = (T)(a - b); return eMetaOp_Succeed;
        default: return eMetaOp_Fail;
    }
}

template <class T>
void DescribeNumber(MetaClassDescription* d) {
    d->mFlags |= MetaFlag_NoBlock;
    d->InstallSpecializedMetaOperation(eMetaOpSerialize, SerializeNumber<T>);
    d->InstallSpecializedMetaOperation(eMetaOpToString, NumberToString<T>);
    d->InstallSpecializedMetaOperation(eMetaOpFromString, NumberFromString<T>);
    d->InstallSpecializedMetaOperation(eMetaOpObjectState, Succeed);
    d->InstallSpecializedMetaOperation(eMetaOpEquivalence, ValueEquivalence<T>);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, NumberConvertFrom<T>);
    d->InstallSpecializedMetaOperation(eMetaOpComparison, NumberComparison<T>);
    d->InstallSpecializedMetaOperation(eMetaOpArithmetic, NumberArithmetic<T>);
}

// --- bool

MetaOpResult SerializeBool(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    stream->serialize_bool(*static_cast<bool*>(pObj));
    return Result(stream->GetErrorBits() == 0);
}

MetaOpResult BoolToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    *static_cast<String*>(pUser) = *static_cast<const bool*>(pObj) ? "true" : "false";
    return eMetaOp_Succeed;
}

MetaOpResult BoolFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    const String t = Trimmed(*static_cast<const String*>(pUser));
    bool& value = *static_cast<bool*>(pObj);
    if (t.IsEquivalentTo("true") || t == "1") value = true;
    else if (t.IsEquivalentTo("false") || t == "0") value = false;
    else return eMetaOp_Fail;
    return eMetaOp_Succeed;
}

// --- String, Symbol, Flags

MetaOpResult SerializeString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    stream->serialize_String(*static_cast<String*>(pObj));
    return Result(stream->GetErrorBits() == 0);
}

MetaOpResult StringToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    *static_cast<String*>(pUser) = *static_cast<const String*>(pObj);
    return eMetaOp_Succeed;
}

MetaOpResult StringFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    *static_cast<String*>(pObj) = *static_cast<const String*>(pUser);
    return eMetaOp_Succeed;
}

// Anything that has a text form converts to a String.
MetaOpResult StringConvertFrom(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    const Meta::ConvertFromInfo* info = static_cast<const Meta::ConvertFromInfo*>(pUser);
    if (!info->mpFromObject || !info->mpFromObjDescription) return eMetaOp_Fail;
    return Result(PerformMeta_ToString(info->mpFromObject, info->mpFromObjDescription, *static_cast<String*>(pObj)));
}

MetaOpResult SerializeSymbol(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    stream->serialize_Symbol(*static_cast<Symbol*>(pObj));
    return Result(stream->GetErrorBits() == 0);
}

// The symbol's text when known, else its value in hex.
MetaOpResult SymbolToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    const Symbol& sym = *static_cast<const Symbol*>(pObj);
    String text = sym.GetToolString();
    if (text.empty() && !sym.IsEmpty()) text = String::Format("0x%016" PRIx64, sym.GetCRC());
    *static_cast<String*>(pUser) = text;
    return eMetaOp_Succeed;
}

MetaOpResult SymbolFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    *static_cast<Symbol*>(pObj) = Symbol(*static_cast<const String*>(pUser));
    return eMetaOp_Succeed;
}

MetaOpResult SerializeFlags(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    stream->serialize_uint32(static_cast<Flags*>(pObj)->mFlags);
    return Result(stream->GetErrorBits() == 0);
}

MetaOpResult FlagsToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    *static_cast<String*>(pUser) = NumberText(static_cast<const Flags*>(pObj)->mFlags);
    return eMetaOp_Succeed;
}

MetaOpResult FlagsFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    return Result(ParseNumber(*static_cast<const String*>(pUser), static_cast<Flags*>(pObj)->mFlags));
}

// --- Math types: N floats in order, without padding.

template <class T>
constexpr int FloatCount() {
    static_assert(sizeof(T) % sizeof(float) == 0);
    return (int)(sizeof(T) / sizeof(float));
}

template <class T>
MetaOpResult SerializeFloats(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    float* f = static_cast<float*>(pObj);
    for (int i = 0; i < FloatCount<T>(); ++i) stream->serialize_float(f[i]);
    return Result(stream->GetErrorBits() == 0);
}

template <class T>
MetaOpResult FloatsToString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    const float* f = static_cast<const float*>(pObj);
    String text;
    for (int i = 0; i < FloatCount<T>(); ++i) {
        if (i) text += ' ';
        text += NumberText(f[i]);
    }
    *static_cast<String*>(pUser) = text;
    return eMetaOp_Succeed;
}

// N numbers separated by blanks or commas, optionally in parentheses.
template <class T>
MetaOpResult FloatsFromString(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    String t = Trimmed(*static_cast<const String*>(pUser));
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    float parsed[FloatCount<T>()];
    const char* p = t.c_str();
    for (int i = 0; i < FloatCount<T>(); ++i) {
        while (*p == ' ' || *p == '\t' || (*p == ',' && i > 0)) ++p;
        char* end = nullptr;
        parsed[i] = std::strtof(p, &end);
        if (end == p) return eMetaOp_Fail;
        p = end;
    }
    while (*p == ' ' || *p == '\t') ++p;
    if (*p) return eMetaOp_Fail;
    std::memcpy(pObj, parsed, sizeof(parsed));
    return eMetaOp_Succeed;
}

template <class T>
MetaOpResult FloatsEquivalence(void* pObj, const MetaClassDescription*, const MetaMemberDescription*, void* pUser) {
    Meta::Equivalence* eq = static_cast<Meta::Equivalence*>(pUser);
    const float* a = static_cast<const float*>(pObj);
    const float* b = static_cast<const float*>(eq->mpOther);
    eq->mbEqual = true;
    for (int i = 0; i < FloatCount<T>() && eq->mbEqual; ++i) eq->mbEqual = a[i] == b[i];
    return eMetaOp_Succeed;
}

template <class T>
void DescribeFloats(MetaClassDescription* d, uint32_t flags) {
    d->mFlags |= flags;
    d->InstallSpecializedMetaOperation(eMetaOpSerialize, SerializeFloats<T>);
    d->InstallSpecializedMetaOperation(eMetaOpToString, FloatsToString<T>);
    d->InstallSpecializedMetaOperation(eMetaOpFromString, FloatsFromString<T>);
    d->InstallSpecializedMetaOperation(eMetaOpObjectState, Succeed);
    d->InstallSpecializedMetaOperation(eMetaOpEquivalence, FloatsEquivalence<T>);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, Meta::MetaOperation_ConvertFrom);
}

template <class T>
void DescribeText(MetaClassDescription* d, MetaOperation serialize, MetaOperation toString, MetaOperation fromString,
                  uint32_t flags) {
    d->mFlags |= flags;
    d->InstallSpecializedMetaOperation(eMetaOpSerialize, serialize);
    d->InstallSpecializedMetaOperation(eMetaOpToString, toString);
    d->InstallSpecializedMetaOperation(eMetaOpFromString, fromString);
    d->InstallSpecializedMetaOperation(eMetaOpObjectState, Succeed);
    d->InstallSpecializedMetaOperation(eMetaOpEquivalence, ValueEquivalence<T>);
}

// --- BinaryBuffer: a signed 32-bit byte count, then the bytes.

MetaOpResult SerializeBinaryBuffer(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                   void* pUser) {
    MetaStream* stream = static_cast<MetaStream*>(pUser);
    BinaryBuffer& buffer = *static_cast<BinaryBuffer*>(pObj);
    int size = buffer.GetDataSize();
    stream->serialize_int(size);
    if (stream->IsWrite()) {
        if (size > 0) stream->serialize_bytes(buffer.GetData(), size);
        return Result(stream->GetErrorBits() == 0);
    }
    if (stream->GetErrorBits()) return eMetaOp_Fail;
    if (size < 0 || !stream->CheckCount(size, 1, "BinaryBuffer")) {
        stream->SetErrorBits(MetaStream::eMetaStreamError_Corrupt);
        return eMetaOp_Fail;
    }
    buffer.SetData(size, nullptr);
    if (size > 0) stream->serialize_bytes(buffer.GetData(), size);
    if (stream->GetErrorBits()) {
        buffer.Clear();
        return eMetaOp_Fail;
    }
    return eMetaOp_Succeed;
}

MetaOpResult BinaryBufferEquivalence(void* pObj, const MetaClassDescription*, const MetaMemberDescription*,
                                     void* pUser) {
    Meta::Equivalence* eq = static_cast<Meta::Equivalence*>(pUser);
    eq->mbEqual = *static_cast<const BinaryBuffer*>(pObj) == *static_cast<const BinaryBuffer*>(eq->mpOther);
    return eMetaOp_Succeed;
}

}  // namespace

#define QV_DESCRIBE_NUMBER(T) \
    void MetaClassDescriber<T>::Describe(MetaClassDescription* d) { DescribeNumber<T>(d); }
QV_DESCRIBE_NUMBER(char)
QV_DESCRIBE_NUMBER(signed char)
QV_DESCRIBE_NUMBER(unsigned char)
QV_DESCRIBE_NUMBER(short)
QV_DESCRIBE_NUMBER(unsigned short)
QV_DESCRIBE_NUMBER(int)
QV_DESCRIBE_NUMBER(unsigned int)
QV_DESCRIBE_NUMBER(long)
QV_DESCRIBE_NUMBER(unsigned long)
QV_DESCRIBE_NUMBER(long long)
QV_DESCRIBE_NUMBER(unsigned long long)
QV_DESCRIBE_NUMBER(float)
QV_DESCRIBE_NUMBER(double)
#undef QV_DESCRIBE_NUMBER

void MetaClassDescriber<bool>::Describe(MetaClassDescription* d) {
    d->mFlags |= MetaFlag_NoBlock;
    d->InstallSpecializedMetaOperation(eMetaOpSerialize, SerializeBool);
    d->InstallSpecializedMetaOperation(eMetaOpToString, BoolToString);
    d->InstallSpecializedMetaOperation(eMetaOpFromString, BoolFromString);
    d->InstallSpecializedMetaOperation(eMetaOpObjectState, Succeed);
    d->InstallSpecializedMetaOperation(eMetaOpEquivalence, ValueEquivalence<bool>);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, NumberConvertFrom<bool>);
}

void MetaClassDescriber<String>::Describe(MetaClassDescription* d) {
    DescribeText<String>(d, SerializeString, StringToString, StringFromString, 0);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, StringConvertFrom);
}

void MetaClassDescriber<Symbol>::Describe(MetaClassDescription* d) {
    DescribeText<Symbol>(d, SerializeSymbol, SymbolToString, SymbolFromString, MetaFlag_NoBlock);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, Meta::MetaOperation_ConvertFrom);
}

void MetaClassDescriber<Flags>::Describe(MetaClassDescription* d) {
    DescribeText<Flags>(d, SerializeFlags, FlagsToString, FlagsFromString, MetaFlag_NoBlock);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, Meta::MetaOperation_ConvertFrom);
}

static constexpr uint32_t kUnblocked = MetaFlag_NoBlock;
static constexpr uint32_t kUnblockedValue = MetaFlag_NoBlock | MetaFlag_ValueType;

void MetaClassDescriber<Vector2>::Describe(MetaClassDescription* d) { DescribeFloats<Vector2>(d, kUnblocked); }
void MetaClassDescriber<Vector3>::Describe(MetaClassDescription* d) { DescribeFloats<Vector3>(d, kUnblockedValue); }
void MetaClassDescriber<Vector4>::Describe(MetaClassDescription* d) { DescribeFloats<Vector4>(d, kUnblocked); }
void MetaClassDescriber<Quaternion>::Describe(MetaClassDescription* d) {
    DescribeFloats<Quaternion>(d, kUnblockedValue);
}
void MetaClassDescriber<Color>::Describe(MetaClassDescription* d) { DescribeFloats<Color>(d, kUnblockedValue); }
// By its members, so that an older layout is read by name and "mRot" and
// "mTrans" are found by name; the bytes stay the seven floats.
void MetaClassDescriber<Transform>::Describe(MetaClassDescription* d) {
    d->InstallSpecializedMetaOperation(eMetaOpToString, FloatsToString<Transform>);
    d->InstallSpecializedMetaOperation(eMetaOpFromString, FloatsFromString<Transform>);
    d->InstallSpecializedMetaOperation(eMetaOpObjectState, Succeed);
    d->InstallSpecializedMetaOperation(eMetaOpEquivalence, FloatsEquivalence<Transform>);
    d->InstallSpecializedMetaOperation(eMetaOpConvertFrom, Meta::MetaOperation_ConvertFrom);
    META_MEMBER(d, Transform, mRot);
    META_MEMBER(d, Transform, mTrans);
}

void MetaClassDescriber<BinaryBuffer>::Describe(MetaClassDescription* d) {
    d->InstallSpecializedMetaOperation(eMetaOpSerialize, SerializeBinaryBuffer);
    d->InstallSpecializedMetaOperation(eMetaOpObjectState, Succeed);
    d->InstallSpecializedMetaOperation(eMetaOpEquivalence, BinaryBufferEquivalence);
}

// A marked span of a text: the two ints "min" and "max", in that order.
void MetaClassDescriber<Range>::Describe(MetaClassDescription* d) {
    META_MEMBER(d, Range, min);
    META_MEMBER(d, Range, max);
}
void MetaClassDescriber<UID::Owner>::Describe(MetaClassDescription* d) { META_MEMBER(d, UID::Owner, miUniqueID); }

void MetaClassDescriber<UID::Generator>::Describe(MetaClassDescription* d) {
    META_MEMBER(d, UID::Generator, miNextUniqueID);
}

void MetaClassDescriber<TaskOwner>::Describe(MetaClassDescription* d) {
    d->InstallSpecializedMetaOperation(eMetaOpAddToPanel, Succeed);
    META_MEMBER(d, TaskOwner, mTaskID);
}
void MetaClassDescriber<BoundingBox>::Describe(MetaClassDescription* d) { DescribeFloats<BoundingBox>(d, 0); }
void MetaClassDescriber<Sphere>::Describe(MetaClassDescription* d) { DescribeFloats<Sphere>(d, 0); }
void MetaClassDescriber<Plane>::Describe(MetaClassDescription* d) { DescribeFloats<Plane>(d, 0); }
void MetaClassDescriber<Polar>::Describe(MetaClassDescription* d) { DescribeFloats<Polar>(d, kUnblocked); }
// The members name the floats in layouts; the bytes stay the floats alone.
void MetaClassDescriber<TRange<float>>::Describe(MetaClassDescription* d) {
    DescribeFloats<TRange<float>>(d, kUnblocked);
    META_MEMBER(d, TRange<float>, min);
    META_MEMBER(d, TRange<float>, max);
}
void MetaClassDescriber<TRect<float>>::Describe(MetaClassDescription* d) {
    DescribeFloats<TRect<float>>(d, kUnblocked);
    META_MEMBER(d, TRect<float>, left);
    META_MEMBER(d, TRect<float>, right);
    META_MEMBER(d, TRect<float>, top);
    META_MEMBER(d, TRect<float>, bottom);
}

void MetaRegisterIntrinsicTypes() {
    MetaClassDescription_Typed<bool>::GetMetaClassDescription();
    MetaClassDescription_Typed<char>::GetMetaClassDescription();
    MetaClassDescription_Typed<signed char>::GetMetaClassDescription();
    MetaClassDescription_Typed<unsigned char>::GetMetaClassDescription();
    MetaClassDescription_Typed<short>::GetMetaClassDescription();
    MetaClassDescription_Typed<unsigned short>::GetMetaClassDescription();
    MetaClassDescription_Typed<int>::GetMetaClassDescription();
    MetaClassDescription_Typed<unsigned int>::GetMetaClassDescription();
    MetaClassDescription_Typed<long>::GetMetaClassDescription();
    MetaClassDescription_Typed<unsigned long>::GetMetaClassDescription();
    MetaClassDescription_Typed<long long>::GetMetaClassDescription();
    MetaClassDescription_Typed<unsigned long long>::GetMetaClassDescription();
    MetaClassDescription_Typed<float>::GetMetaClassDescription();
    MetaClassDescription_Typed<double>::GetMetaClassDescription();
    MetaClassDescription_Typed<String>::GetMetaClassDescription();
    MetaClassDescription_Typed<Symbol>::GetMetaClassDescription();
    MetaClassDescription_Typed<Flags>::GetMetaClassDescription();
    MetaClassDescription_Typed<Vector2>::GetMetaClassDescription();
    MetaClassDescription_Typed<Vector3>::GetMetaClassDescription();
    MetaClassDescription_Typed<Vector4>::GetMetaClassDescription();
    MetaClassDescription_Typed<Quaternion>::GetMetaClassDescription();
    MetaClassDescription_Typed<Color>::GetMetaClassDescription();
    MetaClassDescription_Typed<Transform>::GetMetaClassDescription();
    MetaClassDescription_Typed<BoundingBox>::GetMetaClassDescription();
    MetaClassDescription_Typed<Sphere>::GetMetaClassDescription();
    MetaClassDescription_Typed<Plane>::GetMetaClassDescription();
    MetaClassDescription_Typed<Polar>::GetMetaClassDescription();
    MetaClassDescription_Typed<TRange<float>>::GetMetaClassDescription();
    MetaClassDescription_Typed<TRect<float>>::GetMetaClassDescription();
    MetaClassDescription_Typed<BinaryBuffer>::GetMetaClassDescription();
    MetaClassDescription_Typed<TaskOwner>::GetMetaClassDescription();
    MetaClassDescription_Typed<UID::Owner>::GetMetaClassDescription();
    MetaClassDescription_Typed<UID::Generator>::GetMetaClassDescription();
}

static_assert(sizeof(Vector3) == 12 && sizeof(Quaternion) == 16 && sizeof(Color) == 16 && sizeof(Transform) == 28 &&
                  sizeof(BoundingBox) == 24 && sizeof(Sphere) == 16 && sizeof(Plane) == 16 && sizeof(Polar) == 12,
              "the math types stream their floats in order, without padding");
