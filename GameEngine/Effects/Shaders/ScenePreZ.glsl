// Depth only: the colour written is black and the pass masks colour writes off.
#ifdef VERTEX
void main() { gl_Position = ClipPosition(ObjectPosition()); }
#endif

#ifdef FRAGMENT
void main() { gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
