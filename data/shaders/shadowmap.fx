// shaders/shadowmap.fx: the shadow map (ENGINE_SHADOWMAP): the distance
// along the light's view to the nearest caster, written into the R32F
// target; 0, the cleared value, means nothing is there.
uniform mat4 g_world_matrix;
uniform mat4 g_light_view_projection_matrix;

#vertex caster
layout(location = 0) in vec3 position;
out float depth;
void main() {
    gl_Position = g_light_view_projection_matrix * (g_world_matrix * vec4(position, 1.0));
    depth = gl_Position.w;
}

#fragment depth
in float depth;
out vec4 result;
void main() {
    result = vec4(depth, 0.0, 0.0, 1.0);
}

#technique normal
pass vertex=caster fragment=depth cull=none depth_test=on depth_write=on blend=off
