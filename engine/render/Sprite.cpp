// The sprite batch: quads gathered on the CPU, transformed there, and drawn
// in runs of one texture through the render device, which keeps the
// device's record of its states true. The device states a flush needs are
// set for the flush alone and put back before it returns, so a batch left
// open never leaks its states into the passes that follow.
#include "render/Sprite.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "render/Buffer.h"
#include "render/Device.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "render/VertexDeclaration.h"
#include "render/gl/GLSprite.h"

namespace quor::render {

namespace {

// Sprites a flush draws at most; more in one batch flush on their own.
constexpr std::uint32_t kMaxSprites = 4096;
// 16384 vertices, four per sprite; the largest index written into the index buffer, 4095 * 4 + 3 =
// 16383, fits in 16 bits.
constexpr std::uint32_t kMaxVertices = kMaxSprites * 4;

struct SpriteVertex {
    float x, y, z;
    Color color;  // bytes B, G, R, A
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 24, "the declaration below describes 24 bytes");

// Consecutive sprites of one texture; the run holds a reference on it until
// it is drawn, so a texture released right after Draw is still there.
struct Run {
    Texture* texture;  // null: the batch's white texel
    std::uint32_t first;
    std::uint32_t count;
};

// The device states a flush changes, held from before the flush and put
// back after it.
class SavedDeviceState {
public:
    // Only sampler stage 0, texture stage 0 and stream 0 are saved, the only ones DrawQueue binds.
    explicit SavedDeviceState(Device* device) : device(device) {
        for (std::size_t i = 0; i < kRenderStates.size(); ++i) {
            renderStates[i] = device->GetRenderState(kRenderStates[i]);
        }
        for (std::size_t i = 0; i < kSamplerStates.size(); ++i) {
            samplerStates[i] = device->GetSamplerState(0, kSamplerStates[i]);
        }
        Hold(texture = device->GetTexture(0));
        Hold(program = device->GetShaderProgram());
        Hold(declaration = device->GetVertexDeclaration());
        // Offset and stride are kept with the buffer so that the restore rebinds exactly what was
        // there.
        device->GetStreamSource(0, &stream, &streamOffset, &streamStride);
        Hold(stream);
        Hold(indices = device->GetIndices());
    }
    ~SavedDeviceState() {
        for (std::size_t i = 0; i < kRenderStates.size(); ++i) {
            device->SetRenderState(kRenderStates[i], renderStates[i]);
        }
        for (std::size_t i = 0; i < kSamplerStates.size(); ++i) {
            device->SetSamplerState(0, kSamplerStates[i], samplerStates[i]);
        }
        // Everything is bound back before the held references are dropped, so no saved object is
        // released while unbound.
        device->SetTexture(0, texture);
        device->SetShaderProgram(program);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, stream, streamOffset, streamStride);
        device->SetIndices(indices);
        Drop(texture);
        Drop(program);
        Drop(declaration);
        Drop(stream);
        Drop(indices);
    }
    SavedDeviceState(const SavedDeviceState&) = delete;
    SavedDeviceState& operator=(const SavedDeviceState&) = delete;

private:
    // Every state DrawQueue sets must be listed here, or it would stay changed after the flush;
    // the sampler list below keeps the same rule.
    static constexpr std::array<RenderState, 7> kRenderStates = {
        RenderState::DepthEnable,      RenderState::DepthWriteEnable, RenderState::CullMode,
        RenderState::FillMode,         RenderState::AlphaBlendEnable, RenderState::SourceBlend,
        RenderState::DestinationBlend,
    };
    static constexpr std::array<SamplerState, 5> kSamplerStates = {
        SamplerState::AddressU,  SamplerState::AddressV,  SamplerState::MagFilter,
        SamplerState::MinFilter, SamplerState::MipFilter,
    };

    // The device lets go of what it had bound when the flush binds its own;
    // the saved objects must live until they are bound again.
    static void Hold(Resource* resource) {
        if (resource != nullptr) {
            resource->AddRef();
        }
    }
    static void Drop(Resource* resource) {
        if (resource != nullptr) {
            resource->Release();
        }
    }

    Device* device;
    std::array<std::uint32_t, kRenderStates.size()> renderStates{};
    std::array<std::uint32_t, kSamplerStates.size()> samplerStates{};
    BaseTexture* texture = nullptr;
    ShaderProgram* program = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexBuffer* stream = nullptr;
    std::uint32_t streamOffset = 0;
    std::uint32_t streamStride = 0;
    IndexBuffer* indices = nullptr;
};

}  // namespace

