// The render device on OpenGL 3.3 core.
//
// Conventions: clip control puts the window origin at the upper left and
// depth at 0..1, so normalised y = +1 lands on the first row in memory of
// every render target: the row the engine calls the top, and the row that
// texture coordinate v = 0 reads. The back buffer is such a target too;
// Present flips it into the window, whose first row is the bottom.
#include "render/Device.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/GLContext.h"
#include "render/Image.h"
#include "render/gl/GLFormat.h"

namespace quor::render {

using gl::GLFormat;
using math::Matrix;

namespace {

// Matches the location of the built-in vertex shader's color input; ApplyVertexInput tests this
// bit to choose the vertex-colour variant.
constexpr int kColorLocation = 2;

// The built-in shader in four variants: with or without a colour per
// vertex (without, the material colour is a uniform), with or without a
// stage-0 texture. Variants rather than branches and constant attributes:
// those cost the software rasteriser on every vertex and pixel. Stage 0
// modulates the colour by the texture and takes the texture's alpha.
const char* const kBuiltinVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 3) in vec2 texcoord0;
uniform mat4 u_worldViewProjection;
out vec2 v_texcoord0;
#ifdef VERTEX_COLOR
layout(location = 2) in vec4 color;
out vec4 v_color;
#endif
void main() {
#ifdef VERTEX_COLOR
    v_color = color;
#endif
    v_texcoord0 = texcoord0;
    gl_Position = u_worldViewProjection * vec4(position, 1.0);
}
)";

// Untextured, the output is the colour alone. Textured, the alpha comes only from the texel, so
// vertex or material alpha does not reach blending in the textured variants.
const char* const kBuiltinFragmentShader = R"(
in vec2 v_texcoord0;
out vec4 fragColor;
#ifdef VERTEX_COLOR
in vec4 v_color;
#define COLOR v_color
#else
uniform vec4 u_materialColor;
#define COLOR u_materialColor
#endif
#ifdef TEXTURED
uniform sampler2D u_texture0;
#endif
void main() {
#ifdef TEXTURED
    vec4 texel = texture(u_texture0, v_texcoord0);
    fragColor = vec4(COLOR.rgb * texel.rgb, texel.a);
#else
    fragColor = COLOR;
#endif
}
)";

#ifndef NDEBUG
// Debug builds print every GL error and count it on the device.
void GLAPIENTRY ReportGLError(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei,
                              const GLchar* message, const void* errorCount) {
    // Compiler messages reach the caller through the compile log instead.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) {
        // Returning here keeps compile failures out of errorCount.
        return;
    }
    // Only errors and high-severity messages are printed and counted; other notes pass silently.
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH) {
        std::fprintf(stderr, "OpenGL error: %s\n", message);
        // errorCount is the device's counter, given as the callback's user parameter in
        // Initialize; GL hands it back as const void*, hence the casts.
        ++*static_cast<std::uint32_t*>(const_cast<void*>(errorCount));
    }
}
#endif

// Maps a stored CompareFunction value to GL. A value outside the enumeration falls through to
// GL_LEQUAL, the same test as the default depthFunction 4.
GLenum GLCompare(std::uint32_t value) {
    switch (static_cast<CompareFunction>(value)) {
        case CompareFunction::Never:
            return GL_NEVER;
        case CompareFunction::Less:
            return GL_LESS;
        case CompareFunction::Equal:
            return GL_EQUAL;
        case CompareFunction::LessEqual:
            return GL_LEQUAL;
        case CompareFunction::Greater:
            return GL_GREATER;
        case CompareFunction::NotEqual:
            return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual:
            return GL_GEQUAL;
        case CompareFunction::Always:
            return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

// A value outside the enumeration becomes GL_ONE.
GLenum GLBlend(std::uint32_t value) {
    switch (static_cast<Blend>(value)) {
        case Blend::Zero:
            return GL_ZERO;
        case Blend::One:
            return GL_ONE;
        case Blend::SourceColor:
            return GL_SRC_COLOR;
        case Blend::InverseSourceColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case Blend::SourceAlpha:
            return GL_SRC_ALPHA;
        case Blend::InverseSourceAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case Blend::DestinationAlpha:
            return GL_DST_ALPHA;
        case Blend::InverseDestinationAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case Blend::DestinationColor:
            return GL_DST_COLOR;
        case Blend::InverseDestinationColor:
            return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// Wrap and any unknown value both give GL_REPEAT.
GLenum GLAddress(std::uint32_t value) {
    switch (static_cast<TextureAddress>(value)) {
        case TextureAddress::Mirror:
            return GL_MIRRORED_REPEAT;
        case TextureAddress::Clamp:
            return GL_CLAMP_TO_EDGE;
        case TextureAddress::Wrap:
            break;
    }
    return GL_REPEAT;
}

// size is the component count, or GL_BGRA for the colour type. bytes is the attribute's width in a
// vertex, which DrawIndexedPrimitive uses to check that the highest vertex fits in its buffer.
struct AttributeFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
    std::uint32_t bytes;
};

// Shared by CreateVertexDeclaration, which refuses any type this returns false for, and by
// ApplyVertexInput and DrawIndexedPrimitive.
bool LookupAttributeFormat(DeclType type, AttributeFormat* out) {
    switch (type) {
        case DeclType::Float1:
            *out = {1, GL_FLOAT, GL_FALSE, 4};
            return true;
        case DeclType::Float2:
            *out = {2, GL_FLOAT, GL_FALSE, 8};
            return true;
        case DeclType::Float3:
            *out = {3, GL_FLOAT, GL_FALSE, 12};
            return true;
        case DeclType::Float4:
            *out = {4, GL_FLOAT, GL_FALSE, 16};
            return true;
        case DeclType::Color:
            // The bytes run B, G, R, A; GL reorders them.
            *out = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4};
            return true;
        case DeclType::UByte4:
            *out = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4};
            return true;
        case DeclType::Short2:
            *out = {2, GL_SHORT, GL_FALSE, 4};
            return true;
        case DeclType::Short4:
            *out = {4, GL_SHORT, GL_FALSE, 8};
            return true;
        case DeclType::UByte4N:
            *out = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4};
            return true;
        case DeclType::Unused:
            break;
    }
    return false;
}

// Counts levels from full size down to 1 along the larger side. For 256x64, 256 halves to 128, 64,
// 32, 16, 8, 4, 2, 1, giving 9 levels; 1x1 gives 1.
std::uint32_t FullMipChain(std::uint32_t width, std::uint32_t height) {
    std::uint32_t levels = 1;
    for (std::uint32_t size = std::max(width, height); size > 1; size >>= 1) {
        ++levels;
    }
    return levels;
}

