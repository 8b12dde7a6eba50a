// Text, billboards and cursors: texture x colour, with the alpha test of the
// render state emulated (the cursor's). Texture coordinates are plain floats.
varying vec2 vUV;

#ifdef VERTEX
void main() {
    gl_Position = ClipPosition(ObjectPosition());
    vUV = a1;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform vec4 p4c;        // sMaterialDiffuseColor
uniform float p68;       // sAlphaTestRef
uniform float p69;       // sAlphaTestDirection

void main() {
    vec4 c = texture2D(p27, vUV) * p4c;
    if (c.a * p69 > p68) discard;
    gl_FragColor = c;
}
#endif
