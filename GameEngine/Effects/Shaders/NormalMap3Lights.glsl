// The mesh effect: texture x (point, directional and ambient light) with
// optional bump, environment, light, specular-colour and ambient maps,
// specular light, toon ramp, vertex alpha, alpha test and fog.
#if defined(FX_0LGT)
#define POINT_LIGHTS 0
#elif defined(FX_1LGT)
#define POINT_LIGHTS 1
#elif defined(FX_2LGT)
#define POINT_LIGHTS 2
#else
#define POINT_LIGHTS 3
#endif
#if defined(FX_VND) || defined(FX_0LGT)
#define NO_DYNAMIC_LIGHT
#endif

varying vec2 vUV;
varying vec3 vNormal;
varying vec3 vPosition;   // object space
varying float vAlpha;     // the vertex's alpha, one float on this path
#ifdef FX_LGT
varying vec2 vUV1;
#endif
#ifdef FX_BMP
varying vec3 vTangent;
#endif
#ifdef FX_FOG
varying float vDepth;
#endif

#ifdef VERTEX
#ifndef FX_VNTM
uniform vec4 p1c[4];   // sTextureMatrix
#endif
#ifdef FX_LGT
uniform vec4 p46;      // sLightMapTransform
#endif
#ifdef FX_FOG
uniform vec4 p1a[4];   // sWorldViewMatrix
#endif

void main() {
    vec4 position = ObjectPosition();
    gl_Position = ClipPosition(position);
    vPosition = position.xyz;
    vNormal = ObjectNormal(a2);
    vAlpha = a5.x;
    vec2 uv = a1 * 64.0;
#ifdef FX_VNTM
    vUV = uv;
#else
    vUV = (ROWS(p1c) * vec4(uv, 0.0, 1.0)).xy;
#endif
#ifdef FX_LGT
    vUV1 = a9 * 2.0 * p46.xy;
#endif
#ifdef FX_BMP
    vTangent = ObjectNormal(a7);
#endif
#ifdef FX_FOG
    vDepth = (ROWS(p1a) * position).z;
#endif
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform vec4 p4c;        // sMaterialDiffuseColor
uniform vec4 pc;        // sAmbientLightColor
#if POINT_LIGHTS > 0 && !defined(NO_DYNAMIC_LIGHT)
uniform vec4 p0, p1, p2;   // light 0 colour, position, params (1/range, min, intensity, dynamic)
#endif
#if POINT_LIGHTS > 1 && !defined(NO_DYNAMIC_LIGHT)
uniform vec4 p3, p4, p5;
#endif
#if POINT_LIGHTS > 2 && !defined(NO_DYNAMIC_LIGHT)
uniform vec4 p6, p7, p8;
#endif
#ifndef NO_DYNAMIC_LIGHT
uniform vec4 p9, pa;     // directional colour and direction
#ifdef FX_LGT
uniform vec4 pb;         // sLightDirParams: (0, dynamic, intensity, 0)
#endif
#endif
#ifdef FX_LGT
uniform sampler2D p2b;   // sLightMap
#endif
#ifdef FX_BMP
uniform sampler2D p29;   // sNormalMap
uniform vec4 p4b;        // sMaterialBumpDepth
#endif
#ifdef FX_ENV
uniform sampler2D p2a;   // sReflectionMap
uniform float p4a;       // sMaterialReflectivity
#endif
#ifdef FX_SPC
uniform float p47;       // sMaterialSpecularExp
uniform float p48;       // sMaterialSpecularIntensity
uniform vec4 p49;        // sMaterialSpecularColor
#endif
#ifdef FX_SCM
uniform sampler2D p28;   // sSpecularMap
#endif
#ifdef FX_AMB
uniform sampler2D p2c;   // sAmbientTexTexture
#endif
#ifdef FX_SLG
uniform sampler2D p2e;   // sCartoonLightingMap
#endif
#ifdef FX_FOG
uniform vec4 p50;        // sFogColor
uniform float p51, p52;  // sMinFogDistance, sMaxFogDistance
#endif

// The same curve as the engine's LightDistanceAttenuation.
float Attenuation(float d, vec4 params) {
    float a = clamp(1.0 - max(d - params.y, 0.0) * params.x, 0.0, 1.0);
    return a * a;
}

// A light-mapped object takes only the lights its light map does not hold already
// (the dynamic flag of the light's params).
float Dynamic(float flag) {
#ifdef FX_LGT
    return flag;
#else
    return 1.0;
#endif
}

float Diffuse(vec3 n, vec3 l) {
#ifdef FX_SLG
    return texture2D(p2e, vec2(clamp(dot(n, l), 0.0, 1.0), 0.5)).r;
#else
    return max(dot(n, l), 0.0);
#endif
}

vec3 PointLight(vec3 n, vec4 colour, vec4 position, vec4 params, inout vec3 specular) {
    vec3 toLight = position.xyz - vPosition;
    float d = length(toLight);
    vec3 l = toLight / max(d, 0.0001);
    float att = Attenuation(d, params) * Dynamic(params.w);
#ifdef FX_SPC
    vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));
    specular += colour.rgb * att * pow(max(dot(n, h), 0.0), p47);
#endif
    return colour.rgb * att * Diffuse(n, l);
}

void main() {
    vec4 base = texture2D(p27, vUV) * p4c;
    base.a *= vAlpha;
    AlphaTest(base.a);
    vec3 n = normalize(vNormal);
#ifdef FX_BMP
    vec3 t = normalize(vTangent);
    vec3 b = cross(n, t);
    vec3 bump = texture2D(p29, vUV).xyz * 2.0 - 1.0;
    bump.xy *= p4b.xy;
    n = normalize(bump.x * t + bump.y * b + bump.z * n);
#endif
    vec3 light = pc.rgb;
    vec3 specular = vec3(0.0);
#if POINT_LIGHTS > 0 && !defined(NO_DYNAMIC_LIGHT)
    light += PointLight(n, p0, p1, p2, specular);
#endif
#if POINT_LIGHTS > 1 && !defined(NO_DYNAMIC_LIGHT)
    light += PointLight(n, p3, p4, p5, specular);
#endif
#if POINT_LIGHTS > 2 && !defined(NO_DYNAMIC_LIGHT)
    light += PointLight(n, p6, p7, p8, specular);
#endif
#ifndef NO_DYNAMIC_LIGHT
#ifdef FX_LGT
    light += p9.rgb * Dynamic(pb.y) * Diffuse(n, normalize(pa.xyz));
#else
    light += p9.rgb * Diffuse(n, normalize(pa.xyz));
#endif
#endif
#ifdef FX_LGT
    light += texture2D(p2b, vUV1).rgb;
#endif
#ifdef FX_AMB
    light *= texture2D(p2c, vUV).rgb;
#endif
    vec3 colour = base.rgb * light;
#ifdef FX_SPC
    vec3 specularColour = p49.rgb * p48;
#ifdef FX_SCM
    specularColour *= texture2D(p28, vUV).rgb;
#endif
    colour += specular * specularColour;
#endif
#ifdef FX_ENV
    colour = mix(colour, texture2D(p2a, n.xy * 0.5 + 0.5).rgb, p4a);
#endif
#ifdef FX_FOG
    colour = mix(colour, p50.rgb, clamp((vDepth - p51) / max(p52 - p51, 0.001), 0.0, 1.0));
#endif
    gl_FragColor = vec4(colour, base.a);
}
#endif