// Returns the shader name, or 0 with the compiler log in *log. A shader that fails is deleted
// here, so callers only delete what they get back.
GLuint CompileStage(GLenum stage, const std::string& source, std::string* log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The log length counts the closing NUL. Sizing to at least one character keeps data()
        // writable when GL reports 0, and copying through c_str() drops the NUL.
        std::string text(std::max(length, 1), '\0');
        glGetShaderInfoLog(shader, length, nullptr, text.data());
        if (log != nullptr) {
            *log = text.c_str();
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Converts one texel row of a colour surface to B, G, R, A bytes.
void RowToBgra(Format format, const std::uint8_t* in, std::uint32_t width, std::uint8_t* out) {
    // Clamps to 0..1 and rounds, so 0.5 gives lround(127.5) = 128. NaN fails value > 0 and becomes
    // 0, and anything at or above 1 becomes 255.
    auto toByte = [](float value) {
        if (!(value > 0.0f)) {
            return std::uint8_t(0);
        }
        return value >= 1.0f ? std::uint8_t(255) : std::uint8_t(std::lround(value * 255.0f));
    };
    // Decodes an IEEE half. Subnormals are mantissa * 2^-24. Normals add the hidden bit, so 0x3C00
    // (exponent 15, mantissa 0) gives 1024 * 2^(15 - 25) = 1.0. Exponent 31 is infinity or NaN.
    auto half = [](std::uint16_t h) {
        const std::uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
        float value;
        if (exponent == 0) {
            value = std::ldexp(float(mantissa), -24);
        } else if (exponent == 31) {
            value = mantissa != 0 ? NAN : INFINITY;
        } else {
            value = std::ldexp(float(mantissa | 0x400), int(exponent) - 25);
        }
        return sign != 0 ? -value : value;
    };
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint8_t* texel = out + std::size_t(x) * 4;
        switch (format) {
            // An A8R8G8B8 texel's bytes already run B, G, R, A in memory, so it is copied as is.
            case Format::A8R8G8B8:
                std::memcpy(texel, in + std::size_t(x) * 4, 4);
                break;
            case Format::X8R8G8B8:
                // Keeps B, G and R and makes alpha opaque, whatever the fourth byte held.
                std::memcpy(texel, in + std::size_t(x) * 4, 3);
                texel[3] = 255;
                break;
            case Format::R32F: {
                float value;
                std::memcpy(&value, in + std::size_t(x) * 4, 4);
                // A single float channel comes out as grey.
                texel[0] = texel[1] = texel[2] = toByte(value);
                texel[3] = 255;
                break;
            }
            // The halves run R, G, B, A in memory, so the first three are reversed into B, G, R
            // and alpha stays last.
            case Format::A16B16G16R16F: {
                std::uint16_t rgba[4];
                std::memcpy(rgba, in + std::size_t(x) * 8, 8);
                texel[0] = toByte(half(rgba[2]));
                texel[1] = toByte(half(rgba[1]));
                texel[2] = toByte(half(rgba[0]));
                texel[3] = toByte(half(rgba[3]));
                break;
            }
            case Format::A32B32G32R32F: {
                float rgba[4];
                std::memcpy(rgba, in + std::size_t(x) * 16, 16);
                texel[0] = toByte(rgba[2]);
                texel[1] = toByte(rgba[1]);
                texel[2] = toByte(rgba[0]);
                texel[3] = toByte(rgba[3]);
                break;
            }
            // Formats with no conversion come out as transparent black.
            default:
                std::memset(texel, 0, 4);
                break;
        }
    }
}

}  // namespace

// Holds everything the device caches between calls. The dirty flags and versions let the Apply
// functions called by DrawIndexedPrimitive make GL calls only for what changed since the last
// draw.
struct Device::State {
    GLuint vertexArray = 0;
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    // One sampler object per texture stage, bound to its unit once in Initialize; ApplyTextures
    // writes the sampler states below into them.
    GLuint samplers[kMaxTextureStages] = {};

    // backBufferTexture owns the back buffer's storage. backBuffer and autoDepthStencil are the
    // device's own references, released in the destructor after everything bound.
    Texture* backBufferTexture = nullptr;
    Surface* backBuffer = nullptr;
    Surface* autoDepthStencil = nullptr;
    // Each holds a reference taken through Hold.
    Surface* renderTarget = nullptr;
    Surface* depthStencil = nullptr;
    // Set whenever the target or depth surface changes; ApplyFramebuffer reattaches only then.
    bool framebufferDirty = true;
    // The render target was cleared or drawn into since it was set.
    bool targetWritten = false;
    // Whether the depth buffer is attached to the current target.
    bool depthAttached = false;

    // ApplyBuiltinShader combines these as world * view * projection.
    Matrix world, view, projection;
    bool transformsDirty = true;

    // Render states stored as their enumeration values: depth on, Solid fill, depth writes on,
    // source One, destination Zero, Counterclockwise culling, LessEqual, blending off and lighting
    // on.
    std::uint32_t depthEnable = 1;
    std::uint32_t fillMode = 3;
    std::uint32_t depthWrite = 1;
    std::uint32_t sourceBlend = 2;
    std::uint32_t destinationBlend = 1;
    std::uint32_t cullMode = 3;
    std::uint32_t depthFunction = 4;
    std::uint32_t alphaBlend = 0;
    std::uint32_t lighting = 1;
    bool rasterDirty = true;

    // Each stage starts with Wrap addressing on every axis and Linear magnification, minification
    // and mip filtering.
    struct Sampler {
        std::uint32_t addressU = 1, addressV = 1, addressW = 1;
        std::uint32_t magFilter = 2, minFilter = 2, mipFilter = 2;
        bool dirty = true;
    } samplerStates[kMaxTextureStages];

    // textures hold references. boundTarget and boundName record what each texture unit really has
    // bound, so ApplyTextures rebinds only on a change; a boundTarget of 0 means nothing is bound.
    BaseTexture* textures[kMaxTextureStages] = {};
    GLenum boundTarget[kMaxTextureStages] = {};
    GLuint boundName[kMaxTextureStages] = {};

    VertexDeclaration* declaration = nullptr;
    struct Stream {
        VertexBuffer* buffer = nullptr;
        std::uint32_t offset = 0;
        std::uint32_t stride = 0;
    } streams[kMaxVertexStreams];
    bool vertexInputDirty = true;
    // Bit n is set while attribute location n is enabled in the vertex array.
    std::uint32_t enabledAttributes = 0;

    IndexBuffer* indices = nullptr;
    bool indicesDirty = true;

    // The built-in variants, indexed by (vertex colour ? 2 : 0) + (texture ?
    // 1 : 0), and the transform and colour each was last given.
    struct Builtin {
        GLuint program = 0;
        GLint worldViewProjection = -1;
        GLint materialColor = -1;
        // A variant's uniforms are current while its versions equal the device's. The device's
        // versions start at 1, so every variant uploads on its first use.
        std::uint64_t transformVersion = 0;
        std::uint64_t colorVersion = 0;
    } builtins[4];
    std::uint64_t transformVersion = 1;
    std::uint64_t colorVersion = 1;
    Matrix worldViewProjection;
    // Set by ApplyVertexInput when the colour location is fed; it selects the variant.
    bool vertexHasColor = false;
    // The program glUseProgram last made current, so BindProgram can skip repeats.
    GLuint boundProgram = 0;
    math::Vector4 materialColor{1, 1, 1, 1};

    bool inScene = false;
    // Queried in Initialize; it caps the sizes of textures and depth buffers.
    GLint maxTextureSize = 0;
};

