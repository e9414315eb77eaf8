// shaders/orvid_scene1.fx: the opening scene's morph. g_sinf runs 0 → 2 → 0
// once per mesh: at 0 the mesh has its own shape, towards 2 it twists along
// its length, waves and swells, and glowing bands run over it. g_pow is the
// strength of the morph; the demo raises it from mesh to mesh.
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;
uniform float g_sinf;
uniform float g_pow;

vec3 EyePosition() {
    vec4 eye = inverse(g_view_projection_matrix) * vec4(0.0, 0.0, 1.0, 0.0);
    return eye.xyz / (abs(eye.w) > 1e-6 ? eye.w : 1e-6);
}

float MorphAmount() {
    float t = clamp(g_sinf * 0.5, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t) * max(g_pow, 0.0);
}

#vertex morph
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 worldPos;
out vec3 worldNormal;
out vec3 eyePos;
out float amount;
void main() {
    float e = MorphAmount();
    vec3 p = position;
    vec3 n = normal;
    // Twist about the x axis, more the further from the centre.
    float angle = e * 0.32 * p.x;
    float c = cos(angle), s = sin(angle);
    p.yz = vec2(c * p.y - s * p.z, s * p.y + c * p.z);
    n.yz = vec2(c * n.y - s * n.z, s * n.y + c * n.z);
    // A wave along the length and a swell along the normals.
    p.y += e * 0.7 * sin(p.x * 0.8 + g_sinf * 2.5);
    p += n * e * 0.22 * (0.5 + 0.5 * sin(p.y * 3.0 + p.x * 1.7 + g_sinf * 4.0));

    vec4 world = g_world_matrix * vec4(p, 1.0);
    worldPos = world.xyz;
    worldNormal = mat3(g_world_matrix) * n;
    eyePos = EyePosition();
    amount = e;
    gl_Position = g_view_projection_matrix * world;
}

#fragment shade
in vec3 worldPos;
in vec3 worldNormal;
in vec3 eyePos;
in float amount;
out vec4 color;

vec3 SafeNormalize(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-12));
}

void main() {
    vec3 v = SafeNormalize(eyePos - worldPos);
    vec3 n = SafeNormalize(worldNormal);
    n = dot(n, v) < -0.2 ? -n : n;
    vec3 l = normalize(vec3(-0.45, 0.6, -0.65));
    float diffuse = max(dot(n, l), 0.0);
    float highlight = pow(max(dot(n, normalize(l + v)), 0.0), 48.0);
    // A metal's reflection of a dark studio with a bright top.
    vec3 r = reflect(-v, n);
    vec3 studio = mix(vec3(0.02, 0.02, 0.05), vec3(0.85, 0.9, 1.0), smoothstep(-0.1, 0.9, r.y));
    float fresnel = 0.25 + 0.75 * pow(1.0 - max(dot(n, v), 0.0), 4.0);

    vec3 c = g_ambient_mtrl.rgb + g_diffuse_mtrl.rgb * (0.2 + 0.8 * diffuse);
    c += studio * fresnel * 0.45 + vec3(highlight) * 0.8;
    float bands = 0.5 + 0.5 * sin(worldPos.y * 4.0 + worldPos.x * 1.5 - g_sinf * 6.0);
    c += g_diffuse_mtrl.rgb * amount * 0.6 * bands * bands;
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=morph fragment=shade cull=none depth_test=on depth_write=on blend=off
