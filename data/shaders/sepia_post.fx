// shaders/sepia_post.fx: the chill scene's old-film look. g_pan wipes the
// sepia tone, grain, flicker and vignette in from the left (0: the frame as
// it is, 1: all sepia); g_power fades to black (1: black).
uniform sampler2D g_tex0;  // the frame
uniform float g_power;
uniform float g_pan;
uniform float g_random;    // 0.5 to 1, new every frame: the grain and flicker

#sampler g_tex0 filter=linear mip=none address=clamp

#vertex quad
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
out vec2 uv;
void main() {
    uv = texcoord0;
    gl_Position = vec4(position, 1.0);
}

#fragment sepia
in vec2 uv;
out vec4 color;

float Hash(vec2 p) {
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main() {
    vec3 frame = texture(g_tex0, uv).rgb;
    float y = dot(frame, vec3(0.299, 0.587, 0.114));
    y = clamp((y - 0.5) * 1.15 + 0.5, 0.0, 1.0);
    vec3 sepia = mix(vec3(0.10, 0.06, 0.03), vec3(1.0, 0.88, 0.68), y);
    float grain = Hash(floor(uv * 512.0) + g_random * 97.0) - 0.5;
    sepia += grain * 0.07;
    sepia *= 0.97 + (g_random - 0.75) * 0.12;
    vec2 d = uv - 0.5;
    sepia *= 1.0 - 1.1 * dot(d, d);

    // A soft edge that runs from the left off the right as g_pan goes 0 to 1.
    float edge = g_pan * 1.3 - 0.15;
    float amount = smoothstep(edge + 0.15, edge - 0.15, uv.x);
    vec3 c = mix(frame, max(sepia, 0.0), amount);
    c *= 1.0 - smoothstep(0.0, 1.0, g_power);
    color = vec4(c, 1.0);
}

#technique Default
pass vertex=quad fragment=sepia cull=none depth_test=off depth_write=off blend=off fill=solid
