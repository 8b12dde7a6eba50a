// The intrinsic value types: their normalised names and the descriptions
// that carry their own Serialize, ToString, FromString, ObjectState,
// Equivalence and ConvertFrom (numbers also Comparison and Arithmetic).
//
// In streams: bool is one byte '1'/'0'; char types 1 byte, short 2, int and
// long 4 (unsigned long is 32 bits in every stream), long long 8, float 4,
// double 8; String a u32 length and the bytes; Symbol 8 bytes (plus its debug
// text); Flags 4 bytes; the math types their floats in order.
// BinaryBuffer a signed 32-bit byte count and the bytes. Transform, UID::Owner,
// UID::Generator and TaskOwner are their members ("mRot" "mTrans",
// "miUniqueID", "miNextUniqueID", "mTaskID") through the generic walk.
// Written in a block: String, BinaryBuffer, Transform, BoundingBox, Sphere,
// Plane; every other intrinsic carries class flag 0x2 (Vector3, Quaternion,
// Color also 0x4).
#pragma once

#include "ObjectModel/MetaClassDescription_Typed.h"

class Flags;
class Vector2;
class Vector3;
class Vector4;
class Quaternion;
class Color;
class Transform;
class BoundingBox;
class Sphere;
class Plane;
class Polar;
template <class T> class TRange;
template <class T> class TRect;
class BinaryBuffer;
class TaskOwner;
struct Range;
namespace UID {
class Owner;
class Generator;
}  // namespace UID

#define META_INTRINSIC_TYPE(Type, Name)                                    \
    template <>                                                            \
    struct MetaTypeName<Type> {                                            \
        static String Get() { return Name; }                               \
    };                                                                     \
    template <>                                                            \
    struct MetaClassDescriber<Type> {                                      \
        static void Describe(MetaClassDescription* pDesc);                 \
    };

META_INTRINSIC_TYPE(bool, "bool")
META_INTRINSIC_TYPE(char, "char")
META_INTRINSIC_TYPE(signed char, "signed char")
META_INTRINSIC_TYPE(unsigned char, "unsigned char")
META_INTRINSIC_TYPE(short, "short")
META_INTRINSIC_TYPE(unsigned short, "unsigned short")
META_INTRINSIC_TYPE(int, "int")
META_INTRINSIC_TYPE(unsigned int, "unsigned int")
META_INTRINSIC_TYPE(long, "long")
META_INTRINSIC_TYPE(unsigned long, "unsigned long")
META_INTRINSIC_TYPE(long long, "long long")
META_INTRINSIC_TYPE(unsigned long long, "unsigned long long")
META_INTRINSIC_TYPE(float, "float")
META_INTRINSIC_TYPE(double, "double")
META_INTRINSIC_TYPE(String, "String")
META_INTRINSIC_TYPE(Symbol, "Symbol")
META_INTRINSIC_TYPE(Flags, "Flags")
META_INTRINSIC_TYPE(Vector2, "Vector2")
META_INTRINSIC_TYPE(Vector3, "Vector3")
META_INTRINSIC_TYPE(Vector4, "Vector4")
META_INTRINSIC_TYPE(Quaternion, "Quaternion")
META_INTRINSIC_TYPE(Color, "Color")
META_INTRINSIC_TYPE(Transform, "Transform")
META_INTRINSIC_TYPE(BoundingBox, "BoundingBox")
META_INTRINSIC_TYPE(Sphere, "Sphere")
META_INTRINSIC_TYPE(Plane, "Plane")
META_INTRINSIC_TYPE(Polar, "Polar")
META_INTRINSIC_TYPE(TRange<float>, "TRange<float>")
META_INTRINSIC_TYPE(TRect<float>, "TRect<float>")
// Foundation records described here, since the foundation cannot see the type system.
META_INTRINSIC_TYPE(BinaryBuffer, "BinaryBuffer")
META_INTRINSIC_TYPE(TaskOwner, "TaskOwner")
META_INTRINSIC_TYPE(Range, "Range")
META_INTRINSIC_TYPE(UID::Owner, "UID::Owner")
META_INTRINSIC_TYPE(UID::Generator, "UID::Generator")

#undef META_INTRINSIC_TYPE

// Builds every intrinsic description now (start-up registration calls it, so
// streams find the types by symbol before anything else asks for them).
void MetaRegisterIntrinsicTypes();
