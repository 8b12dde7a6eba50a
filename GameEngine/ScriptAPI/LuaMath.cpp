// The math functions of the script API (collection gLuaCollectionLuaMath):
// vectors and quaternions as tables, lengths, products, in-place variants,
// signed angle deltas, Euler angles and ray tests against planes and agents.
#include <cmath>

#include "Foundation/BoundingBox.h"
#include "Foundation/Polar.h"
#include "Foundation/Quaternion.h"
#include "Foundation/Vector.h"
#include "Scene/Selectable.h"
#include "Script/LuaFunctionCollection.h"
#include "Script/ScriptManager.h"

static constexpr float kDegToRad = 0.017453292f;
static constexpr float kRadToDeg = 57.29578f;

// A vector argument; the origin when absent or unreadable (the reader logs).
static Vector3 Vec(lua_State* L, int index) {
    Vector3 v(0.0f, 0.0f, 0.0f);
    ScriptManager::PopVector3(L, index, v);
    return v;
}

static Quaternion Quat(lua_State* L, int index) {
    Quaternion q = Quaternion::kIdentity;
    ScriptManager::PopQuaternion(L, index, q);
    return q;
}

static float Num(lua_State* L, int index) { return (float)lua_tonumber(L, index); }

static int ReturnVector(lua_State* L, const Vector3& v) {
    lua_settop(L, 0);
    ScriptManager::PushVector3(L, v);
    return lua_gettop(L);
}

static int ReturnNumber(lua_State* L, float n) {
    lua_settop(L, 0);
    lua_pushnumber(L, n);
    return lua_gettop(L);
}

static int ReturnBoolean(lua_State* L, bool b) {
    lua_settop(L, 0);
    lua_pushboolean(L, b);
    return lua_gettop(L);
}

// Writes x, y, z into the table at index 1 by ordinary assignment, so a value
// that is not a table raises the language's own indexing error.
static void WriteInPlace(lua_State* L, const Vector3& v) {
    lua_pushnumber(L, v.x);
    lua_setfield(L, 1, "x");
    lua_pushnumber(L, v.y);
    lua_setfield(L, 1, "y");
    lua_pushnumber(L, v.z);
    lua_setfield(L, 1, "z");
}

static int ReturnInPlace(lua_State* L, const Vector3& v) {
    WriteInPlace(L, v);
    lua_settop(L, 0);
    return 0;
}

// Scaled to the length; vectors shorter than 1e-20 are left as they are.
static Vector3 WithLength(Vector3 v, float length) {
    if (v.Length() >= 1e-20f) v.Normalize(length);
    return v;
}

// The minimum is tested first, so with min > max a short vector grows to min.
static Vector3 Clamped(lua_State* L) {
    const Vector3 v = Vec(L, 1);
    const float max = Num(L, 2);
    const float min = lua_gettop(L) == 3 ? Num(L, 3) : 0.0f;
    const float len = v.Length();
    if (min > len) return WithLength(v, min);
    if (len > max) return WithLength(v, max);
    return v;
}

static Vector3 Rotated(const Vector3& v, const Quaternion& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    return {v.x * (1 - 2 * y * y - 2 * z * z) + v.y * (2 * x * y - 2 * z * w) + v.z * (2 * x * z + 2 * y * w),
            v.x * (2 * x * y + 2 * z * w) + v.y * (1 - 2 * x * x - 2 * z * z) + v.z * (2 * y * z - 2 * x * w),
            v.x * (2 * x * z - 2 * y * w) + v.y * (2 * y * z + 2 * x * w) + v.z * (1 - 2 * x * x - 2 * y * y)};
}

static float SignedDelta(lua_State* L, const Vector3& axis) {
    const Vector3 a = WithLength(Vec(L, 1), 1.0f);
    const Vector3 b = WithLength(Vec(L, 2), 1.0f);
    return std::atan2(Dot(axis, a ^ b), Dot(a, b));
}

// ---- Construction

static int luaVector(lua_State* L) {
    const int n = lua_gettop(L);
    if (n > 3) return n;
    if (n == 0) return ReturnVector(L, Vector3(0.0f, 0.0f, 0.0f));
    if (n == 1) return ReturnVector(L, Vec(L, 1));
    return ReturnVector(L, Vector3(Num(L, 1), Num(L, 2), n == 3 ? Num(L, 3) : 0.0f));
}

static int luaVectorSet(lua_State* L) {
    const Vector3 v(Num(L, 2), Num(L, 3), Num(L, 4));
    return ReturnInPlace(L, v);
}

