// Pre-tessellated coloured geometry: warning polygons, outlines, vector tiles.

#ifdef VERTEX
layout(location = 0) in vec2 world;
layout(location = 1) in vec4 color;
out vec4 v_color;
void main() {
  gl_Position = world_to_clip(world);
  v_color = color;
}
#endif

#ifdef FRAGMENT
in vec4 v_color;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = v_color;
}
#endif
