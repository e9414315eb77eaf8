// shaders/floor.fx: the beat scene's floor (PLIXFLOOR): glossy tiles under
// the spot light at g_LightPosW shining along g_LightDirW, seen from
// g_EyePosW, with the shadows of the shadow map. The floor is world
// geometry, stored in world coordinates (drawn with the identity world
// matrix), so its positions are used as they are.
uniform mat4 g_view_projection_matrix;
uniform mat4 g_light_view_projection_matrix;
uniform sampler2D g_shadowtex;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;
uniform vec4 g_EyePosW;
uniform vec4 g_LightPosW;
uniform vec4 g_LightDirW;

#sampler g_shadowtex filter=point mip=none address=clamp

#vertex floor
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
out vec3 worldPos;
out vec3 worldNormal;
out vec4 lightClip;
void main() {
    worldPos = position;
    worldNormal = normal;
    lightClip = g_light_view_projection_matrix * vec4(position, 1.0);
    gl_Position = g_view_projection_matrix * vec4(position, 1.0);
}

#fragment floor_colour
in vec3 worldPos;
in vec3 worldNormal;
in vec4 lightClip;
out vec4 color;

vec3 SafeNormalize(vec3 v) {
    return v * inversesqrt(max(dot(v, v), 1e-12));
}

// 1 where the light reaches the point, 0 in full shadow: nine taps of the
// shadow map, each a caster nearer the light than the floor (0 is empty).
float Lit() {
    if (lightClip.w <= 0.0) {
        return 1.0;
    }
    vec2 ndc = lightClip.xy / lightClip.w;
    vec2 uv = vec2(0.5 + 0.5 * ndc.x, 0.5 - 0.5 * ndc.y);
    if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) {
        return 1.0;
    }
    vec2 texel = 1.0 / vec2(textureSize(g_shadowtex, 0));
    float bias = 0.35;
    float shadow = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float stored = texture(g_shadowtex, uv + vec2(x, y) * texel * 1.5).r;
            shadow += stored > 0.0 && stored < lightClip.w - bias ? 1.0 : 0.0;
        }
    }
    return 1.0 - shadow / 9.0 * 0.85;
}

void main() {
    vec3 n = SafeNormalize(worldNormal);
    vec3 toLight = g_LightPosW.xyz - worldPos;
    vec3 l = SafeNormalize(toLight);
    vec3 v = SafeNormalize(g_EyePosW.xyz - worldPos);
    // A wide cone; without a direction the light shines everywhere.
    vec3 axis = g_LightDirW.xyz;
    float spot = dot(axis, axis) > 1e-8 ? smoothstep(0.62, 0.93, dot(-l, normalize(axis))) : 1.0;
    float diffuse = max(dot(n, l), 0.0);
    float highlight = pow(max(dot(n, SafeNormalize(l + v)), 0.0), 60.0) * 0.7;

    vec2 tile = worldPos.xz / 4.0;
    vec2 f = fract(tile);
    float checker = mod(floor(tile.x) + floor(tile.y), 2.0);
    float grout = 1.0 - smoothstep(0.0, 0.05, min(min(f.x, 1.0 - f.x), min(f.y, 1.0 - f.y)));
    vec3 albedo = g_diffuse_mtrl.rgb * mix(0.45, 0.8, checker) * (1.0 - 0.7 * grout);

    float light = spot * Lit();
    vec3 c = g_ambient_mtrl.rgb + albedo * diffuse * light * 1.15 + vec3(highlight) * light;
    // The floor fades into the dark away from the middle.
    c *= 1.0 / (1.0 + dot(worldPos.xz, worldPos.xz) / 3600.0);
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=floor fragment=floor_colour cull=none depth_test=on depth_write=on blend=off
