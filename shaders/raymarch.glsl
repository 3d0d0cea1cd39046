// Maximum-intensity projection of a radar volume: each pixel casts one ray
// through the (optionally clipped) box, keeps the strongest code at or above
// the threshold and shows its colour, premultiplied, over what is below.

layout(std140) uniform Uniforms {
  mat4 inv_view_proj;
  vec4 cam_pos;
  vec4 box_min;
  vec4 box_max;
  vec4 dims;  // nx, ny, nz, samples per ray
  vec4 ctl;   // x: lowest code drawn
  vec4 clip_min;
  vec4 clip_max;
} u;

#ifdef VERTEX
out vec2 ndc;
void main() {
  int i = gl_VertexID;
  float x = float((i << 1) & 2) * 2.0 - 1.0;
  float y = float(i & 2) * 2.0 - 1.0;
  gl_Position = vec4(x, y, 0.0, 1.0);
  ndc = vec2(x, y);
}
#endif

#ifdef FRAGMENT
uniform usampler3D volume_tex;
uniform sampler2D lut_tex;

in vec2 ndc;
layout(location = 0) out vec4 out_color;

void main() {
  vec4 far_h = u.inv_view_proj * vec4(ndc, 1.0, 1.0);
  vec3 far_p = far_h.xyz / far_h.w;
  vec3 origin = u.cam_pos.xyz;
  vec3 dir = normalize(far_p - origin);

  vec3 span = u.box_max.xyz - u.box_min.xyz;
  vec3 lo = u.box_min.xyz + u.clip_min.xyz * span;
  vec3 hi = u.box_min.xyz + u.clip_max.xyz * span;
  vec3 inv = 1.0 / dir;
  vec3 t0 = (lo - origin) * inv;
  vec3 t1 = (hi - origin) * inv;
  vec3 tmin = min(t0, t1);
  vec3 tmax = max(t0, t1);
  float near_t = max(max(max(tmin.x, tmin.y), tmin.z), 0.0);
  float far_t = min(min(tmax.x, tmax.y), tmax.z);
  if (!(far_t > near_t)) discard;

  uint floor_code = uint(max(u.ctl.x, 2.0));
  int steps = int(u.dims.w);
  ivec3 counts = ivec3(u.dims.xyz);
  uint best = 0u;
  bool found = false;
  for (int s = 0; s < steps; ++s) {
    float t = near_t + (far_t - near_t) * (float(s) + 0.5) / float(steps);
    vec3 p = origin + dir * t;
    vec3 uvw = (p - u.box_min.xyz) / span;
    ivec3 voxel = ivec3(clamp(uvw * u.dims.xyz, vec3(0.0), vec3(counts - 1)));
    uint code = texelFetch(volume_tex, voxel, 0).r;
    if (code >= floor_code && code >= best) {
      best = code;
      found = true;
    }
  }
  if (!found) discard;

  vec4 c = texelFetch(lut_tex, ivec2(int(best), 0), 0);
  float head = max(255.0 - float(floor_code), 1.0);
  float alpha = clamp((float(best) - float(floor_code)) / head * 1.6 + 0.15, 0.0, 1.0);
  out_color = vec4(c.rgb * alpha, alpha);
}
#endif
