// Shared by the map shaders: the camera and the inverse Web-Mercator projection.
// World coordinates: x 0..1 from 180 W to 180 E, y 0..1 from the north edge of
// the Mercator square to the south edge.

layout(std140) uniform Camera {
  vec2 center;
  vec2 scale;
} camera;

const float PI = 3.14159265358979;

vec4 world_to_clip(vec2 world) {
  vec2 p = (world - camera.center) * camera.scale;
  return vec4(p.x, p.y, 0.0, 1.0);
}

// Longitude and latitude in degrees.
vec2 world_to_lonlat(vec2 world) {
  float lon = world.x * 360.0 - 180.0;
  float lat = atan(sinh(PI * (1.0 - 2.0 * world.y))) * 180.0 / PI;
  return vec2(lon, lat);
}
