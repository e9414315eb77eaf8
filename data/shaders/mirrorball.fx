// shaders/mirrorball.fx: the beat scene's mirror ball (and its four small
// balls): a sphere of flat mirror tiles reflecting its environment map, a
// dark club lit by a few coloured spots and a white key light from above.
// The environment is computed here from the reflected direction, so the
// ball needs no cube texture and shows the same club wherever it hangs.
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;

vec3 EyePosition() {
    vec4 eye = inverse(g_view_projection_matrix) * vec4(0.0, 0.0, 1.0, 0.0);
    return eye.xyz / (abs(eye.w) > 1e-6 ? eye.w : 1e-6);
}

#vertex ball
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 localNormal;
out vec3 worldPos;
out vec3 eyePos;
void main() {
    vec4 world = g_world_matrix * vec4(position, 1.0);
    localNormal = normal;
    worldPos = world.xyz;
    eyePos = EyePosition();
    gl_Position = g_view_projection_matrix * world;
}

#fragment ball_colour
in vec3 localNormal;
in vec3 worldPos;
in vec3 eyePos;
out vec4 color;

const float kPi = 3.14159265;
const float kRows = 18.0;

vec3 SafeNormalize(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-12));
}

vec3 Spot(vec3 r, vec3 direction, vec3 colour, float sharpness) {
    return colour * pow(max(dot(r, normalize(direction)), 0.0), sharpness);
}

// The club around the ball, by direction.
vec3 Environment(vec3 r) {
    vec3 c = mix(vec3(0.03, 0.015, 0.05), vec3(0.16, 0.06, 0.24), 0.5 + 0.5 * r.y);
    c += Spot(r, vec3(0.5, 0.6, -0.6), vec3(1.0, 0.2, 0.6), 40.0) * 2.0;
    c += Spot(r, vec3(-0.7, 0.3, -0.5), vec3(0.2, 0.6, 1.0), 40.0) * 2.0;
    c += Spot(r, vec3(0.1, -0.4, -0.9), vec3(0.3, 1.0, 0.4), 40.0) * 1.5;
    c += Spot(r, vec3(0.8, -0.2, -0.3), vec3(1.0, 0.7, 0.2), 40.0) * 1.5;
    c += Spot(r, vec3(0.0, 1.0, 0.25), vec3(1.0), 90.0) * 4.0;
    return c;
}

void main() {
    // The tile a point lies on: rings of latitude, each cut into tiles of
    // about the same width.
    vec3 d = SafeNormalize(localNormal);
    float theta = acos(clamp(d.y, -1.0, 1.0));
    float phi = atan(d.z, d.x) + kPi;
    float row = floor(theta / kPi * kRows);
    float rowTheta = (row + 0.5) * kPi / kRows;
    float tiles = max(4.0, floor(2.0 * kRows * sin(rowTheta)));
    float column = floor(phi / (2.0 * kPi) * tiles);
    float tilePhi = (column + 0.5) * 2.0 * kPi / tiles - kPi;
    vec3 tile = vec3(sin(rowTheta) * cos(tilePhi), cos(rowTheta), sin(rowTheta) * sin(tilePhi));

    vec3 n = SafeNormalize(mat3(g_world_matrix) * tile);
    vec3 v = SafeNormalize(eyePos - worldPos);
    vec3 c = g_diffuse_mtrl.rgb * Environment(reflect(-v, n)) + g_ambient_mtrl.rgb;

    // Dark seams between the tiles.
    vec2 f = vec2(fract(theta / kPi * kRows), fract(phi / (2.0 * kPi) * tiles));
    float seam = min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y));
    c *= mix(0.25, 1.0, smoothstep(0.02, 0.08, seam));
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=ball fragment=ball_colour cull=none depth_test=on depth_write=on blend=off
