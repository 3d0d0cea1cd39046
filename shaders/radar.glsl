// The polar radar sweep: each fragment finds its range and azimuth from the
// site, reads the sweep's codes and colours them through the lookup table.
// Built once per look (RADAR_SMOOTH, RADAR_SRV, RADAR_TINT defined or not):
// a software rasteriser runs both sides of a branch on a uniform, so each
// look carries only the work it draws. On a software rasteriser this
// fragment work is most of a frame that draws the map again, so what does
// not change across the quad is worked out per vertex: the site's latitude
// terms, and at the view's centre the two quantities linear in the world
// position, which each fragment steps from there to its own pixel; the sines
// and cosines of the small angles within a sweep's quad are series, not
// library calls.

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

// The viewport (x, y, width, height in pixels): a fragment finds its place
// from its own pixel, so the quads of the cover and one quad over the whole
// range give each pixel the same numbers, bit for bit.
uniform vec4 viewport_px;

#ifdef VERTEX
layout(location = 0) in vec2 world;
// The rows and gates (first, past the last) of the cover cell this quad draws.
layout(location = 1) in vec4 cell;
flat out vec4 v_cell;
// At the view's centre: the Mercator PI * (1 - 2y), whose Gudermannian is the
// latitude, from the site's own, and the radians east of the site's
// meridian; both are linear in the world position.
flat out vec2 v_centre;
flat out vec2 v_site;  // the site latitude's sine and cosine
flat out vec2 v_site_m;  // sinh and cosh of the site's Mercator m
void main() {
  gl_Position = world_to_clip(world);
  v_cell = cell;
  float lat0 = radar.radar_lat * PI / 180.0;
  v_site = vec2(sin(lat0), cos(lat0));
  // m of the site: asinh(tan(lat0)).
  float m0 = log(v_site.x / v_site.y + 1.0 / v_site.y);
  v_site_m = vec2(sinh(m0), cosh(m0));
  v_centre = vec2(((camera.center.x * 360.0 - 180.0) - radar.radar_lon) * PI / 180.0,
                  PI * (1.0 - 2.0 * camera.center.y) - m0);
}
#endif

#ifdef FRAGMENT
uniform usampler2D sweep_tex;
uniform sampler2D lut_tex;
uniform usampler2D precip_flag_tex;

flat in vec4 v_cell;
flat in vec2 v_centre;
flat in vec2 v_site;
flat in vec2 v_site_m;
layout(location = 0) out vec4 out_color;

const float R_EARTH_KM = 6371.0;
// Width of the blend band around each gate boundary, as a share of a cell.
const float SHARPEN_W = 0.55;

float sharpen(float t) {
  return smoothstep(0.5 - SHARPEN_W / 2.0, 0.5 + SHARPEN_W / 2.0, t);
}

// Within a radian the series' next terms lie below a float's precision
// (x^11 / 11! and x^12 / 12!); a sweep's quad spans a few degrees of
// longitude and of Mercator m, a radian only for a site within 4 degrees of
// a pole.
const float kSeriesReach = 1.0;
float small_sin(float x) {
  float x2 = x * x;
  return x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0)))));
}
float small_cos(float x) {
  float x2 = x * x;
  return 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0 + x2 * (-1.0 / 3628800.0)))));
}
float small_sinh(float x) {
  float x2 = x * x;
  return x * (1.0 + x2 * (1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (1.0 / 5040.0 + x2 * (1.0 / 362880.0)))));
}
float small_cosh(float x) {
  float x2 = x * x;
  return 1.0 + x2 * (0.5 + x2 * (1.0 / 24.0 + x2 * (1.0 / 720.0 + x2 * (1.0 / 40320.0 + x2 * (1.0 / 3628800.0)))));
}
// The arc sine of half a chord between points a sweep apart: x stays below
// 0.06 for a 700 km chord; up to kChordReach (3800 km) the terms after x^11
// lie below a float's precision, and nothing beyond is drawn.
const float kChordReach = 0.3;
float small_asin(float x) {
  float x2 = x * x;
  return x * (1.0 + x2 * (1.0 / 6.0 + x2 * (3.0 / 40.0 + x2 * (5.0 / 112.0 + x2 * (35.0 / 1152.0 + x2 * (63.0 / 2816.0))))));
}