// Holds a reference on what a slot points at, releasing what it held.
template <typename T>
static void Hold(T*& slot, T* value) {
    // The new value gains its reference before the old one loses its own, so setting a slot to
    // what it already holds never drops the last reference in between.
    if (value != nullptr) {
        value->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = value;
}

std::unique_ptr<Device> Device::Create(std::uint32_t windowId, const DeviceParameters& parameters,
                                       std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    // Checks that need no GL run first, before any context is made.
    if (parameters.width == 0 || parameters.height == 0) {
        return fail("The back buffer must have a size");
    }
    if (!IsDepthFormat(parameters.depthStencilFormat)) {
        return fail("The depth-stencil format is not a depth format");
    }
    // On failure GLContext::Create has already filled *error.
    std::unique_ptr<platform::GLContext> context = platform::GLContext::Create(windowId, error);
    if (context == nullptr) {
        return nullptr;
    }
    std::unique_ptr<Device> device(new Device(std::move(context), parameters));
    // The device exists before Initialize so Initialize can use its creation methods. On failure
    // the half-built device is destroyed through its destructor.
    if (!device->Initialize(error)) {
        return nullptr;
    }
    return device;
}

Device::Device(std::unique_ptr<platform::GLContext> context, const DeviceParameters& parameters)
    : context(std::move(context)),
      state(std::make_unique<State>()),
      width(parameters.width),
      height(parameters.height),
      parameters(parameters) {}

bool Device::Initialize(std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return false;
    };
    // epoxy reports the version times ten, so 33 means 3.3.
    if (epoxy_gl_version() < 33) {
        return fail("OpenGL 3.3 is not available");
    }
    // Clip control is core from 4.5; earlier versions need the extension.
    if (epoxy_gl_version() < 45 && !epoxy_has_gl_extension("GL_ARB_clip_control")) {
        return fail("OpenGL clip control (depth 0 to 1, upper-left origin) is not available");
    }
#ifndef NDEBUG
    // Debug output is core from 4.3 or comes with KHR_debug; without either, debug builds run
    // without the callback.
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(ReportGLError, &errorCount);
    }
#endif
    // Sets the conventions the rest of the device relies on: the first row of a target is its top,
    // and depth runs from 0 to 1.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &state->maxTextureSize);

    glGenVertexArrays(1, &state->vertexArray);
    glBindVertexArray(state->vertexArray);
    glGenFramebuffers(1, &state->drawFramebuffer);
    glGenFramebuffers(1, &state->readFramebuffer);
    // A stage's sampler object overrides the filtering and wrapping stored in whichever texture is
    // bound on that unit.
    glGenSamplers(kMaxTextureStages, state->samplers);
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
        glBindSampler(stage, state->samplers[stage]);
    }
    // With alignment 1, GL reads and writes rows tightly packed at the byte widths RowBytes gives,
    // with no padding to 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // Bit 1 of the index adds the vertex colour and bit 0 the texture, giving the order
    // ApplyBuiltinShader indexes: 0 plain, 1 textured, 2 vertex colour, 3 both.
    for (int variant = 0; variant < 4; ++variant) {
        std::string defines = "#version 330 core\n";
        if ((variant & 2) != 0) {
            defines += "#define VERTEX_COLOR\n";
        }
        if ((variant & 1) != 0) {
            defines += "#define TEXTURED\n";
        }
        std::string log;
        // The define lines go before each source so #version stays first, as GLSL requires.
        ShaderProgram* builtin = CreateShaderProgram(defines + kBuiltinVertexShader,
                                                     defines + kBuiltinFragmentShader, &log);
        if (builtin == nullptr) {
            return fail("The built-in shader does not build: " + log);
        }
        // The device keeps the GL program for itself; the wrapper is not needed.
        State::Builtin& slot = state->builtins[variant];
        // The name is cleared on the wrapper before the wrapper is released, so it no longer
        // refers to the program this slot now keeps; the destructor deletes these programs.
        slot.program = builtin->glName;
        builtin->glName = 0;
        builtin->Release();
        // A variant that lacks a uniform gets location -1, which ApplyBuiltinShader tests for
        // materialColor.
        slot.worldViewProjection = glGetUniformLocation(slot.program, "u_worldViewProjection");
        slot.materialColor = glGetUniformLocation(slot.program, "u_materialColor");
        // glUniform1i writes to the current program, so the variant is bound first. u_texture0
        // reads unit 0, which is stage 0; in untextured variants the location is -1 and GL ignores
        // the call.
        BindProgram(slot.program);
        glUniform1i(glGetUniformLocation(slot.program, "u_texture0"), 0);
    }

    // The back buffer is an ordinary render-target texture of the requested size; Present copies
    // it into the window.
    state->backBufferTexture =
        CreateTexture(width, height, 1, USAGE_RENDER_TARGET, Format::A8R8G8B8, Pool::Default);
    if (state->backBufferTexture == nullptr) {
        return fail("Cannot create the back buffer: " + lastError);
    }
    state->backBuffer = state->backBufferTexture->GetSurfaceLevel(0);
    state->autoDepthStencil =
        CreateDepthStencilSurface(width, height, parameters.depthStencilFormat);
    if (state->autoDepthStencil == nullptr) {
        return fail("Cannot create the depth-stencil buffer: " + lastError);
    }
    // The target is set before depth: SetRenderTarget also sets the viewport to the back buffer's
    // size, which Clear then covers.
    SetRenderTarget(0, state->backBuffer);
    SetDepthStencilSurface(state->autoDepthStencil);
    // Starts the back buffer opaque black, depth at 1 and stencil at 0.
    Clear(0, nullptr, CLEAR_TARGET | CLEAR_DEPTH | CLEAR_STENCIL, MakeColor(255, 0, 0, 0), 1.0f, 0);
    return true;
}

Device::~Device() {
    // Without a context there is no GL to release into, so nothing is released.
    if (context == nullptr) {
        return;
    }
    // The GL deletions below must reach this device's context.
    context->MakeCurrent();
    // Let go of everything bound, then of the device's own objects.
    Hold<Surface>(state->renderTarget, nullptr);
    Hold<Surface>(state->depthStencil, nullptr);
    Hold<VertexDeclaration>(state->declaration, nullptr);
    Hold<IndexBuffer>(state->indices, nullptr);
    for (auto& stream : state->streams) {
        Hold<VertexBuffer>(stream.buffer, nullptr);
    }
    for (auto& texture : state->textures) {
        Hold<BaseTexture>(texture, nullptr);
    }
    Hold<ShaderProgram>(program, nullptr);
    Hold<Surface>(state->backBuffer, nullptr);
    Hold<Surface>(state->autoDepthStencil, nullptr);
    Hold<Texture>(state->backBufferTexture, nullptr);

    // Objects the caller still holds become empty shells.
    for (Resource* resource = liveResources; resource != nullptr;) {
        // next is read first, because the resource's links are cleared below.
        Resource* next = resource->nextLive;
        resource->OnDeviceLost();
        resource->device = nullptr;
        resource->previousLive = resource->nextLive = nullptr;
        resource = next;
    }
    liveResources = nullptr;

    // GL ignores deleting program 0, so slots that were never filled do no harm.
    for (const State::Builtin& builtin : state->builtins) {
        glDeleteProgram(builtin.program);
    }
    glDeleteSamplers(kMaxTextureStages, state->samplers);
    glDeleteFramebuffers(1, &state->drawFramebuffer);
    glDeleteFramebuffers(1, &state->readFramebuffer);
    glDeleteVertexArrays(1, &state->vertexArray);
}

// Pushes the resource onto the front of the live list, a doubly linked list threaded through
// nextLive and previousLive.
void Device::Track(Resource* resource) {
    resource->nextLive = liveResources;
    resource->previousLive = nullptr;
    if (liveResources != nullptr) {
        liveResources->previousLive = resource;
    }
    liveResources = resource;
}

// Unlinks from anywhere in the list. A resource with no previous link is the head only when
// liveResources points at it, so one that is already unlinked is left alone.
void Device::Untrack(Resource* resource) {
    if (resource->previousLive != nullptr) {
        resource->previousLive->nextLive = resource->nextLive;
    } else if (liveResources == resource) {
        liveResources = resource->nextLive;
    }
    if (resource->nextLive != nullptr) {
        resource->nextLive->previousLive = resource->previousLive;
    }
    resource->previousLive = resource->nextLive = nullptr;
}

// Records the message for getLastError and returns false, so bool functions can return it
// directly.
bool Device::Fail(const std::string& message) {
    lastError = message;
    return false;
}