static int luaQuaternion(lua_State* L) {
    const int n = lua_gettop(L);
    if (n >= 3) return n;
    Quaternion q = Quaternion::kIdentity;
    if (n == 1) {
        const Vector3 dir = WithLength(Vec(L, 1), 1.0f);
        q.SetDirection(dir);   // a zero direction leaves the identity
    } else if (n == 2) {
        q = Quaternion(WithLength(Vec(L, 1), 1.0f), Num(L, 2));
    }
    lua_settop(L, 0);
    ScriptManager::PushQuaternion(L, q);
    return lua_gettop(L);
}

// ---- Measures and tests

static int luaVectorLength(lua_State* L) { return ReturnNumber(L, Vec(L, 1).Length()); }
static int luaVectorLengthSq(lua_State* L) { return ReturnNumber(L, Vec(L, 1).LengthSquared()); }
static int luaVectorDistance(lua_State* L) { return ReturnNumber(L, Vec(L, 1).Distance(Vec(L, 2))); }
static int luaVectorDistanceSq(lua_State* L) { return ReturnNumber(L, Vec(L, 1).Distance2(Vec(L, 2))); }
static int luaVectorDot(lua_State* L) { return ReturnNumber(L, Dot(Vec(L, 1), Vec(L, 2))); }
static int luaVectorCompare(lua_State* L) { return ReturnBoolean(L, Vec(L, 1).Distance2(Vec(L, 2)) < 1e-8f); }

static int luaVectorIsFinite(lua_State* L) {
    const Vector3 v = Vec(L, 1);
    return ReturnBoolean(L, !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z));
}

// ---- Arithmetic

static int luaVectorAdd(lua_State* L) { return ReturnVector(L, Vec(L, 1) + Vec(L, 2)); }
static int luaVectorSubtract(lua_State* L) { return ReturnVector(L, Vec(L, 1) - Vec(L, 2)); }
static int luaVectorCross(lua_State* L) { return ReturnVector(L, Vec(L, 1) ^ Vec(L, 2)); }
static int luaVectorScale(lua_State* L) { return ReturnVector(L, Vec(L, 1) * Num(L, 2)); }
static int luaVectorNegate(lua_State* L) { return ReturnVector(L, -Vec(L, 1)); }

static int luaVectorNormalize(lua_State* L) {
    const float length = lua_gettop(L) >= 2 ? Num(L, 2) : 1.0f;
    return ReturnVector(L, WithLength(Vec(L, 1), length));
}

static int luaVectorSetLength(lua_State* L) { return ReturnVector(L, WithLength(Vec(L, 1), Num(L, 2))); }
static int luaVectorClamp(lua_State* L) { return ReturnVector(L, Clamped(L)); }

static int luaVectorProject(lua_State* L) {
    const Vector3 a = Vec(L, 1), b = Vec(L, 2);
    return ReturnVector(L, b * (Dot(a, b) / Dot(b, b)));
}

// ---- In place

static int luaVectorAddInPlace(lua_State* L) { return ReturnInPlace(L, Vec(L, 1) + Vec(L, 2)); }
static int luaVectorSubtractInPlace(lua_State* L) { return ReturnInPlace(L, Vec(L, 1) - Vec(L, 2)); }
static int luaVectorCrossInPlace(lua_State* L) { return ReturnInPlace(L, Vec(L, 1) ^ Vec(L, 2)); }
static int luaVectorScaleInPlace(lua_State* L) { return ReturnInPlace(L, Vec(L, 1) * Num(L, 2)); }
static int luaVectorNegateInPlace(lua_State* L) { return ReturnInPlace(L, -Vec(L, 1)); }
static int luaVectorNormalizeInPlace(lua_State* L) { return ReturnInPlace(L, WithLength(Vec(L, 1), 1.0f)); }
static int luaVectorClampInPlace(lua_State* L) { return ReturnInPlace(L, Clamped(L)); }

static int luaVectorSetLengthInPlace(lua_State* L) {
    WriteInPlace(L, WithLength(Vec(L, 1), Num(L, 2)));
    lua_settop(L, 1);
    return 1;
}

// ---- Angles and rotations

static int luaVectorGetYawDelta(lua_State* L) { return ReturnNumber(L, SignedDelta(L, Vector3::Up)); }
static int luaVectorGetPitchDelta(lua_State* L) { return ReturnNumber(L, SignedDelta(L, Vector3::Left)); }
static int luaVectorGetRollDelta(lua_State* L) { return ReturnNumber(L, SignedDelta(L, Vector3::Forward)); }

static int luaQuaternionGetEuler(lua_State* L) {
    Vector3 e;
    Quat(L, 1).GetEuler(e.x, e.y, e.z);
    return ReturnVector(L, e);
}

