// The polar radar sweep: each fragment finds its range and azimuth from the
// site, reads the sweep's codes and colours them through the lookup table.

#ifdef VERTEX
layout(location = 0) in vec2 world;
out vec2 v_world;
void main() {
  gl_Position = world_to_clip(world);
  v_world = world;
}
#endif

#ifdef FRAGMENT
layout(std140) uniform Radar {
  float radar_lat;
  float radar_lon;
  float first_gate_km;
  float gate_interval_km;
  float az_bins;
  float gate_count;
  float smoothing;
  float srv;
  float motion_e;
  float motion_n;
  float tint;
  float flag_nx;
  float flag_ny;
  float flag_west;
  float flag_north;
  float flag_east;
  float flag_south;
  float _pad0;
  float _pad1;
  float _pad2;
} radar;

uniform usampler2D sweep_tex;
uniform sampler2D lut_tex;
uniform usampler2D precip_flag_tex;

in vec2 v_world;
layout(location = 0) out vec4 out_color;

const float R_EARTH_KM = 6371.0;
// Width of the blend band around each gate boundary, as a share of a cell.
const float SHARPEN_W = 0.55;

float sharpen(float t) {
  return smoothstep(0.5 - SHARPEN_W / 2.0, 0.5 + SHARPEN_W / 2.0, t);
}

void main() {
  vec2 ll = world_to_lonlat(v_world);
  float lat = ll.y * PI / 180.0;
  float lon = ll.x * PI / 180.0;
  float lat0 = radar.radar_lat * PI / 180.0;
  float lon0 = radar.radar_lon * PI / 180.0;
  float dlat = lat - lat0;
  float dlon = lon - lon0;

  float sdlat = sin(dlat / 2.0);
  float sdlon = sin(dlon / 2.0);
  float a = sdlat * sdlat + cos(lat0) * cos(lat) * sdlon * sdlon;
  float range_km = 2.0 * R_EARTH_KM * asin(sqrt(clamp(a, 0.0, 1.0)));

  float by = sin(dlon) * cos(lat);
  float bx = cos(lat0) * sin(lat) - sin(lat0) * cos(lat) * cos(dlon);
  float az = atan(by, bx) * 180.0 / PI;
  az = az - floor(az / 360.0) * 360.0;

  float gate_f = (range_km - radar.first_gate_km) / radar.gate_interval_km;
  if (!(gate_f >= 0.0 && gate_f < radar.gate_count)) discard;
  float az_bin = az / 360.0 * radar.az_bins;
  int nbins = int(radar.az_bins);
  int gates = int(radar.gate_count);
  if (nbins <= 0) discard;

  float raw;
  if (radar.smoothing <= 0.5) {
    int col = int(gate_f);
    int row = int(az_bin) % nbins;
    raw = float(texelFetch(sweep_tex, ivec2(col, row), 0).r);
  } else {
    float gf = gate_f - 0.5;
    float af = az_bin - 0.5;
    int g0 = int(floor(gf));
    int a0 = int(floor(af));
    float tg = sharpen(gf - floor(gf));
    float ta = sharpen(af - floor(af));
    float sum = 0.0;
    float wsum = 0.0;
    for (int i = 0; i < 2; ++i) {
      int col = g0 + i;
      if (col < 0 || col >= gates) continue;
      for (int j = 0; j < 2; ++j) {
        int row = ((a0 + j) % nbins + nbins) % nbins;
        uint code = texelFetch(sweep_tex, ivec2(col, row), 0).r;
        if (code < 2u) continue;
        float w = (i == 1 ? tg : 1.0 - tg) * (j == 1 ? ta : 1.0 - ta);
        sum += float(code) * w;
        wsum += w;
      }
    }
    if (wsum <= 0.0) discard;
    raw = sum / wsum;
  }

  if (radar.srv > 0.5 && raw >= 2.0) {
    float az_r = az * PI / 180.0;
    raw = clamp(raw - (radar.motion_e * sin(az_r) + radar.motion_n * cos(az_r)), 2.0, 255.0);
  }

  int lut_row = 0;
  if (radar.tint > 0.5) {
    float u = (ll.x - radar.flag_west) / (radar.flag_east - radar.flag_west);
    float v = (radar.flag_north - ll.y) / (radar.flag_north - radar.flag_south);
    if (u >= 0.0 && u < 1.0 && v >= 0.0 && v < 1.0) {
      // A class grid that did not fit its record was replaced by one cell.
      ivec2 cell = min(ivec2(int(u * radar.flag_nx), int(v * radar.flag_ny)), textureSize(precip_flag_tex, 0) - 1);
      uint cls = texelFetch(precip_flag_tex, cell, 0).r;
      lut_row = int(min(cls, 2u));
    }
  }

  vec4 c;
  if (radar.smoothing > 0.5) {
    float f0 = floor(raw);
    int i0 = int(f0);
    vec4 c0 = texelFetch(lut_tex, ivec2(i0, lut_row), 0);
    vec4 c1 = texelFetch(lut_tex, ivec2(min(i0 + 1, 255), lut_row), 0);
    c = mix(c0, c1, raw - f0);
  } else {
    c = texelFetch(lut_tex, ivec2(int(roundEven(raw)), lut_row), 0);
  }
  if (c.a == 0.0) discard;
  out_color = c;
}
#endif
