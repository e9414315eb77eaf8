// shaders/city_post.fx: the city scene's night grade: a glow around bright
// parts, colour fringes towards the edges, teal shadows and warm
// highlights, fine scan lines and a vignette; g_power fades to black.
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

#fragment grade
in vec2 uv;
out vec4 color;
void main() {
    vec2 size = vec2(textureSize(g_tex0, 0));
    vec2 px = 3.0 / size;
    vec2 fringe = (uv - 0.5) * 0.006;
    vec3 c = vec3(texture(g_tex0, uv + fringe).r, texture(g_tex0, uv).g,
                  texture(g_tex0, uv - fringe).b);
    vec3 around = texture(g_tex0, uv + vec2(px.x, 0.0)).rgb + texture(g_tex0, uv - vec2(px.x, 0.0)).rgb +
                  texture(g_tex0, uv + vec2(0.0, px.y)).rgb + texture(g_tex0, uv - vec2(0.0, px.y)).rgb;
    c += max(around * 0.25 - 0.45, 0.0) * 0.9;

    float y = dot(c, vec3(0.299, 0.587, 0.114));
    c = mix(c * vec3(0.78, 1.0, 1.12), c * vec3(1.12, 0.97, 0.82), smoothstep(0.15, 0.75, y));
    c = clamp((c - 0.5) * 1.12 + 0.5, 0.0, 1.0);
    c *= 0.93 + 0.07 * sin(uv.y * size.y * 3.14159265);
    vec2 d = uv - 0.5;
    c *= 1.0 - 0.8 * dot(d, d);
    c *= 1.0 - smoothstep(0.0, 1.0, g_power);
    color = vec4(c, 1.0);
}

#technique Default
pass vertex=quad fragment=grade cull=none depth_test=off depth_write=off blend=off fill=solid