struct Sprite::State {
    Device* device = nullptr;
    ShaderProgram* program = nullptr;
    int pixelToClip = -1;
    VertexDeclaration* declaration = nullptr;
    VertexBuffer* vertices = nullptr;
    IndexBuffer* indices = nullptr;
    // One white texel: a null texture draws a solid rectangle in the colour.
    Texture* white = nullptr;

    // Transformed vertices, four per sprite in corner order; runs refer to sprites by their
    // position here, so the two are always cleared together.
    std::vector<SpriteVertex> queue;
    std::vector<Run> runs;
    // Where in the vertex buffer the next flush writes: flushes follow each
    // other through the buffer rather than overwriting what the last one
    // drew from.
    std::uint32_t nextVertex = 0;

    // Set by Begin and cleared by End; Draw and Flush refuse to work while it is false.
    bool open = false;
    // Only the SPRITE_ALPHABLEND bit is read, at each flush.
    std::uint32_t flags = 0;
    // Applied to the corners when they are queued, so a change affects only later Draw calls.
    math::Matrix transform;
    // Counts successful indexed draws over the batch's whole life; nothing resets it.
    std::uint32_t drawCalls = 0;

    // Run references go first; null members are skipped, so a State left behind by a failed Create
    // releases only what was made.
    ~State() {
        DropQueue();
        for (Resource* resource :
             std::initializer_list<Resource*>{program, declaration, vertices, indices, white}) {
            if (resource != nullptr) {
                resource->Release();
            }
        }
    }

    // Releases each run's texture reference and empties both lists, keeping their capacity.
    void DropQueue() {
        for (const Run& run : runs) {
            if (run.texture != nullptr) {
                run.texture->Release();
            }
        }
        runs.clear();
        queue.clear();
    }

    bool DrawQueue();
};

