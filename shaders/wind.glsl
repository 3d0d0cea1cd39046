// Wind particles kept in RGBA8 textures: a full-screen pass advects them
// (reading one position texture, writing the other), the trails are a
// screen-space texture dimmed every frame, and the particles are drawn into it
// as small quads whose positions come straight from the position texture.
//
// Render targets here store their first row at the bottom (window y), so the
// full-screen passes sample with uv = clip * 0.5 + 0.5 on both axes.

layout(std140) uniform Wind {
  vec2 bbox_min;
  vec2 bbox_max;
  vec2 center;
  vec2 scale;
  float dt;
  float world_per_px;
  float px_per_sec_per_ms;
  float max_step_px;
  float respawn;
  float seed;
  float opacity;
  float point_px;
} w;

uniform sampler2D pos_tex;
uniform sampler2D wind_tex;
uniform sampler2D lut_tex;
uniform sampler2D src_tex;

// High byte then low byte per axis, so decoding is the exact inverse.
vec4 encode_pos(vec2 p) {
  vec2 c = clamp(p, vec2(0.0), vec2(0.999984));
  vec2 hi = floor(c * 255.0) / 255.0;
  vec2 lo = fract(c * 255.0);
  return vec4(hi.x, lo.x, hi.y, lo.y);
}

vec2 decode_pos(vec4 t) {
  return vec2(t.r + t.g / 255.0, t.b + t.a / 255.0);
}

// m/s, x eastward, y northward.
vec2 wind_at(vec2 p) {
  vec4 c = textureLod(wind_tex, p, 0.0);
  return vec2(c.r * 2.0 - 1.0, c.g * 2.0 - 1.0) * 40.0;
}

float hash(vec2 v) {
  return fract(sin(dot(v, vec2(12.9898, 78.233))) * 43758.5453);
}

#ifdef VS_FULLSCREEN
out vec2 uv;
void main() {
  int i = gl_VertexID;
  float x = float((i << 1) & 2) * 2.0 - 1.0;
  float y = float(i & 2) * 2.0 - 1.0;
  gl_Position = vec4(x, y, 0.0, 1.0);
  uv = vec2(x * 0.5 + 0.5, y * 0.5 + 0.5);
}
#endif

#ifdef FS_ADVECT
in vec2 uv;
layout(location = 0) out vec4 out_color;
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  vec2 p = decode_pos(texelFetch(pos_tex, texel, 0));
  vec2 wind = wind_at(p);
  float speed = length(wind);
  vec2 step_px = wind * (w.px_per_sec_per_ms * w.dt);
  float len = length(step_px);
  if (len > w.max_step_px) step_px = step_px * (w.max_step_px / max(len, 1e-6));
  // North is +v while world y grows southward.
  vec2 d = vec2(step_px.x, -step_px.y) * w.world_per_px / (w.bbox_max - w.bbox_min);
  vec2 next = p + d;
  float r = hash(vec2(float(texel.x) + w.seed, float(texel.y) - w.seed));
  if (next.x < 0.0 || next.x > 1.0 || next.y < 0.0 || next.y > 1.0 || speed < 0.2 || r < w.respawn) {
    next = vec2(hash(vec2(float(texel.x) * 1.7 + w.seed, float(texel.y) * 0.3)),
                hash(vec2(float(texel.y) * 2.3 - w.seed, float(texel.x) * 0.9)));
  }
  out_color = encode_pos(next);
}
#endif

#ifdef FS_FADE
in vec2 uv;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = textureLod(src_tex, uv, 0.0) * 0.94;
}
#endif

#ifdef VS_POINTS
out vec4 v_color;
void main() {
  int side = textureSize(pos_tex, 0).x;
  int ii = gl_InstanceID;
  ivec2 texel = ivec2(ii % side, ii / side);
  vec2 p = decode_pos(texelFetch(pos_tex, texel, 0));
  vec2 world = w.bbox_min + p * (w.bbox_max - w.bbox_min);
  vec2 base = (world - w.center) * w.scale;
  vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                            vec2(-1.0, 1.0));
  vec2 half_size = w.point_px * w.world_per_px * w.scale * 0.5;
  gl_Position = vec4(base + corners[gl_VertexID] * half_size, 0.0, 1.0);
  float t = clamp(length(wind_at(p)) / 60.0, 0.0, 0.999);
  vec4 c = texelFetch(lut_tex, ivec2(int(floor(t * 256.0)), 0), 0);
  v_color = vec4(c.rgb, c.a * w.opacity);
}
#endif

#ifdef FS_POINTS
in vec4 v_color;
layout(location = 0) out vec4 out_color;
void main() {
  out_color = v_color;
}
#endif

#ifdef FS_COMPOSITE
in vec2 uv;
layout(location = 0) out vec4 out_color;
void main() {
  vec4 c = textureLod(src_tex, uv, 0.0);
  out_color = vec4(c.rgb, c.a * w.opacity);
}
#endif
