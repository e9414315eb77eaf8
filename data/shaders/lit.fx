// shaders/lit.fx: the demo's plain lit surface: the material's ambient and
// diffuse colours under one directional light, with a highlight, a rim, a
// little world-space grain and distance fog. Each description that names
// this file sets the light, the fog and the amounts for its scene.
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;
uniform vec4 g_light_dir;  // towards the light, world space
uniform vec4 g_fog;        // rgb: fog colour, a: density per unit of distance
uniform vec4 g_shading;    // x: highlight, y: rim, z: grain, w: light wrap

// The eye is the point the view-projection sends to w = 0 at the centre:
// inverse(VP) * (0, 0, 1, 0) is that point scaled, whatever the near plane.
vec3 EyePosition() {
    vec4 eye = inverse(g_view_projection_matrix) * vec4(0.0, 0.0, 1.0, 0.0);
    return eye.xyz / (abs(eye.w) > 1e-6 ? eye.w : 1e-6);
}

#vertex engine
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

#fragment lit
in vec3 worldPos;
in vec3 worldNormal;
in vec3 eyePos;
out vec4 color;

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

float Noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(Hash(i), Hash(i + vec3(1, 0, 0)), f.x),
                   mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x),
                   mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y),
               f.z);
}

vec3 SafeNormalize(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-12));
}

void main() {
    vec3 v = SafeNormalize(eyePos - worldPos);
    // The face's own normal, turned to the viewer, decides which side is
    // seen: thin shapes are lit on both sides, whatever their winding.
    vec3 face = SafeNormalize(cross(dFdx(worldPos), dFdy(worldPos)));
    face = dot(face, v) < 0.0 ? -face : face;
    // A flattened mesh (scale 0 on an axis) loses its normals: use the face.
    vec3 n = dot(worldNormal, worldNormal) > 1e-8 ? normalize(worldNormal) : face;
    n = dot(n, face) < 0.0 ? -n : n;

    vec3 l = SafeNormalize(g_light_dir.xyz);
    float wrap = g_shading.w;
    float diffuse = max((dot(n, l) + wrap) / (1.0 + wrap), 0.0);
    float highlight = pow(max(dot(n, SafeNormalize(l + v)), 0.0), 40.0) * g_shading.x;
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * g_shading.y;
    float sky = 0.7 + 0.3 * n.y;
    float grain = 1.0 + (Noise(worldPos * 0.9) + 0.5 * Noise(worldPos * 3.1) - 0.75) * g_shading.z;

    vec3 c = (g_ambient_mtrl.rgb * sky + g_diffuse_mtrl.rgb * diffuse) * grain;
    c += vec3(highlight) + rim * (g_diffuse_mtrl.rgb + vec3(0.25));
    float fog = 1.0 - exp(-length(worldPos - eyePos) * g_fog.a);
    color = vec4(mix(c, g_fog.rgb, fog), 1.0);
}

// No culling: the demo's thin shapes (the leaf) show both
// sides, and the face test above lights the side that is seen.
#technique normal
pass vertex=engine fragment=lit cull=none depth_test=on depth_write=on blend=off
