// Text forms of the math value types: the components separated by blanks,
// each the shortest "%g"-style text that reads back to the same float.
// Reading accepts blanks or commas between components and optional parentheses.
#pragma once

#include "Foundation/BoundingBox.h"
#include "Foundation/Color.h"
#include "Foundation/Polar.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Sphere.h"
#include "Foundation/String.h"
#include "Foundation/TRect.h"
#include "Foundation/Transform.h"
#include "Foundation/Vector.h"

// Component orders: Vector2 x y; Vector3 x y z; Vector4 and Quaternion x y z w;
// Color r g b a; Polar r yaw pitch; TRange min max; TRect left right top bottom;
// Transform the rotation then the translation; BoundingBox min then max;
// Sphere the centre then the radius.
String ToString(const Vector2& v);
String ToString(const Vector3& v);
String ToString(const Vector4& v);
String ToString(const Quaternion& q);
String ToString(const Color& c);
String ToString(const Polar& p);
String ToString(const TRange<float>& r);
String ToString(const TRect<float>& r);
String ToString(const Transform& t);
String ToString(const BoundingBox& b);
String ToString(const Sphere& s);

// False, with the value untouched, unless the text holds exactly the
// type's number of components.
bool FromString(const String& text, Vector2& v);
bool FromString(const String& text, Vector3& v);
bool FromString(const String& text, Vector4& v);
bool FromString(const String& text, Quaternion& q);
bool FromString(const String& text, Color& c);
bool FromString(const String& text, Polar& p);
bool FromString(const String& text, TRange<float>& r);
bool FromString(const String& text, TRect<float>& r);
bool FromString(const String& text, Transform& t);
bool FromString(const String& text, BoundingBox& b);
bool FromString(const String& text, Sphere& s);