// --- Creation -----------------------------------------------------------------

VertexBuffer* Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage) {
    // A zero length is refused; usage is passed on unchecked.
    if (length == 0) {
        Fail("A vertex buffer needs a length");
        return nullptr;
    }
    return new VertexBuffer(this, length, usage);
}

IndexBuffer* Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage) {
    // Each index takes 2 bytes: 6 bytes hold 3 indices, while 7 bytes are refused.
    if (length == 0 || length % 2 != 0) {
        Fail("An index buffer holds 16-bit indices: its length must be even and not 0");
        return nullptr;
    }
    return new IndexBuffer(this, length, usage);
}

VertexDeclaration* Device::CreateVertexDeclaration(const VertexElement* elements,
                                                   std::size_t count) {
    std::vector<VertexElement> list;
    // A null element pointer gives an empty declaration. The list ends at count or at the first
    // element with stream 0xFF (the kDeclarationEnd marker), which is not stored.
    for (std::size_t i = 0; elements != nullptr && i < count; ++i) {
        const VertexElement& element = elements[i];
        if (element.stream == 0xFF) {
            break;
        }
        AttributeFormat format;
        // Checking here lets ApplyVertexInput and DrawIndexedPrimitive index streams by
        // element.stream without a bounds check.
        if (element.stream >= kMaxVertexStreams || !LookupAttributeFormat(element.type, &format)) {
            Fail("A vertex element has an unsupported stream or type");
            return nullptr;
        }
        list.push_back(element);
    }
    return new VertexDeclaration(this, std::move(list));
}

// The Pool argument is ignored; every texture lives on the GPU.
Texture* Device::CreateTexture(std::uint32_t textureWidth, std::uint32_t textureHeight,
                               std::uint32_t levels, std::uint32_t usage, Format format, Pool) {
    GLFormat glFormat;
    // Depth formats are refused for textures; CreateDepthStencilSurface makes them as
    // renderbuffers.
    if (!gl::LookupGLFormat(format, &glFormat) || glFormat.depth) {
        Fail("Unsupported texture format " + std::to_string(static_cast<std::uint32_t>(format)));
        return nullptr;
    }
    if (textureWidth == 0 || textureHeight == 0 ||
        textureWidth > static_cast<std::uint32_t>(state->maxTextureSize) ||
        textureHeight > static_cast<std::uint32_t>(state->maxTextureSize)) {
        Fail("Unsupported texture size " + std::to_string(textureWidth) + " x " +
             std::to_string(textureHeight));
        return nullptr;
    }
    // Render targets and automatic mips need rendering or filtering into the texture, which
    // compressed formats do not allow.
    if (glFormat.compressed && (usage & (USAGE_RENDER_TARGET | USAGE_AUTO_GEN_MIPMAP)) != 0) {
        Fail("A compressed texture can be neither rendered to nor filtered down");
        return nullptr;
    }
    const std::uint32_t chain = FullMipChain(textureWidth, textureHeight);
    // A count of 0, or more levels than fit, means the full chain: 100x100 gets 7 levels of 100,
    // 50, 25, 12, 6, 3 and 1.
    levels = (levels == 0 || levels > chain) ? chain : levels;

    auto* texture = new Texture(this, textureWidth, textureHeight, levels, usage, format);
    glGenTextures(1, &texture->glName);
    // Binding on gl::kScratchTextureUnit rather than a stage's unit keeps the bindings recorded in
    // boundTarget and boundName true.
    glActiveTexture(gl::kScratchTextureUnit);
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // MAX_LEVEL limits sampling to the allocated levels, so a partial chain still makes a complete
    // texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // Formats without alpha read alpha as 1 through the swizzle.
    if (glFormat.opaque) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Each level halves each side, down to 1: level 7 of a 256x64 texture is 2x1, since 64 >>
        // 7 is 0.
        const GLsizei w = std::max(1u, textureWidth >> level);
        const GLsizei h = std::max(1u, textureHeight >> level);
        if (glFormat.compressed) {
            // Compressed levels start as zeros of the right size.
            const std::vector<std::uint8_t> zeros(std::size_t(gl::RowBytes(format, w)) *
                                                  gl::RowCount(format, h));
            glCompressedTexImage2D(GL_TEXTURE_2D, level, glFormat.internalFormat, w, h, 0,
                                   static_cast<GLsizei>(zeros.size()), zeros.data());
        } else {
            // Uncompressed levels are allocated without data, so their contents are undefined
            // until written.
            glTexImage2D(GL_TEXTURE_2D, level, glFormat.internalFormat, w, h, 0, glFormat.format,
                         glFormat.type, nullptr);
        }
    }
    return texture;
}

CubeTexture* Device::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels,
                                       std::uint32_t usage, Format format, Pool) {
    GLFormat glFormat;
    if (!gl::LookupGLFormat(format, &glFormat) || glFormat.depth) {
        Fail("Unsupported cube texture format " +
             std::to_string(static_cast<std::uint32_t>(format)));
        return nullptr;
    }
    if (edge == 0 || edge > static_cast<std::uint32_t>(state->maxTextureSize)) {
        Fail("Unsupported cube texture size " + std::to_string(edge));
        return nullptr;
    }
    if (glFormat.compressed && (usage & (USAGE_RENDER_TARGET | USAGE_AUTO_GEN_MIPMAP)) != 0) {
        Fail("A compressed texture can be neither rendered to nor filtered down");
        return nullptr;
    }
    const std::uint32_t chain = FullMipChain(edge, edge);
    levels = (levels == 0 || levels > chain) ? chain : levels;

    // Same checks and allocation as CreateTexture, with square faces and six faces per level.
    auto* cube = new CubeTexture(this, edge, levels, usage, format);
    glGenTextures(1, &cube->glName);
    glActiveTexture(gl::kScratchTextureUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->glName);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (glFormat.opaque) {
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    for (unsigned face = 0; face < 6; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            const GLsizei size = std::max(1u, edge >> level);
            // GL's cube face targets are consecutive from POSITIVE_X, in the same order as
            // CubeFace, so face 2 is POSITIVE_Y.
            const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            if (glFormat.compressed) {
                const std::vector<std::uint8_t> zeros(std::size_t(gl::RowBytes(format, size)) *
                                                      gl::RowCount(format, size));
                glCompressedTexImage2D(target, level, glFormat.internalFormat, size, size, 0,
                                       static_cast<GLsizei>(zeros.size()), zeros.data());
            } else {
                glTexImage2D(target, level, glFormat.internalFormat, size, size, 0, glFormat.format,
                             glFormat.type, nullptr);
            }
        }
    }
    return cube;
}

// Stand-alone depth buffers are renderbuffers: they can be attached but not sampled, and their
// Surface has no owning texture.
Surface* Device::CreateDepthStencilSurface(std::uint32_t surfaceWidth, std::uint32_t surfaceHeight,
                                           Format format) {
    GLFormat glFormat;
    // Only depth formats are accepted here, the reverse of CreateTexture.
    if (!gl::LookupGLFormat(format, &glFormat) || !glFormat.depth) {
        Fail("Unsupported depth-stencil format " +
             std::to_string(static_cast<std::uint32_t>(format)));
        return nullptr;
    }
    if (surfaceWidth == 0 || surfaceHeight == 0 ||
        surfaceWidth > static_cast<std::uint32_t>(state->maxTextureSize) ||
        surfaceHeight > static_cast<std::uint32_t>(state->maxTextureSize)) {
        Fail("Unsupported depth-stencil size");
        return nullptr;
    }
    auto* surface =
        new Surface(this, nullptr, {format, USAGE_DEPTH_STENCIL, surfaceWidth, surfaceHeight});
    glGenRenderbuffers(1, &surface->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, glFormat.internalFormat, surfaceWidth, surfaceHeight);
    return surface;
}

