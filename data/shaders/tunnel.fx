// shaders/tunnel.fx: the tunnel's pipe, seen from inside: glowing rings
// (the diffuse colour) and a spiral (the ambient colour) on a dark wall,
// fading into darkness with depth. g_blend (0 to 1) turns the tunnel white,
// so the scene ends in the white of its boxes. The pipe runs along z from 0
// to 20, the length the tunnel steps by.
uniform mat4 g_world_matrix;
uniform mat4 g_view_projection_matrix;
uniform vec4 g_ambient_mtrl;
uniform vec4 g_diffuse_mtrl;
uniform float g_blend;

#vertex pipe
layout(location = 0) in vec3 position;
out vec3 local;
out float depth;
void main() {
    local = position;
    gl_Position = g_view_projection_matrix * (g_world_matrix * vec4(position, 1.0));
    depth = gl_Position.w;
}

#fragment pipe_colour
in vec3 local;
in float depth;
out vec4 color;
void main() {
    float around = atan(local.y, local.x) / 6.2831853;
    float ring = abs(fract(local.z / 5.0) - 0.5) * 2.0;
    float spiral = abs(fract(around * 6.0 + local.z / 20.0) - 0.5) * 2.0;
    float rings = smoothstep(0.82, 0.97, ring);
    float spirals = smoothstep(0.78, 0.95, spiral);
    vec3 c = g_diffuse_mtrl.rgb * (0.12 + 1.3 * rings) + g_ambient_mtrl.rgb * spirals * 0.9;
    c *= exp(-max(depth, 0.0) * 0.014);
    float blend = clamp(g_blend, 0.0, 1.0);
    c = mix(c, vec3(1.0) - 0.12 * (rings + spirals), blend);
    color = vec4(c, 1.0);
}

#technique normal
pass vertex=pipe fragment=pipe_colour cull=none depth_test=on depth_write=on blend=off