std::unique_ptr<Sprite> Sprite::Create(Device* device, std::string* error) {
    // Returns nullptr so that each failure ends Create; state then goes out of scope and releases
    // what was made so far.
    auto fail = [error](const std::string& message) {
        if (error != nullptr) {
            *error = message;
        }
        return nullptr;
    };
    if (device == nullptr) {
        return fail("A sprite batch needs a device");
    }
    auto state = std::make_unique<State>();
    state->device = device;
    std::string log;
    state->program = gl::CreateSpriteProgram(device, &log);
    if (state->program == nullptr) {
        return fail("The sprite shader does not build: " + log);
    }
    // May be -1 when the shader lacks the uniform; SetVector then ignores it at each flush.
    state->pixelToClip = state->program->getUniformLocation(gl::kSpritePixelToClip);

    // Offsets 0, 12 and 16 follow SpriteVertex: three floats, then the 4-byte colour, then two
    // floats; the fourth element ends the list and is counted in the 4 passed below.
    const VertexElement elements[] = {
        {0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
        {0, 12, DeclType::Color, 0, DeclUsage::Color, 0},
        {0, 16, DeclType::Float2, 0, DeclUsage::TexCoord, 0},
        kDeclarationEnd,
    };
    state->declaration = device->CreateVertexDeclaration(elements, 4);
    state->vertices =
        device->CreateVertexBuffer(kMaxVertices * sizeof(SpriteVertex), USAGE_DYNAMIC);
    // Six 16-bit indices a sprite: 4096 * 6 * 2 = 49152 bytes.
    state->indices = device->CreateIndexBuffer(kMaxSprites * 6 * 2);
    state->white = device->CreateTexture(1, 1, 1, 0, Format::A8R8G8B8);
    if (state->declaration == nullptr || state->vertices == nullptr || state->indices == nullptr ||
        state->white == nullptr) {
        return fail("The sprite batch's buffers cannot be made: " + device->getLastError());
    }

    // Every sprite is two triangles over its four corners.
    void* data = nullptr;
    // The whole buffer is filled once here and not locked again, so its contents serve every
    // flush.
    if (!state->indices->Lock(0, 0, &data)) {
        return fail("The sprite batch's index buffer cannot be filled");
    }
    auto* index = static_cast<std::uint16_t*>(data);
    for (std::uint32_t sprite = 0; sprite < kMaxSprites; ++sprite) {
        // Sprite 2 gives corner 8 and indices 8, 9, 10 and 8, 10, 11: two triangles sharing the
        // diagonal from the first corner to the third.
        const auto corner = static_cast<std::uint16_t>(sprite * 4);
        const std::uint16_t quad[6] = {
            corner, static_cast<std::uint16_t>(corner + 1), static_cast<std::uint16_t>(corner + 2),
            corner, static_cast<std::uint16_t>(corner + 2), static_cast<std::uint16_t>(corner + 3)};
        std::memcpy(index + std::size_t(sprite) * 6, quad, sizeof(quad));
    }
    state->indices->Unlock();

    LockedRect texel;
    if (!state->white->LockRect(0, &texel, nullptr, LOCK_DISCARD)) {
        return fail("The sprite batch's white texture cannot be filled");
    }
    // All four bytes 0xFF: white at full alpha.
    std::memset(texel.bits, 0xFF, 4);
    state->white->UnlockRect(0);

    // Room for 64 sprites before the queue first grows.
    state->queue.reserve(256);
    return std::unique_ptr<Sprite>(new Sprite(std::move(state)));
}

Sprite::Sprite(std::unique_ptr<State> state) : state(std::move(state)) {}

Sprite::~Sprite() = default;

// Nesting is refused; Begin does not reset the transform, which carries over from earlier batches.
bool Sprite::Begin(std::uint32_t flags) {
    if (state->open) {
        return false;
    }
    state->open = true;
    state->flags = flags;
    return true;
}

bool Sprite::SetTransform(const math::Matrix& transform) {
    state->transform = transform;
    return true;
}

math::Matrix Sprite::GetTransform() const {
    return state->transform;
}

// Queues one sprite; nothing reaches the device until Flush, End or a full queue.
bool Sprite::Draw(Texture* texture, const Rect* source, const math::Vector3* centre,
                  const math::Vector3* position, Color color) {
    if (!state->open) {
        return false;
    }
    // A texture of another device (or of one that is gone) has no GL object
    // in this context.
    if (texture != nullptr && texture->getDevice() != state->device) {
        return false;
    }
    Rect area;
    if (source != nullptr) {
        area = *source;
    } else if (texture != nullptr) {
        area = {0, 0, static_cast<std::int32_t>(texture->getWidth()),
                static_cast<std::int32_t>(texture->getHeight())};
    } else {
        // A solid rectangle needs a size.
        return false;
    }
    // A reversed rectangle is an error, while an empty one succeeds with nothing queued.
    if (area.right < area.left || area.bottom < area.top) {
        return false;
    }
    if (area.right == area.left || area.bottom == area.top) {
        return true;
    }

    bool flushed = true;
    // A full queue of 4096 sprites is drawn before this sprite is added; the sprite is queued even
    // when that flush fails, and the failure is what Draw returns.
    if (state->queue.size() >= kMaxVertices) {
        flushed = Flush();
    }

    const float width = static_cast<float>(area.right - area.left);
    const float height = static_cast<float>(area.bottom - area.top);
    // Top-left corner before the transform: position (100, 50) with centre (16, 16) puts it at
    // (84, 34); a missing vector counts as zero.
    const float x =
        (position != nullptr ? position->x : 0.0f) - (centre != nullptr ? centre->x : 0.0f);
    const float y =
        (position != nullptr ? position->y : 0.0f) - (centre != nullptr ? centre->y : 0.0f);
    // Without a texture every corner samples the middle of the white texel.
    float u0 = 0.5f, v0 = 0.5f, u1 = 0.5f, v1 = 0.5f;
    if (texture != nullptr) {
        const float textureWidth = static_cast<float>(texture->getWidth());
        const float textureHeight = static_cast<float>(texture->getHeight());
        // Texel edges map to coordinates by plain division: left 64 and right 128 on a 256-wide
        // texture give u from 0.25 to 0.5.
        u0 = static_cast<float>(area.left) / textureWidth;
        u1 = static_cast<float>(area.right) / textureWidth;
        v0 = static_cast<float>(area.top) / textureHeight;
        v1 = static_cast<float>(area.bottom) / textureHeight;
    }
    const struct {
        float x, y, u, v;
    } corners[4] = {
        {x, y, u0, v0},
        {x + width, y, u1, v0},
        {x + width, y + height, u1, v1},
        {x, y + height, u0, v1},
    };
    // The transform runs on the CPU, and z is set to 0 whatever it produces.
    for (const auto& corner : corners) {
        const math::Vector3 placed =
            math::TransformCoord(math::Vector3(corner.x, corner.y, 0.0f), state->transform);
        state->queue.push_back({placed.x, placed.y, 0.0f, color, corner.u, corner.v});
    }

    // The new sprite's number: with its four vertices added, a 12-vertex queue gives sprite 2.
    const auto index = static_cast<std::uint32_t>(state->queue.size() / 4 - 1);
    // Consecutive sprites of one texture share a run, so each run holds exactly one reference,
    // taken here when the run is made and released by DropQueue.
    if (!state->runs.empty() && state->runs.back().texture == texture) {
        ++state->runs.back().count;
    } else {
        if (texture != nullptr) {
            texture->AddRef();
        }
        state->runs.push_back({texture, index, 1});
    }
    return flushed;
}

bool Sprite::State::DrawQueue() {
    const auto vertexCount = static_cast<std::uint32_t>(queue.size());
    // When the queue does not fit behind the last flush, writing starts again at the buffer's
    // start: at 16000 with 800 vertices queued, 16800 exceeds 16384, so it restarts at 0.
    if (nextVertex + vertexCount > kMaxVertices) {
        nextVertex = 0;
    }
    void* data = nullptr;
    // A failed lock returns before any device state is touched.
    if (!vertices->Lock(nextVertex * sizeof(SpriteVertex), vertexCount * sizeof(SpriteVertex),
                        &data)) {
        return false;
    }
    std::memcpy(data, queue.data(), queue.size() * sizeof(SpriteVertex));
    vertices->Unlock();

    // Saved after the upload, and restored when DrawQueue returns on any path after this line.
    const SavedDeviceState saved(device);
    const bool blend = (flags & SPRITE_ALPHABLEND) != 0;
    device->SetRenderState(RenderState::DepthEnable, static_cast<std::uint32_t>(DepthMode::Off));
    device->SetRenderState(RenderState::DepthWriteEnable, 0);
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None));
    device->SetRenderState(RenderState::FillMode, static_cast<std::uint32_t>(FillMode::Solid));
    device->SetRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
    device->SetRenderState(RenderState::SourceBlend,
                           static_cast<std::uint32_t>(Blend::SourceAlpha));
    device->SetRenderState(RenderState::DestinationBlend,
                           static_cast<std::uint32_t>(Blend::InverseSourceAlpha));
    // Clamped, so a stretched image does not pick up its opposite edge.
    const auto clamp = static_cast<std::uint32_t>(TextureAddress::Clamp);
    const auto linear = static_cast<std::uint32_t>(TextureFilter::Linear);
    device->SetSamplerState(0, SamplerState::AddressU, clamp);
    device->SetSamplerState(0, SamplerState::AddressV, clamp);
    device->SetSamplerState(0, SamplerState::MagFilter, linear);
    device->SetSamplerState(0, SamplerState::MinFilter, linear);
    device->SetSamplerState(0, SamplerState::MipFilter, linear);
    device->SetShaderProgram(program);
    // Computed from the current viewport at each flush, so a viewport change between flushes is
    // followed.
    program->SetVector(pixelToClip, gl::SpritePixelToClip(device->GetViewport()));
    device->SetVertexDeclaration(declaration);
    // The stream starts at the buffer's start; each draw's base vertex below selects its vertices.
    device->SetStreamSource(0, vertices, 0, sizeof(SpriteVertex));
    device->SetIndices(indices);

    bool drawn = true;
    for (const Run& run : runs) {
        device->SetTexture(0, run.texture != nullptr ? run.texture : white);
        // The base vertex is nextVertex + run.first * 4, so the run's sprites use indices from 0:
        // nextVertex 100 and first 3 give base 112, with count * 4 vertices and count * 2
        // triangles.
        if (device->DrawIndexedPrimitive(PrimitiveType::TriangleList,
                                         static_cast<std::int32_t>(nextVertex + run.first * 4), 0,
                                         run.count * 4, 0, run.count * 2)) {
            ++drawCalls;
        } else {
            drawn = false;
        }
    }
    // Advanced even when a draw failed, so the next flush writes after this one's vertices unless
    // it wraps.
    nextVertex += vertexCount;
    return drawn;
}

// An empty queue succeeds with no device work, so no states are saved and restored for nothing.
bool Sprite::Flush() {
    if (!state->open) {
        return false;
    }
    if (state->queue.empty()) {
        return true;
    }
    const bool drawn = state->DrawQueue();
    // What could not be drawn is dropped: the batch stays usable.
    state->DropQueue();
    return drawn;
}

bool Sprite::End() {
    if (!state->open) {
        return false;
    }
    // The batch closes even when the final flush fails.
    const bool drawn = Flush();
    state->open = false;
    return drawn;
}

bool Sprite::isOpen() const {
    return state->open;
}

std::uint32_t Sprite::getDrawCallCount() const {
    return state->drawCalls;
}

}  // namespace quor::render