ShaderProgram* Device::CreateShaderProgram(const std::string& vertexSource,
                                           const std::string& fragmentSource, std::string* log) {
    std::string message;
    // One message string takes each stage's log in turn; *log gets the prefixed text that is also
    // kept as lastError.
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, &message);
    if (vertex == 0) {
        Fail("Vertex stage: " + message);
        if (log != nullptr) {
            *log = lastError;
        }
        return nullptr;
    }
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, &message);
    if (fragment == 0) {
        // The compiled vertex shader is deleted when the fragment stage fails, so nothing is left
        // over.
        glDeleteShader(vertex);
        Fail("Fragment stage: " + message);
        if (log != nullptr) {
            *log = lastError;
        }
        return nullptr;
    }
    const GLuint name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    glLinkProgram(name);
    // Shaders can be deleted once linked; the program keeps what it needs.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
        std::string text(std::max(length, 1), '\0');
        glGetProgramInfoLog(name, length, nullptr, text.data());
        glDeleteProgram(name);
        Fail("Link: " + std::string(text.c_str()));
        if (log != nullptr) {
            *log = lastError;
        }
        return nullptr;
    }
    // The wrapper takes the linked program's name.
    return new ShaderProgram(this, name);
}

// --- Targets, viewport, clear, scene ------------------------------------------

Surface* Device::GetRenderTarget(std::uint32_t index) {
    // Only target 0 exists. The caller gets a reference and must release it.
    if (index != 0 || state->renderTarget == nullptr) {
        return nullptr;
    }
    state->renderTarget->AddRef();
    return state->renderTarget;
}

bool Device::SetRenderTarget(std::uint32_t index, Surface* surface) {
    // Depth and compressed surfaces cannot be colour targets, so they are refused and the current
    // target stays.
    if (index != 0 || surface == nullptr || IsDepthFormat(surface->getDesc().format) ||
        IsCompressedFormat(surface->getDesc().format)) {
        return false;
    }
    // Before the outgoing target is replaced, its lower mip levels are rebuilt if it was written
    // and asks for automatic mips.
    if (surface != state->renderTarget) {
        FinishTargetLevels();
    }
    Hold(state->renderTarget, surface);
    state->framebufferDirty = true;
    const SurfaceDesc desc = surface->getDesc();
    // Setting a target resets the viewport to the whole surface, so a viewport meant for another
    // target does not carry over.
    SetViewport({0, 0, desc.width, desc.height, 0.0f, 1.0f});
    return true;
}

Surface* Device::GetDepthStencilSurface() {
    if (state->depthStencil == nullptr) {
        return nullptr;
    }
    state->depthStencil->AddRef();
    return state->depthStencil;
}

// Null detaches depth; a surface that is not a depth format is ignored.
void Device::SetDepthStencilSurface(Surface* surface) {
    if (surface != nullptr && !IsDepthFormat(surface->getDesc().format)) {
        return;
    }
    Hold(state->depthStencil, surface);
    state->framebufferDirty = true;
    // Depth testing follows whether there is a depth buffer.
    state->rasterDirty = true;
}

// Relies on Initialize having made the back buffer; adds a reference for the caller.
Surface* Device::GetBackBuffer() {
    state->backBuffer->AddRef();
    return state->backBuffer;
}

// Applied to GL at once, unlike most state; Clear's scissor reads the stored copy.
void Device::SetViewport(const Viewport& value) {
    viewport = value;
    glViewport(static_cast<GLint>(value.x), static_cast<GLint>(value.y),
               static_cast<GLsizei>(value.width), static_cast<GLsizei>(value.height));
    glDepthRange(value.minZ, value.maxZ);
}

// Null detaches whatever the attachment holds, because attaching renderbuffer 0 also removes a
// texture attachment. Stand-alone renderbuffer surfaces are not attached by this function.
static void AttachSurface(GLenum framebuffer, GLenum attachment, Surface* surface) {
    if (surface == nullptr) {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, 0);
        return;
    }
    if (Texture* texture = surface->getTexture()) {
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, texture->getGLName(),
                               static_cast<GLint>(surface->getLevel()));
    } else if (CubeTexture* cube = surface->getCubeTexture()) {
        glFramebufferTexture2D(
            framebuffer, attachment,
            GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(surface->getFace()),
            cube->getGLName(), static_cast<GLint>(surface->getLevel()));
    }
}

void Device::ApplyFramebuffer() {
    // The draw framebuffer is bound on every call because Present and ReadSurface change
    // framebuffer bindings; only the attachments are cached.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, state->drawFramebuffer);
    if (!state->framebufferDirty) {
        return;
    }
    state->framebufferDirty = false;
    AttachSurface(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, state->renderTarget);
    // Depth and stencil come from one buffer; detach both before attaching.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // GL would draw only where a smaller depth buffer overlaps the target;
    // such a target is drawn whole, without depth.
    Surface* depth = state->depthStencil;
    // Example: a 1024x768 target with an 800x600 depth buffer draws with no depth, and depth
    // testing turns off through rasterDirty.
    if (depth != nullptr && state->renderTarget != nullptr &&
        (depth->getDesc().width < state->renderTarget->getDesc().width ||
         depth->getDesc().height < state->renderTarget->getDesc().height)) {
        depth = nullptr;
    }
    // ApplyRasterState enables depth testing only while depth is attached, so a change here must
    // be applied again.
    if (state->depthAttached != (depth != nullptr)) {
        state->depthAttached = depth != nullptr;
        state->rasterDirty = true;
    }
    if (depth != nullptr) {
        // D24S8 carries stencil and attaches to both depth and stencil; other depth formats attach
        // to depth alone.
        const GLenum attachment = depth->getDesc().format == Format::D24S8
                                      ? GL_DEPTH_STENCIL_ATTACHMENT
                                      : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                  depth->renderbuffer);
    }
}

// Called when a target is replaced and at EndScene, so the mips are rebuilt once per use of a
// target rather than on every draw.
void Device::FinishTargetLevels() {
    Surface* target = state->renderTarget;
    if (!state->targetWritten || target == nullptr) {
        return;
    }
    state->targetWritten = false;
    BaseTexture* texture = target->getTexture();
    if (texture == nullptr) {
        texture = target->getCubeTexture();
    }
    // Levels below 0 are sampled from a distance: left black, a render
    // target seen small would show nothing of its picture.
    if (texture != nullptr && target->getLevel() == 0 &&
        (texture->getUsage() & USAGE_AUTO_GEN_MIPMAP) != 0) {
        texture->GenerateMipSubLevels();
    }
}

