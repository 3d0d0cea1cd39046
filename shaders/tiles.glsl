// Raster basemap tiles: a textured quad per tile.

#ifdef VERTEX
layout(location = 0) in vec2 world;
layout(location = 1) in vec2 uv;
out vec2 v_uv;
void main() {
  gl_Position = world_to_clip(world);
  v_uv = uv;
}
#endif

#ifdef FRAGMENT
uniform sampler2D tile_tex;
in vec2 v_uv;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = texture(tile_tex, v_uv);
}
#endif
