// shaders/post.fx: the demo's plain post effect: the frame with a light
// vignette; g_power fades it to black (0: the frame, 1: black).
uniform sampler2D g_tex0;  // the frame
uniform float g_power;

#sampler g_tex0 filter=linear mip=none address=clamp

#vertex quad
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
out vec2 uv;
void main() {
    uv = texcoord0;
    gl_Position = vec4(position, 1.0);
}

#fragment fade
in vec2 uv;
out vec4 color;
void main() {
    vec3 c = texture(g_tex0, uv).rgb;
    vec2 d = uv - 0.5;
    c *= 1.0 - 0.5 * dot(d, d);
    c *= 1.0 - smoothstep(0.0, 1.0, g_power);
    color = vec4(c, 1.0);
}

#technique Default
pass vertex=quad fragment=fade cull=none depth_test=off depth_write=off blend=off fill=solid