void Device::Clear(std::uint32_t rectCount, const Rect* rects, std::uint32_t flags, Color color,
                   float z, std::uint32_t stencil) {
    // Runs first so depthAttached describes the current pair of surfaces before the depth and
    // stencil checks below.
    ApplyFramebuffer();
    GLbitfield mask = 0;
    if ((flags & CLEAR_TARGET) != 0) {
        mask |= GL_COLOR_BUFFER_BIT;
        state->targetWritten = true;
        // The colour is 0xAARRGGBB: 0x80FF0000 gives red 1, green and blue 0, and alpha 128 / 255.
        glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                     (color & 0xFF) / 255.0f, ((color >> 24) & 0xFF) / 255.0f);
        // Clears obey the colour mask, so it is opened fully.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Without an attached depth buffer, depth and stencil clears are skipped.
    if ((flags & CLEAR_DEPTH) != 0 && state->depthAttached) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepth(z);
        // A clear writes depth whatever the write state says.
        glDepthMask(GL_TRUE);
        // The next draw's ApplyRasterState puts back the depth write state.
        state->rasterDirty = true;
    }
    // Only D24S8 buffers have stencil.
    if ((flags & CLEAR_STENCIL) != 0 && state->depthAttached &&
        state->depthStencil->getDesc().format == Format::D24S8) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(static_cast<GLint>(stencil));
        glStencilMask(0xFF);
    }
    // Nothing to clear, for example only CLEAR_DEPTH with no depth attached, so no GL call is
    // made.
    if (mask == 0) {
        return;
    }
    // Clears reach only the viewport, or the rectangles inside it.
    glEnable(GL_SCISSOR_TEST);
    if (rectCount == 0 || rects == nullptr) {
        glScissor(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y),
                  static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));
        glClear(mask);
    } else {
        for (std::uint32_t i = 0; i < rectCount; ++i) {
            // Each rectangle is clipped to the viewport. With viewport 0, 0, 32, 32, the rectangle
            // -10, 5, 50, 40 clears from 0, 5 to 32, 32, an area of 32 x 27; empty results are
            // skipped.
            const std::int32_t left = std::max<std::int32_t>(rects[i].left, viewport.x);
            const std::int32_t top = std::max<std::int32_t>(rects[i].top, viewport.y);
            const std::int32_t right =
                std::min<std::int32_t>(rects[i].right, viewport.x + viewport.width);
            const std::int32_t bottom =
                std::min<std::int32_t>(rects[i].bottom, viewport.y + viewport.height);
            if (left < right && top < bottom) {
                glScissor(left, top, right - left, bottom - top);
                glClear(mask);
            }
        }
    }
    // Scissoring stays off for draws.
    glDisable(GL_SCISSOR_TEST);
}

// The scene brackets only catch nesting; DrawIndexedPrimitive does not check them.
bool Device::BeginScene() {
    if (state->inScene) {
        return false;
    }
    state->inScene = true;
    return true;
}

bool Device::EndScene() {
    if (!state->inScene) {
        return false;
    }
    state->inScene = false;
    // Ending the scene rebuilds the current target's mips when it was written.
    FinishTargetLevels();
    return true;
}

void Device::Present() {
    int windowWidth = 0, windowHeight = 0;
    // The window can differ in size from the back buffer; the blit scales to it with nearest
    // filtering.
    context->getDrawableSize(&windowWidth, &windowHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, state->readFramebuffer);
    // The read framebuffer is reattached every time because ReadSurface reuses it.
    AttachSurface(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, state->backBuffer);
    // Framebuffer 0 is the window.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The back buffer's first row is its top; the window's is its bottom.
    glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, windowHeight,
                      windowWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    context->SwapBuffers();
    // Puts the device's own framebuffer back as the draw target.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, state->drawFramebuffer);
}

// --- States -------------------------------------------------------------------

void Device::SetTransform(TransformType type, const Matrix& matrix) {
    // Only marks the transforms dirty; the product is formed at the next draw that uses the
    // built-in shader.
    switch (type) {
        case TransformType::World:
            state->world = matrix;
            break;
        case TransformType::View:
            state->view = matrix;
            break;
        case TransformType::Projection:
            state->projection = matrix;
            break;
    }
    state->transformsDirty = true;
}

Matrix Device::GetTransform(TransformType type) const {
    switch (type) {
        case TransformType::World:
            return state->world;
        case TransformType::View:
            return state->view;
        case TransformType::Projection:
            return state->projection;
    }
    return Matrix();
}

// Values are stored unchecked. ApplyRasterState interprets them, treating unknown fill modes as
// solid and unknown compare or blend values as their defaults.
void Device::SetRenderState(RenderState renderState, std::uint32_t value) {
    switch (renderState) {
        case RenderState::DepthEnable:
            state->depthEnable = value;
            break;
        case RenderState::FillMode:
            state->fillMode = value;
            break;
        case RenderState::DepthWriteEnable:
            state->depthWrite = value;
            break;
        case RenderState::SourceBlend:
            state->sourceBlend = value;
            break;
        case RenderState::DestinationBlend:
            state->destinationBlend = value;
            break;
        case RenderState::CullMode:
            state->cullMode = value;
            break;
        case RenderState::DepthFunction:
            state->depthFunction = value;
            break;
        case RenderState::AlphaBlendEnable:
            state->alphaBlend = value;
            break;
        case RenderState::Lighting:
            state->lighting = value;
            // Lighting changes no GL state, so it leaves the raster state clean.
            return;
    }
    state->rasterDirty = true;
}

std::uint32_t Device::GetRenderState(RenderState renderState) const {
    switch (renderState) {
        case RenderState::DepthEnable:
            return state->depthEnable;
        case RenderState::FillMode:
            return state->fillMode;
        case RenderState::DepthWriteEnable:
            return state->depthWrite;
        case RenderState::SourceBlend:
            return state->sourceBlend;
        case RenderState::DestinationBlend:
            return state->destinationBlend;
        case RenderState::CullMode:
            return state->cullMode;
        case RenderState::DepthFunction:
            return state->depthFunction;
        case RenderState::AlphaBlendEnable:
            return state->alphaBlend;
        case RenderState::Lighting:
            return state->lighting;
    }
    return 0;
}

void Device::SetSamplerState(std::uint32_t stage, SamplerState samplerState, std::uint32_t value) {
    // Stages out of range are ignored.
    if (stage >= kMaxTextureStages) {
        return;
    }
    State::Sampler& sampler = state->samplerStates[stage];
    switch (samplerState) {
        case SamplerState::AddressU:
            sampler.addressU = value;
            break;
        case SamplerState::AddressV:
            sampler.addressV = value;
            break;
        case SamplerState::AddressW:
            sampler.addressW = value;
            break;
        case SamplerState::MagFilter:
            sampler.magFilter = value;
            break;
        case SamplerState::MinFilter:
            sampler.minFilter = value;
            break;
        case SamplerState::MipFilter:
            sampler.mipFilter = value;
            break;
    }
    // The next ApplyTextures writes this stage's states into its sampler object.
    sampler.dirty = true;
}

std::uint32_t Device::GetSamplerState(std::uint32_t stage, SamplerState samplerState) const {
    if (stage >= kMaxTextureStages) {
        return 0;
    }
    const State::Sampler& sampler = state->samplerStates[stage];
    switch (samplerState) {
        case SamplerState::AddressU:
            return sampler.addressU;
        case SamplerState::AddressV:
            return sampler.addressV;
        case SamplerState::AddressW:
            return sampler.addressW;
        case SamplerState::MagFilter:
            return sampler.magFilter;
        case SamplerState::MinFilter:
            return sampler.minFilter;
        case SamplerState::MipFilter:
            return sampler.mipFilter;
    }
    return 0;
}

void Device::SetMaterialColor(const math::Vector4& rgba) {
    state->materialColor = rgba;
    // Each variant compares its own colorVersion with this one to decide whether to upload.
    ++state->colorVersion;
}

void Device::SetVertexDeclaration(VertexDeclaration* declaration) {
    // The vertex input is rebuilt only when something actually changed.
    if (declaration != state->declaration) {
        Hold(state->declaration, declaration);
        state->vertexInputDirty = true;
    }
}

