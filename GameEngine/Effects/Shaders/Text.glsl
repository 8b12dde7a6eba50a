// Text, billboards and cursors: texture x colour.
varying vec2 vUV;

#ifdef VERTEX
void main() {
    gl_Position = ClipPosition(ObjectPosition());
    vUV = a1 * 64.0;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform vec4 p4c;        // sMaterialDiffuseColor

void main() { gl_FragColor = texture2D(p27, vUV) * p4c; }
#endif
