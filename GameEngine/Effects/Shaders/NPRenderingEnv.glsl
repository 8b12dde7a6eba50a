// Cartoon shading with an environment map mixed in by the reflectivity.
varying vec2 vUV;
varying vec3 vNormal;

#ifdef VERTEX
void main() {
    gl_Position = ClipPosition(ObjectPosition());
    vNormal = ObjectNormal(a2);
    vUV = a1 * 64.0;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform sampler2D p2e;   // sCartoonLightingMap
uniform sampler2D p2a;   // sReflectionMap
uniform float p4a;       // sMaterialReflectivity
uniform vec4 p4c;        // sMaterialDiffuseColor
uniform vec4 pc;        // sAmbientLightColor
uniform vec4 p9, pa;     // directional colour and direction

void main() {
    vec3 n = normalize(vNormal);
    vec3 light = pc.rgb + p9.rgb * texture2D(p2e, vec2(max(dot(n, normalize(pa.xyz)), 0.0), 0.5)).r;
    vec4 base = texture2D(p27, vUV) * p4c;
    vec3 colour = mix(base.rgb * light, texture2D(p2a, n.xy * 0.5 + 0.5).rgb, p4a);
    gl_FragColor = vec4(colour, base.a);
}
#endif