void main() {
  // The latitude's sine and cosine straight from the Mercator y (the
  // latitude is the Gudermannian of it), and the point and the site as unit
  // vectors in a frame turned to the site's meridian: their chord gives the
  // great-circle range without the loss of precision near the site that
  // cosines of small angles would bring, and the point's parts along the
  // site's east and north give the bearing.
  vec2 ndc = (gl_FragCoord.xy - viewport_px.xy) / viewport_px.zw * 2.0 - 1.0;
  vec2 from_centre = ndc / camera.scale;
  float dlon = v_centre.x + from_centre.x * (2.0 * PI);
  float dm = v_centre.y - from_centre.y * (2.0 * PI);
  if (!(abs(dlon) <= kSeriesReach && abs(dm) <= kSeriesReach)) discard;
  // sinh and cosh of m as the sum of the site's m and the step from it.
  float sinh_dm = small_sinh(dm);
  float cosh_dm = small_cosh(dm);
  float cosh_m = v_site_m.y * cosh_dm + v_site_m.x * sinh_dm;
  float sin_lat = (v_site_m.x * cosh_dm + v_site_m.y * sinh_dm) / cosh_m;
  float cos_lat = 1.0 / cosh_m;
  float sin_lat0 = v_site.x;
  float cos_lat0 = v_site.y;
  float sin_dlon = small_sin(dlon);
  float cos_dlon = small_cos(dlon);

  vec3 chord = vec3(cos_lat * cos_dlon - cos_lat0, cos_lat * sin_dlon, sin_lat - sin_lat0);
  float half_chord = length(chord) * 0.5;
  if (!(half_chord <= kChordReach)) discard;
  float range_km = 2.0 * R_EARTH_KM * small_asin(half_chord);

  float by = cos_lat * sin_dlon;
  float bx = cos_lat0 * sin_lat - sin_lat0 * cos_lat * cos_dlon;
  float az = atan(by, bx) * 180.0 / PI;
  az = az - floor(az / 360.0) * 360.0;

  float gate_f = (range_km - radar.first_gate_km) / radar.gate_interval_km;
  if (!(gate_f >= 0.0 && gate_f < radar.gate_count)) discard;
  float az_bin = az / 360.0 * radar.az_bins;
  int nbins = int(radar.az_bins);
  if (nbins <= 0) discard;
  // The layer is drawn as quads over the cells that can show a colour, with
  // margins that overlap: only the quad of the cell holding the point draws it.
  int row = int(az_bin);
  if (row >= nbins) row -= nbins;
  int gate = int(gate_f);
  if (row < int(v_cell.x) || row >= int(v_cell.y) || gate < int(v_cell.z) || gate >= int(v_cell.w)) discard;

  float raw;
#ifndef RADAR_SMOOTH
  raw = float(texelFetch(sweep_tex, ivec2(gate, row), 0).r);
#else
  {
    // The four cells round the point, weighed by the sharpened shares, those
    // without data (codes 0 and 1) and those past the last gate left out.
    float gf = gate_f - 0.5;
    float af = az_bin - 0.5;
    float g_whole = floor(gf);
    float a_whole = floor(af);
    float tg = sharpen(gf - g_whole);
    float ta = sharpen(af - a_whole);
    int g0 = int(g_whole);
    int a0 = int(a_whole);
    int gates = int(radar.gate_count);
    int r0 = a0 < 0 ? a0 + nbins : a0;
    int r1 = a0 + 1 >= nbins ? a0 + 1 - nbins : a0 + 1;
    int c0 = max(g0, 0);
    int c1 = min(g0 + 1, gates - 1);
    uint k00 = texelFetch(sweep_tex, ivec2(c0, r0), 0).r;
    uint k01 = texelFetch(sweep_tex, ivec2(c0, r1), 0).r;
    uint k10 = texelFetch(sweep_tex, ivec2(c1, r0), 0).r;
    uint k11 = texelFetch(sweep_tex, ivec2(c1, r1), 0).r;
    float w0 = g0 >= 0 ? 1.0 - tg : 0.0;
    float w1 = g0 + 1 < gates ? tg : 0.0;
    float w00 = k00 >= 2u ? w0 * (1.0 - ta) : 0.0;
    float w01 = k01 >= 2u ? w0 * ta : 0.0;
    float w10 = k10 >= 2u ? w1 * (1.0 - ta) : 0.0;
    float w11 = k11 >= 2u ? w1 * ta : 0.0;
    float wsum = w00 + w01 + w10 + w11;
    if (wsum <= 0.0) discard;
    raw = (float(k00) * w00 + float(k01) * w01 + float(k10) * w10 + float(k11) * w11) / wsum;
  }
#endif

#ifdef RADAR_SRV
  if (raw >= 2.0) {
    // The bearing's sine and cosine from its own east and north parts.
    float h = max(length(vec2(by, bx)), 1e-12);
    raw = clamp(raw - (radar.motion_e * by / h + radar.motion_n * bx / h), 2.0, 255.0);
  }
#endif

  int lut_row = 0;
#ifdef RADAR_TINT
  {
    float lat = atan(sin_lat, cos_lat) * 180.0 / PI;
    float lon = (camera.center.x + from_centre.x) * 360.0 - 180.0;
    float u = (lon - radar.flag_west) / (radar.flag_east - radar.flag_west);
    float v = (radar.flag_north - lat) / (radar.flag_north - radar.flag_south);
    if (u >= 0.0 && u < 1.0 && v >= 0.0 && v < 1.0) {
      // A class grid that did not fit its record was replaced by one cell.
      ivec2 cell = min(ivec2(int(u * radar.flag_nx), int(v * radar.flag_ny)), textureSize(precip_flag_tex, 0) - 1);
      uint cls = texelFetch(precip_flag_tex, cell, 0).r;
      lut_row = int(min(cls, 2u));
    }
  }
#endif

  vec4 c;
#ifdef RADAR_SMOOTH
  {
    float f0 = floor(raw);
    int i0 = int(f0);
    vec4 c0 = texelFetch(lut_tex, ivec2(i0, lut_row), 0);
    vec4 c1 = texelFetch(lut_tex, ivec2(min(i0 + 1, 255), lut_row), 0);
    c = mix(c0, c1, raw - f0);
  }
#else
  c = texelFetch(lut_tex, ivec2(int(roundEven(raw)), lut_row), 0);
#endif
  if (c.a == 0.0) discard;
  out_color = c;
}
#endif