bool Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                             std::uint32_t stride) {
    if (stream >= kMaxVertexStreams) {
        return false;
    }
    State::Stream& slot = state->streams[stream];
    if (slot.buffer != buffer || slot.offset != offset || slot.stride != stride) {
        Hold(slot.buffer, buffer);
        slot.offset = offset;
        slot.stride = stride;
        state->vertexInputDirty = true;
    }
    return true;
}

void Device::SetIndices(IndexBuffer* buffer) {
    if (buffer != state->indices) {
        Hold(state->indices, buffer);
        state->indicesDirty = true;
    }
}

// Unlike the surface getters, these add no reference.
VertexDeclaration* Device::GetVertexDeclaration() const {
    return state->declaration;
}

bool Device::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                             std::uint32_t* stride) const {
    if (stream >= kMaxVertexStreams) {
        return false;
    }
    const State::Stream& slot = state->streams[stream];
    if (buffer != nullptr) {
        *buffer = slot.buffer;
    }
    if (offset != nullptr) {
        *offset = slot.offset;
    }
    if (stride != nullptr) {
        *stride = slot.stride;
    }
    return true;
}

IndexBuffer* Device::GetIndices() const {
    return state->indices;
}

// Only the reference is taken here; ApplyTextures makes the GL binding.
bool Device::SetTexture(std::uint32_t stage, BaseTexture* texture) {
    if (stage >= kMaxTextureStages) {
        return false;
    }
    if (texture != state->textures[stage]) {
        Hold(state->textures[stage], texture);
    }
    return true;
}

BaseTexture* Device::GetTexture(std::uint32_t stage) const {
    return stage < kMaxTextureStages ? state->textures[stage] : nullptr;
}

void Device::SetShaderProgram(ShaderProgram* shader) {
    // Null sends drawing back to the built-in shader.
    if (shader != program) {
        Hold(program, shader);
    }
}

void Device::BindProgram(unsigned int glName) {
    if (state->boundProgram != glName) {
        glUseProgram(glName);
        state->boundProgram = glName;
    }
}

// --- Drawing ------------------------------------------------------------------

void Device::ApplyRasterState() {
    if (!state->rasterDirty) {
        return;
    }
    state->rasterDirty = false;
    // None, or any unknown mode, turns culling off.
    if (state->cullMode == static_cast<std::uint32_t>(CullMode::Clockwise) ||
        state->cullMode == static_cast<std::uint32_t>(CullMode::Counterclockwise)) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Clip control's upper-left origin is taken into account by GL's
        // facing test, so GL's winding names match what the screen shows.
        const bool cullCounterclockwise =
            state->cullMode == static_cast<std::uint32_t>(CullMode::Counterclockwise);
        // Counterclockwise culling makes clockwise faces the front ones, as in Types.h; Clockwise
        // does the reverse.
        glFrontFace(cullCounterclockwise ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    // Depth testing needs both the state and an attached depth buffer.
    if (state->depthEnable != 0 && state->depthAttached) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GLCompare(state->depthFunction));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Restores the write mask that Clear may have forced on.
    glDepthMask(state->depthWrite != 0 ? GL_TRUE : GL_FALSE);
    switch (static_cast<FillMode>(state->fillMode)) {
        case FillMode::Point:
            glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
            break;
        case FillMode::Wireframe:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            break;
        case FillMode::Solid:
        default:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            break;
    }
    if (state->alphaBlend != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GLBlend(state->sourceBlend), GLBlend(state->destinationBlend));
    } else {
        glDisable(GL_BLEND);
    }
}

void Device::ApplyVertexInput() {
    if (state->indicesDirty) {
        state->indicesDirty = false;
        // The element buffer binding is stored in the single vertex array object bound in
        // Initialize.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER,
                     state->indices != nullptr ? state->indices->getGLName() : 0);
    }
    if (!state->vertexInputDirty) {
        return;
    }
    state->vertexInputDirty = false;
    std::uint32_t enabled = 0;
    if (state->declaration != nullptr) {
        // An element is skipped, leaving its location disabled, when the engine does not feed its
        // usage, its stream has no buffer, or its type is unknown.
        for (const VertexElement& element : state->declaration->getElements()) {
            const int location = AttributeLocation(element.usage, element.usageIndex);
            const State::Stream& stream = state->streams[element.stream];
            AttributeFormat format;
            if (location < 0 || stream.buffer == nullptr ||
                !LookupAttributeFormat(element.type, &format)) {
                continue;
            }
            // glVertexAttribPointer records whichever buffer is bound to GL_ARRAY_BUFFER at that
            // moment, so each element binds its stream's buffer first.
            glBindBuffer(GL_ARRAY_BUFFER, stream.buffer->getGLName());
            glVertexAttribPointer(
                static_cast<GLuint>(location), format.size, format.type, format.normalized,
                static_cast<GLsizei>(stream.stride),
                reinterpret_cast<const void*>(std::uintptr_t(stream.offset) + element.offset));
            enabled |= 1u << location;
        }
    }
    // Locations 0 to 8 are the fixed usage locations; only those whose enabled state changes are
    // touched.
    for (GLuint location = 0; location < 9; ++location) {
        const std::uint32_t bit = 1u << location;
        if ((enabled & bit) != 0 && (state->enabledAttributes & bit) == 0) {
            glEnableVertexAttribArray(location);
        } else if ((enabled & bit) == 0 && (state->enabledAttributes & bit) != 0) {
            glDisableVertexAttribArray(location);
        }
    }
    state->enabledAttributes = enabled;
    state->vertexHasColor = (enabled & (1u << kColorLocation)) != 0;
}

