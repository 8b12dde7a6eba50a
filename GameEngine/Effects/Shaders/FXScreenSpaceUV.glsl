// A texture laid on the object in screen space: the texture coordinate is the
// clip-space position, scaled and moved by the screen-space settings.
varying vec2 vUV;

#ifdef VERTEX
uniform vec4 p1c[4];   // sTextureMatrix: object to clip space
uniform float p24;     // sScreenSpaceUVDepthScaling
uniform float p25;     // sScreenSpaceUVScaling
uniform vec4 p26;      // sScreenSpaceUVTranslation
uniform float p21;     // sScreenAspectRatio

void main() {
    vec4 position = ObjectPosition();
    gl_Position = ClipPosition(position);
    vec4 clip = ROWS(p1c) * position;
    vec2 screen = clip.xy / max(abs(clip.w), 0.0001) * vec2(1.0, 1.0 / max(p21, 0.0001));
    vUV = (screen * p25 * p24 + p26.xy) * 0.5 + 0.5;
}
#endif

#ifdef FRAGMENT
uniform sampler2D p27;   // sDiffuseMap
uniform vec4 p4c;        // sMaterialDiffuseColor

void main() { gl_FragColor = texture2D(p27, vUV) * p4c; }
#endif