static int luaQuaternionGetForward(lua_State* L) {
    const Quaternion q = Quat(L, 1);
    return ReturnVector(L, Vector3(2 * q.x * q.z + 2 * q.y * q.w, 2 * q.y * q.z - 2 * q.x * q.w,
                                   1 - 2 * q.x * q.x - 2 * q.y * q.y));
}

static int luaQuaternionSlerp(lua_State* L) {
    Quaternion out;
    Quat(L, 1).Slerp(Quat(L, 2), Num(L, 3), out);
    lua_settop(L, 0);
    ScriptManager::PushQuaternion(L, out);
    return lua_gettop(L);
}

static int luaQuaternionComposite(lua_State* L) {
    const Quaternion q = Quat(L, 1) * Quat(L, 2);
    lua_settop(L, 0);
    ScriptManager::PushQuaternion(L, q);
    return lua_gettop(L);
}

static int luaMathGetEulars(lua_State* L) {
    const Polar p(WithLength(Vec(L, 1), 1.0f));
    return ReturnVector(L, Vector3(p.pitch * kRadToDeg, p.yaw * kRadToDeg, 0.0f));
}

// The axis is used as given: only the quaternion is normalised.
static int luaMathRotateAroundAxis(lua_State* L) {
    const Vector3 v = Vec(L, 1);
    const Quaternion q(Vec(L, 2), Num(L, 3) * kDegToRad);
    return ReturnVector(L, Rotated(v, q));
}

// ---- Geometry

static int luaMathPointLineDistance(lua_State* L) {
    const Vector3 p = Vec(L, 1), a = Vec(L, 2), b = Vec(L, 3);
    const Vector3 d = b - a, w = a - p;
    return ReturnNumber(L, std::sqrt((d ^ w).LengthSquared() / d.LengthSquared()));
}

// The whole line meets the plane, behind the origin as well.
static bool RayPlane(lua_State* L, Vector3& point) {
    const Vector3 o = Vec(L, 1), v = Vec(L, 2), p0 = Vec(L, 3), n = Vec(L, 4);
    const float g = Dot(n, v);
    if (g == 0.0f) return false;
    const float t = (Dot(n, o) - Dot(n, p0)) / g;
    point = o - v * t;
    return true;
}

static int luaMathRayPlaneIntersect(lua_State* L) {
    Vector3 point(0.0f, 0.0f, 0.0f);
    RayPlane(L, point);
    return ReturnVector(L, point);
}

static int luaMathDoRayAndPlaneIntersect(lua_State* L) {
    Vector3 point;
    return ReturnBoolean(L, RayPlane(L, point));
}

static int luaMathRayAgentIntersect(lua_State* L) {
    const Vector3 origin = Vec(L, 1), dir = Vec(L, 2);
    const Ptr<Agent> agent = ScriptManager::GetAgentObject(L, 3);
    lua_settop(L, 0);
    const Selectable* sel = agent ? Selectable::GetSelectable(agent) : nullptr;
    float t = 0.0f;
    if (!sel || !sel->mBoundingBox.CollideWithLine(origin, origin + dir, &t)) lua_pushnil(L);
    else lua_pushnumber(L, t);
    return lua_gettop(L);
}

#define QV_REG(name) static LuaFunctionRegObject lua##name##RegObject(gLuaCollectionLuaMath, lua##name, #name)
QV_REG(Vector);
QV_REG(VectorSet);
QV_REG(Quaternion);
QV_REG(VectorLength);
QV_REG(VectorLengthSq);
QV_REG(VectorDistance);
QV_REG(VectorDistanceSq);
QV_REG(VectorDot);
QV_REG(VectorCompare);
QV_REG(VectorIsFinite);
QV_REG(VectorAdd);
QV_REG(VectorSubtract);
QV_REG(VectorCross);
QV_REG(VectorScale);
QV_REG(VectorNegate);
QV_REG(VectorNormalize);
QV_REG(VectorSetLength);
QV_REG(VectorClamp);
QV_REG(VectorProject);
QV_REG(VectorAddInPlace);
QV_REG(VectorSubtractInPlace);
QV_REG(VectorCrossInPlace);
QV_REG(VectorScaleInPlace);
QV_REG(VectorNegateInPlace);
QV_REG(VectorNormalizeInPlace);
QV_REG(VectorSetLengthInPlace);
QV_REG(VectorClampInPlace);
QV_REG(VectorGetYawDelta);
QV_REG(VectorGetPitchDelta);
QV_REG(VectorGetRollDelta);
QV_REG(QuaternionGetEuler);
QV_REG(QuaternionGetForward);
QV_REG(QuaternionSlerp);
QV_REG(QuaternionComposite);
QV_REG(MathGetEulars);
QV_REG(MathRotateAroundAxis);
QV_REG(MathPointLineDistance);
QV_REG(MathRayPlaneIntersect);
QV_REG(MathDoRayAndPlaneIntersect);
QV_REG(MathRayAgentIntersect);

