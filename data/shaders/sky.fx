// shaders/sky.fx: the sky dome around the beat scene, seen from inside:
// the ambient colour overhead, the diffuse colour at the horizon, and
// stars. The dome is a sphere around its own origin.
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;

#vertex dome
layout(location = 0) in vec3 position;
out vec3 local;
void main() {
    local = position;
    gl_Position = g_view_projection_matrix * (g_world_matrix * vec4(position, 1.0));
}

#fragment dome_colour
in vec3 local;
out vec4 color;

float Hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
    vec3 d = normalize(local);
    vec3 c = mix(g_diffuse_mtrl.rgb, g_ambient_mtrl.rgb, smoothstep(-0.1, 0.6, abs(d.y)));
    vec3 cell = d * 70.0;
    vec3 id = floor(cell);
    float star = step(0.975, Hash(id)) * smoothstep(0.35, 0.0, length(fract(cell) - 0.5));
    c += vec3(0.9, 0.9, 1.0) * star * (0.4 + 0.6 * Hash(id + 3.0));
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=dome fragment=dome_colour cull=none depth_test=on depth_write=on blend=off
