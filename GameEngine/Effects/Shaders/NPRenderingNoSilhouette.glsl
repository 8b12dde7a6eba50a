// Cartoon shading without the silhouette pass: the diffuse texture lit
// through the toon ramp by the first point light and the directional light.
varying vec2 vUV;
varying vec3 vNormal;
varying vec3 vPosition;

#ifdef VERTEX
void main() {
    vec4 position = ObjectPosition();
    gl_Position = ClipPosition(position);
    vPosition = position.xyz;
    vNormal = ObjectNormal(a2);
    vUV = a1 * 64.0;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform sampler2D p2e;   // sCartoonLightingMap
uniform vec4 p4c;        // sMaterialDiffuseColor
uniform vec4 pc;        // sAmbientLightColor
uniform vec4 p0, p1;     // light 0 colour and position
uniform vec4 p9, pa;     // directional colour and direction

void main() {
    vec3 n = normalize(vNormal);
    float toPoint = max(dot(n, normalize(p1.xyz - vPosition)), 0.0);
    float toDir = max(dot(n, normalize(pa.xyz)), 0.0);
    vec3 light = pc.rgb + p0.rgb * texture2D(p2e, vec2(toPoint, 0.5)).r + p9.rgb * texture2D(p2e, vec2(toDir, 0.5)).r;
    vec4 base = texture2D(p27, vUV) * p4c;
    gl_FragColor = vec4(base.rgb * light, base.a);
}
#endif