void Device::ApplyTextures() {
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
        BaseTexture* texture = state->textures[stage];
        // With no texture set, the unit's last target is kept so it can be unbound with name 0 on
        // that target.
        const GLenum target = texture == nullptr ? state->boundTarget[stage] : TargetOf(texture);
        const GLuint name = texture == nullptr ? 0 : texture->getGLName();
        // A target of 0 means no texture is set and none is bound, so there is nothing to do.
        if (target != 0 &&
            (state->boundTarget[stage] != target || state->boundName[stage] != name)) {
            glActiveTexture(GL_TEXTURE0 + stage);
            // A unit switching between a 2D and a cube texture first drops the old target's
            // binding, which would otherwise stay alongside the new one.
            if (state->boundTarget[stage] != 0 && state->boundTarget[stage] != target) {
                glBindTexture(state->boundTarget[stage], 0);
            }
            glBindTexture(target, name);
            state->boundTarget[stage] = name != 0 ? target : 0;
            state->boundName[stage] = name;
        }
        State::Sampler& sampler = state->samplerStates[stage];
        if (sampler.dirty) {
            sampler.dirty = false;
            const GLuint object = state->samplers[stage];
            glSamplerParameteri(object, GL_TEXTURE_WRAP_S, GLAddress(sampler.addressU));
            glSamplerParameteri(object, GL_TEXTURE_WRAP_T, GLAddress(sampler.addressV));
            glSamplerParameteri(object, GL_TEXTURE_WRAP_R, GLAddress(sampler.addressW));
            // The filter values follow TextureFilter (0 none, 1 point, 2 linear); 2 and above
            // count as linear.
            const bool linearMag = sampler.magFilter >= 2;
            const bool linearMin = sampler.minFilter >= 2;
            GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
            // A mip filter of None keeps plain minification, while Point or Linear add mip
            // selection: Linear minification with Point mips gives GL_LINEAR_MIPMAP_NEAREST.
            if (sampler.mipFilter == 1) {
                minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            } else if (sampler.mipFilter >= 2) {
                minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            }
            glSamplerParameteri(object, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(object, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        }
    }
}

void Device::ApplyBuiltinShader() {
    if (state->transformsDirty) {
        state->transformsDirty = false;
        // Row vectors apply left to right, so a position passes through world, then view, then
        // projection.
        state->worldViewProjection = state->world * state->view * state->projection;
        // The new version makes each variant upload the product once, the next time it is bound.
        ++state->transformVersion;
    }
    BaseTexture* stage0 = state->textures[0];
    // The shader samples a 2D texture, so a cube texture on stage 0 gets the untextured variant.
    const bool textured = stage0 != nullptr && stage0->getType() == TextureType::Texture2D;
    // Example: vertex colours with a 2D texture choose variant 3.
    State::Builtin& builtin = state->builtins[(state->vertexHasColor ? 2 : 0) + (textured ? 1 : 0)];
    BindProgram(builtin.program);
    if (builtin.transformVersion != state->transformVersion) {
        builtin.transformVersion = state->transformVersion;
        glUniformMatrix4fv(builtin.worldViewProjection, 1, GL_FALSE,
                           &state->worldViewProjection.m[0][0]);
    }
    // Variants with vertex colour have no u_materialColor, so they skip the upload.
    if (builtin.materialColor >= 0 && builtin.colorVersion != state->colorVersion) {
        builtin.colorVersion = state->colorVersion;
        const math::Vector4& c = state->materialColor;
        glUniform4f(builtin.materialColor, c.x, c.y, c.z, c.w);
    }
}

// GL can reuse a deleted texture's name; clearing the cache stops a new texture with that name
// from being taken as already bound.
void Device::OnTextureDeleted(unsigned int glName) {
    for (int stage = 0; stage < kMaxTextureStages; ++stage) {
        if (state->boundName[stage] == glName && state->boundTarget[stage] != 0) {
            glActiveTexture(GL_TEXTURE0 + stage);
            glBindTexture(state->boundTarget[stage], 0);
            state->boundTarget[stage] = 0;
            state->boundName[stage] = 0;
        }
    }
}

unsigned int Device::TargetOf(const BaseTexture* texture) const {
    return texture->getType() == TextureType::Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// Only triangle lists with 16-bit indices are drawn. The two unnamed counts are not used; the
// vertex range is worked out from the indices instead.
bool Device::DrawIndexedPrimitive(PrimitiveType type, std::int32_t baseVertex, std::uint32_t,
                                  std::uint32_t, std::uint32_t startIndex,
                                  std::uint32_t primitiveCount) {
    // Each of these conditions refuses the draw, returning false before any GL call.
    if (type != PrimitiveType::TriangleList || primitiveCount == 0 || baseVertex < 0 ||
        state->indices == nullptr || state->declaration == nullptr ||
        state->renderTarget == nullptr) {
        return false;
    }
    const std::uint64_t indexCount = std::uint64_t(primitiveCount) * 3;
    // Ten triangles from startIndex 6 use indices 6 to 35, so the buffer must hold at least 36
    // indices.
    if (std::uint64_t(startIndex) + indexCount > state->indices->getIndexCount()) {
        return false;
    }
    // Every attribute of the highest vertex must lie inside its buffer.
    const std::uint64_t highest =
        std::uint64_t(baseVertex) +
        state->indices->MaxIndex(startIndex, static_cast<std::uint32_t>(indexCount));
    // Elements that ApplyVertexInput would skip are skipped here too, but a fed element whose
    // stream has no buffer refuses the draw.
    for (const VertexElement& element : state->declaration->getElements()) {
        const State::Stream& stream = state->streams[element.stream];
        AttributeFormat format;
        if (AttributeLocation(element.usage, element.usageIndex) < 0 ||
            !LookupAttributeFormat(element.type, &format)) {
            continue;
        }
        if (stream.buffer == nullptr) {
            return false;
        }
        // Example: with offset 0, highest vertex 99, stride 24, element offset 12 and a 12-byte
        // Float3, the attribute ends at 2376 + 12 + 12 = 2400, so the buffer needs at least 2400
        // bytes.
        const std::uint64_t end =
            std::uint64_t(stream.offset) + highest * stream.stride + element.offset + format.bytes;
        if (end > stream.buffer->getLength()) {
            return false;
        }
    }

    // The order matters: ApplyFramebuffer can change depthAttached and so the raster state, and
    // ApplyVertexInput sets vertexHasColor before the built-in variant is chosen.
    ApplyFramebuffer();
    ApplyRasterState();
    ApplyVertexInput();
    ApplyTextures();
    // A program whose GL name is 0 falls back to the built-in shader.
    if (program != nullptr && program->getGLName() != 0) {
        BindProgram(program->getGLName());
    } else {
        ApplyBuiltinShader();
    }
    // The index offset is in bytes, 2 per index; baseVertex is added to every index fetched.
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(startIndex) * 2),
                             baseVertex);
    // Marks the target for FinishTargetLevels.
    state->targetWritten = true;
    return true;
}

// --- Reading back -------------------------------------------------------------

bool Device::ReadSurface(Surface* surface, std::vector<std::uint8_t>* pixels,
                         std::uint32_t* pitch) {
    if (surface == nullptr || pixels == nullptr) {
        return false;
    }
    const SurfaceDesc desc = surface->getDesc();
    GLFormat glFormat;
    // Compressed surfaces and unknown formats cannot be read back.
    if (!gl::LookupGLFormat(desc.format, &glFormat) || glFormat.compressed) {
        return false;
    }
    const std::uint32_t rowBytes =
        glFormat.depth ? desc.width * 4 : gl::RowBytes(desc.format, desc.width);
    pixels->assign(std::size_t(rowBytes) * desc.height, 0);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, state->readFramebuffer);
    // Both attachments are cleared first, so nothing attached by an earlier read stays alongside
    // this one.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (glFormat.depth) {
        const GLenum attachment =
            desc.format == Format::D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                  surface->renderbuffer);
    } else {
        AttachSurface(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    // When the framebuffer is incomplete the read fails, leaving pixels zero-filled.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        return false;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows come back in memory order, the first row being the top.
    glReadPixels(0, 0, static_cast<GLsizei>(desc.width), static_cast<GLsizei>(desc.height),
                 glFormat.format, glFormat.type, pixels->data());
    if (glFormat.opaque) {
        // Formats without alpha have every fourth byte, the alpha of a 4-byte texel, set to 255 in
        // place of what GL returned.
        for (std::size_t i = 3; i < pixels->size(); i += 4) {
            (*pixels)[i] = 255;
        }
    }
    if (pitch != nullptr) {
        *pitch = rowBytes;
    }
    return true;
}

bool Device::SaveSurfaceToPng(Surface* surface, const std::string& path, std::string* error) {
    std::vector<std::uint8_t> pixels;
    std::uint32_t pitch = 0;
    // Depth surfaces are refused, so only colour reaches the PNG.
    if (surface == nullptr || IsDepthFormat(surface->getDesc().format) ||
        !ReadSurface(surface, &pixels, &pitch)) {
        if (error != nullptr) {
            *error = "The surface cannot be read back as colour";
        }
        return false;
    }
    const SurfaceDesc desc = surface->getDesc();
    // Output rows are width * 4 bytes whatever the input pitch, which is wider for the float
    // formats.
    std::vector<std::uint8_t> bgra(std::size_t(desc.width) * desc.height * 4);
    for (std::uint32_t y = 0; y < desc.height; ++y) {
        RowToBgra(desc.format, pixels.data() + std::size_t(y) * pitch, desc.width,
                  bgra.data() + std::size_t(y) * desc.width * 4);
    }
    return WritePng(path, desc.width, desc.height, bgra.data(), std::size_t(desc.width) * 4, error);
}

}  // namespace quor::render
