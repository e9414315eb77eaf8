// shaders/skyline.fx: the chill scene's skyline, a flat backdrop of
// buildings (its scene flattens it to depth 0, so it has no usable normals):
// a dark silhouette, lighter towards the ground in the haze, with a
// scatter of lit windows above its base band (mesh height 0.7).
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;  // the silhouette
uniform vec4 g_diffuse_mtrl;  // the lit windows

#vertex backdrop
layout(location = 0) in vec3 position;
out vec3 local;
void main() {
    local = position;
    gl_Position = g_view_projection_matrix * (g_world_matrix * vec4(position, 1.0));
}

#fragment backdrop_colour
in vec3 local;
out vec4 color;

float Hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

void main() {
    vec3 c = g_ambient_mtrl.rgb * (1.0 + 1.2 * (1.0 - smoothstep(0.0, 2.5, local.y)));
    vec2 cell = vec2(local.x * 16.0, local.y * 40.0);
    vec2 f = fract(cell);
    float inside = step(0.3, f.x) * step(f.x, 0.7) * step(0.3, f.y) * step(f.y, 0.7) *
                   step(0.75, local.y);
    float lit = step(0.72, Hash(floor(cell)));
    c = mix(c, g_diffuse_mtrl.rgb * (0.6 + 0.4 * Hash(floor(cell) + 5.0)), inside * lit);
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=backdrop fragment=backdrop_colour cull=none depth_test=on depth_write=on blend=off
