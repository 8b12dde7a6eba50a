// Depth only, with the diffuse texture's alpha tested against the reference.
varying vec2 vUV;

#ifdef VERTEX
void main() {
    gl_Position = ClipPosition(ObjectPosition());
    vUV = a1 * 64.0;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform float p68;       // sAlphaTestRef
uniform float p69;       // sAlphaTestDirection

void main() {
    if (texture2D(p27, vUV).a * p69 > p68) discard;
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
#endif