// Script reference (docs/script-api.md is made from these lines):
// name | arguments | returns | waits | what it does
//| Vector | none | a new (0, 0, 0) | no | A new zero vector.
//| VectorSet | table, x, y, z | none; writes the numbers into the table's fields x, y and z | no | Writes x, y and z into a vector table.
//| Quaternion | none | the identity (0, 0, 0, 1) | no | A new identity quaternion.
//| VectorLength | v | √(x² + y² + z²) | no | The length of a vector.
//| VectorLengthSq | v | x² + y² + z² | no | The squared length of a vector.
//| VectorDistance | a, b | /a − b/ | no | The distance between two points.
//| VectorDistanceSq | a, b | /a − b/² | no | The squared distance between two points.
//| VectorDot | a, b | a.x·b.x + a.y·b.y + a.z·b.z | no | The dot product of two vectors.
//| VectorCompare | a, b | boolean | no | Tells whether two vectors are (nearly) equal.
//| VectorIsFinite | v | true when none of x, y, z is NaN (an infinite component still gives true) | no | Tells whether every part of a vector is finite.
//| VectorAdd | a, b | a + b | no | The sum of two vectors.
//| VectorSubtract | a, b | a − b | no | The difference of two vectors.
//| VectorCross | a, b | a × b = (a.y·b.z − a.z·b.y, a.z·b.x − a.x·b.z, a.x·b.y − a.y·b.x) | no | The cross product of two vectors.
//| VectorScale | v, s | v · s | no | A vector times a number.
//| VectorNegate | v | −v (each component's sign flipped) | no | A vector pointing the other way.
//| VectorNormalize | v, length (optional) | v scaled to the length (1 when there is no second argument) | no | A vector scaled to length 1.
//| VectorSetLength | v, length | v scaled to the length | no | A vector scaled to a length.
//| VectorClamp | v, max, min (optional) | v with its length clamped | no | A vector with its length kept within bounds.
//| VectorProject | a, b | b · (a·b / b·b), the projection of a onto b | no | The projection of one vector onto another.
//| VectorAddInPlace | a, b | a + b | no | Adds a vector to the first, changing it.
//| VectorSubtractInPlace | a, b | a − b | no | Subtracts a vector from the first, changing it.
//| VectorCrossInPlace | a, b | a × b | no | Crosses the first vector with another, changing it.
//| VectorScaleInPlace | v, s | v · s | no | Scales a vector, changing it.
//| VectorNegateInPlace | v | −v | no | Turns a vector round, changing it.
//| VectorNormalizeInPlace | v | v scaled to length 1 | no | Scales a vector to length 1, changing it.
//| VectorSetLengthInPlace | v, length | v scaled to the length | no | Scales a vector to a length, changing it.
//| VectorClampInPlace | v, max, min (optional) | v with its length clamped | no | Keeps a vector's length within bounds, changing it.
//| VectorGetYawDelta | a, b | signed angle about the up axis, in radians | no | The turn about the up axis from one direction to another.
//| VectorGetPitchDelta | a, b | signed angle about the left axis, in radians | no | The tilt from one direction to another.
//| VectorGetRollDelta | a, b | signed angle about the forward axis, in radians | no | The roll from one direction to another.
//| QuaternionGetEuler | q | vector of the three angles, in radians | no | A quaternion as angles.
//| QuaternionGetForward | q | the forward direction turned by q | no | The forward direction a quaternion turns to.
//| QuaternionSlerp | q1, q2, t | quaternion on the shortest arc from q1 at t | no | A quaternion part of the way between two others.
//| QuaternionComposite | q1, q2 | the product q1·q2 | no | The product of two quaternions.
//| MathGetEulars | v | (pitch, yaw, 0) of the direction v in degrees | no | The tilt and turn of a direction in degrees.
//| MathRotateAroundAxis | v, axis, degrees | v rotated about the axis | no | A vector turned about an axis.
//| MathPointLineDistance | p, a, b | the distance of the point p from the infinite line through a and b | no | The distance of a point from a line.
//| MathRayPlaneIntersect | origin, direction, plane point, plane normal | the point where the line meets the plane; (0, 0, 0) when the direction is parallel to the plane | no | Where a line meets a plane.
//| MathDoRayAndPlaneIntersect | origin, direction, plane point, plane normal | true unless the direction is parallel to the plane | no | Tells whether a line meets a plane.
//| MathRayAgentIntersect | origin, direction, agent | the fraction of the segment at which it enters the agent's selection box, or nil | no | Where a segment enters an agent's selection box.
