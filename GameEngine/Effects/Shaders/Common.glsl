// Shared by every effect source. The packer puts "#version 100", then
// "#define VERTEX" or "#define FRAGMENT", then one "#define FX_<suffix>" per
// feature and variance suffix of the effect name, then this file, then the
// effect's own source. Parameter n is the uniform "p" + n in hexadecimal;
// matrices arrive as four vec4 rows and multiply as row vectors.
precision mediump float;

#define ROWS(m) mat4(m[0], m[1], m[2], m[3])

#ifdef VERTEX
attribute vec3 a0;   // position
attribute vec2 a1;   // UV0, normalised shorts of the reader's range 64
attribute vec3 a2;   // normal
attribute float a4;  // blend index: byte x 0.25, one bone per vertex
attribute vec4 a5;   // colour (alpha)
attribute vec3 a7;   // tangent
attribute vec2 a9;   // UV1, normalised shorts x 2

uniform vec4 p1b[4];   // sWorldViewProjectionMatrix
#ifdef FX_SKN
uniform vec4 p67[72];  // sSkinningMatrices, 18 x 4 rows
#endif

// The object-space position, skinned when the effect is.
vec4 ObjectPosition() {
#ifdef FX_SKN
    int b = int(a4 * 4.0 + 0.5) * 4;
    return mat4(p67[b], p67[b + 1], p67[b + 2], p67[b + 3]) * vec4(a0, 1.0);
#else
    return vec4(a0, 1.0);
#endif
}

vec3 ObjectNormal(vec3 n) {
#ifdef FX_SKN
    int b = int(a4 * 4.0 + 0.5) * 4;
    return (mat4(p67[b], p67[b + 1], p67[b + 2], p67[b + 3]) * vec4(n, 0.0)).xyz;
#else
    return n;
#endif
}

vec4 ClipPosition(vec4 objectPosition) { return ROWS(p1b) * objectPosition; }
#endif

#ifdef FRAGMENT
#ifdef FX_ATST
uniform float p68;   // sAlphaTestRef
uniform float p69;   // sAlphaTestDirection
// Discards when alpha x direction > reference (the effect sets both from the alpha function).
void AlphaTest(float alpha) {
    if (alpha * p69 > p68) discard;
}
#else
void AlphaTest(float alpha) {}
#endif
#endif
