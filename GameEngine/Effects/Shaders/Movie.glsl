// A movie frame: its Y, Cr and Cb planes turned into colour.
varying vec2 vUV;

#ifdef VERTEX
void main() {
    gl_Position = ClipPosition(ObjectPosition());
    vUV = a1 * 64.0;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p2f;   // sMovieTex0 (Y)
uniform sampler2D p30;   // sMovieTex1 (Cr)
uniform sampler2D p31;   // sMovieTex2 (Cb)
uniform vec4 p4c;        // sMaterialDiffuseColor

void main() {
    float y = 1.1643 * (texture2D(p2f, vUV).r - 0.0625);
    float cr = texture2D(p30, vUV).r - 0.5;
    float cb = texture2D(p31, vUV).r - 0.5;
    vec3 rgb = vec3(y + 1.5958 * cr, y - 0.39173 * cb - 0.8129 * cr, y + 2.017 * cb);
    gl_FragColor = vec4(rgb, 1.0) * p4c;
}
#endif
