// shaders/orvid_sepiahouse.fx: the chill scene's houses: lit walls and roofs
// with rows of windows, some of them lamp-lit; g_sinf (the scene's wave
// time, growing steadily) sways the houses a little and makes the lamps
// flicker. The house mesh stands on y = 0 with walls 4 units wide.
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;
uniform float g_sinf;

vec3 EyePosition() {
    vec4 eye = inverse(g_view_projection_matrix) * vec4(0.0, 0.0, 1.0, 0.0);
    return eye.xyz / (abs(eye.w) > 1e-6 ? eye.w : 1e-6);
}

#vertex house
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 local;
out vec3 localNormal;
out vec3 worldPos;
out vec3 worldNormal;
out vec3 eyePos;
void main() {
    vec3 p = position;
    p.x += sin(g_sinf * 0.7 + p.y * 0.2) * 0.04 * max(p.y, 0.0);
    vec4 world = g_world_matrix * vec4(p, 1.0);
    local = position;
    localNormal = normal;
    worldPos = world.xyz;
    worldNormal = mat3(g_world_matrix) * normal;
    eyePos = EyePosition();
    gl_Position = g_view_projection_matrix * world;
}

#fragment house_colour
in vec3 local;
in vec3 localNormal;
in vec3 worldPos;
in vec3 worldNormal;
in vec3 eyePos;
out vec4 color;

float Hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

vec3 SafeNormalize(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-12));
}

void main() {
    vec3 v = SafeNormalize(eyePos - worldPos);
    vec3 n = SafeNormalize(worldNormal);
    vec3 l = normalize(vec3(-0.6, 0.55, -0.45));
    float diffuse = max((dot(n, l) + 0.3) / 1.3, 0.0);
    vec3 c = g_ambient_mtrl.rgb + g_diffuse_mtrl.rgb * diffuse;

    // Windows on the walls: two across, two floors.
    vec3 ln = SafeNormalize(localNormal);
    if (abs(ln.y) < 0.5) {
        float across = abs(ln.z) > abs(ln.x) ? local.x : local.z;
        vec2 cell = vec2((across + 2.0) * 0.5, (local.y - 0.6) / 2.2);
        vec2 f = fract(cell);
        float inside = step(0.25, f.x) * step(f.x, 0.75) * step(0.3, f.y) * step(f.y, 0.8) *
                       step(0.0, cell.y) * step(cell.y, 2.0);
        vec2 id = floor(cell) + floor(worldPos.xz * 0.1) * 7.0 + ln.xz * 3.0;
        float lamp = step(0.45, Hash(id));
        float flicker = 0.85 + 0.15 * sin(g_sinf * 9.0 + Hash(id + 1.0) * 40.0);
        vec3 window = mix(vec3(0.05, 0.06, 0.08), vec3(1.0, 0.78, 0.4) * flicker, lamp);
        c = mix(c, window, inside);
    }
    float fog = 1.0 - exp(-length(worldPos - eyePos) * 0.012);
    color = vec4(mix(c, vec3(0.62, 0.55, 0.45), fog), 1.0);
}

#technique normal
pass vertex=house fragment=house_colour cull=none depth_test=on depth_write=on blend=off
