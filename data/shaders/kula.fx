// shaders/kula.fx: the last scene's balls. The ambient colour is each ball's
// colour and its alpha the glow (the music's level, 0 in silence, often
// above 1 on a beat): a dim lit ball that lights up from within and gets
// a halo at its rim as it glows.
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
out vec3 worldPos;
out vec3 worldNormal;
out vec3 eyePos;
void main() {
    vec4 world = g_world_matrix * vec4(position, 1.0);
    worldPos = world.xyz;
    worldNormal = mat3(g_world_matrix) * normal;
    eyePos = EyePosition();
    gl_Position = g_view_projection_matrix * world;
}

#fragment ball_colour
in vec3 worldPos;
in vec3 worldNormal;
in vec3 eyePos;
out vec4 color;

vec3 SafeNormalize(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-12));
}

void main() {
    vec3 n = SafeNormalize(worldNormal);
    vec3 v = SafeNormalize(eyePos - worldPos);
    vec3 l = normalize(vec3(-0.3, 0.8, -0.5));
    float glow = clamp(g_ambient_mtrl.a, 0.0, 3.0);
    vec3 base = g_ambient_mtrl.rgb;
    float diffuse = max(dot(n, l), 0.0);
    float highlight = pow(max(dot(n, normalize(l + v)), 0.0), 50.0);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 2.5);

    vec3 c = base * (g_diffuse_mtrl.rgb + 0.45 * diffuse);
    c += base * glow * (0.55 + 0.45 * max(dot(n, v), 0.0));
    c += base * rim * (0.25 + 0.6 * glow) + vec3(highlight) * 0.6;
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=ball fragment=ball_colour cull=none depth_test=on depth_write=on blend=off
