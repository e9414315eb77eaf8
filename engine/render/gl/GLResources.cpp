// Reference counting, buffers, vertex declarations, textures, surfaces and
// shader programs on OpenGL.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "render/Buffer.h"
#include "render/Device.h"
#include "render/ShaderProgram.h"
#include "render/Texture.h"
#include "render/VertexDeclaration.h"
#include "render/gl/GLFormat.h"

namespace quor::render {

using gl::GLFormat;

using gl::kScratchTextureUnit;

// --- Resource -------------------------------------------------------------

Resource::Resource(Device* device, Resource* counted) : device(device), counted(counted) {
    // A resource made with no device is never tracked, which is how a surface owned by a texture
    // stays off the device's list: the surface constructor passes a null device whenever an owner
    // is given.
    if (device != nullptr) {
        device->Track(this);
    }
}

Resource::~Resource() {
    if (device != nullptr) {
        device->Untrack(this);
    }
}

// When `counted` is set, the count lives in that resource, so every reference to a texture's
// surface is a reference to the texture and keeps it alive.
std::uint32_t Resource::AddRef() {
    if (counted != nullptr) {
        return counted->AddRef();
    }
    return ++references;
}

// A forwarding resource never deletes itself. For example, a texture at 1 reference gets 2 through
// SurfaceOf, and releasing that surface takes it back to 1. The final texture Release deletes the
// texture, and its destructor deletes the surfaces.
std::uint32_t Resource::Release() {
    if (counted != nullptr) {
        return counted->Release();
    }
    // The count is copied into `left` before any delete, because the object's fields are gone
    // after `delete this`, which also requires the object to be heap-allocated.
    const std::uint32_t left = --references;
    if (left == 0) {
        delete this;
    }
    return left;
}

// --- Vertex declarations --------------------------------------------------

int AttributeLocation(DeclUsage usage, unsigned usageIndex) {
    // The locations are fixed, so each declaration agrees with shaders that use the same layout,
    // such as the sprite shader (position 0, colour 2, texcoord 3). TexCoord 0 to 3 take locations
    // 3 to 6, so TexCoord 2 is 5. Any usage index without a slot gives -1.
    switch (usage) {
        case DeclUsage::Position:
            return usageIndex == 0 ? 0 : -1;
        case DeclUsage::Normal:
            return usageIndex == 0 ? 1 : -1;
        case DeclUsage::Color:
            return usageIndex == 0 ? 2 : -1;
        case DeclUsage::TexCoord:
            return usageIndex < 4 ? 3 + static_cast<int>(usageIndex) : -1;
        case DeclUsage::BlendWeight:
            return usageIndex == 0 ? 7 : -1;
        case DeclUsage::BlendIndices:
            return usageIndex == 0 ? 8 : -1;
    }
    // Reached only for a usage value outside the listed enumerators.
    return -1;
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements)
    : Resource(device), elements(std::move(elements)) {}

// --- Buffers ----------------------------------------------------------------

Buffer::Buffer(Device* device, unsigned int target, std::uint32_t length, std::uint32_t usage)
    : Resource(device), target(target), usage(usage), shadow(length, 0) {
    // `shadow` starts as `length` zero bytes, and uploading it makes the GL store begin with the
    // same contents as the CPU copy.
    glGenBuffers(1, &glName);
    // Uploads go through the copy target: binding the index target would
    // change the device's vertex array.
    glBindBuffer(GL_COPY_WRITE_BUFFER, glName);
    glBufferData(GL_COPY_WRITE_BUFFER, length, shadow.data(),
                 (usage & USAGE_DYNAMIC) != 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

Buffer::~Buffer() {
    // A name cleared by OnDeviceLost is 0 here, so a name from a lost context is never deleted.
    if (getDevice() != nullptr && glName != 0) {
        glDeleteBuffers(1, &glName);
    }
}

// Only the GL name is dropped. The shadow copy keeps the data, and Unlock skips the upload while
// the name is 0.
void Buffer::OnDeviceLost() {
    glName = 0;
}

// The pointer handed out points into the shadow copy, not GL memory, and only one lock per buffer
// may be open at a time.
bool Buffer::Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) {
    const std::uint32_t length = getLength();
    if (locked || data == nullptr || offset > length) {
        return false;
    }
    // A size of 0 means the rest of the buffer: length 100 at offset 40 locks 60 bytes. An offset
    // equal to the length gives an empty lock, and Unlock then uploads nothing.
    if (size == 0) {
        size = length - offset;
    }
    // Comparing against `length - offset` cannot overflow, unlike `offset + size`; the earlier
    // check guarantees offset <= length.
    if (size > length - offset) {
        return false;
    }
    locked = true;
    readOnlyLock = (flags & LOCK_READ_ONLY) != 0;
    lockOffset = offset;
    lockSize = size;
    *data = shadow.data() + offset;
    return true;
}

bool Buffer::Unlock() {
    if (!locked) {
        return false;
    }
    locked = false;
    // Read-only and empty locks leave the GPU copy alone and skip OnUnlock, so an index buffer's
    // max-index cache survives them.
    if (readOnlyLock || lockSize == 0) {
        return true;
    }
    // With no device or GL name, the write stays in the shadow copy, and OnUnlock still runs so
    // caches built from that copy are cleared.
    if (getDevice() != nullptr && glName != 0) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, glName);
        glBufferSubData(GL_COPY_WRITE_BUFFER, lockOffset, lockSize, shadow.data() + lockOffset);
    }
    OnUnlock(lockOffset, lockSize);
    return true;
}

VertexBuffer::VertexBuffer(Device* device, std::uint32_t length, std::uint32_t usage)
    : Buffer(device, GL_ARRAY_BUFFER, length, usage) {}

IndexBuffer::IndexBuffer(Device* device, std::uint32_t length, std::uint32_t usage)
    : Buffer(device, GL_ELEMENT_ARRAY_BUFFER, length, usage) {}

// Any written range may change the largest index, so the whole cache is dropped.
void IndexBuffer::OnUnlock(std::uint32_t, std::uint32_t) {
    cacheValid = false;
}

// Indices are read as 16-bit values. `start` and `count` are in indices, so start 10 begins at
// byte 20. memcpy avoids unaligned reads. Only the last range queried is cached, and a count of 0
// gives 0.
std::uint16_t IndexBuffer::MaxIndex(std::uint32_t start, std::uint32_t count) {
    if (cacheValid && cachedStart == start && cachedCount == count) {
        return cachedMax;
    }
    std::uint16_t highest = 0;
    const std::uint8_t* bytes = getData().data() + std::size_t(start) * 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint16_t index;
        std::memcpy(&index, bytes + std::size_t(i) * 2, 2);
        highest = std::max(highest, index);
    }
    cachedStart = start;
    cachedCount = count;
    cachedMax = highest;
    cacheValid = true;
    return highest;
}

// --- Surfaces ---------------------------------------------------------------

Surface::Surface(Device* device, Resource* owner, const SurfaceDesc& desc)
    : Resource(owner != nullptr ? nullptr : device, owner), desc(desc) {}

Surface::~Surface() {
    if (renderbuffer != 0 && getDevice() != nullptr) {
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}

void Surface::OnDeviceLost() {
    renderbuffer = 0;
}

// --- Textures ---------------------------------------------------------------

BaseTexture::BaseTexture(Device* device, TextureType type, Format format, std::uint32_t usage,
                         std::uint32_t levels)
    : Resource(device), type(type), format(format), usage(usage), levels(levels) {}

// Surfaces are deleted directly rather than released, since their counts forward to this texture.
// The device hears of the GL name before the name is deleted.
BaseTexture::~BaseTexture() {
    for (Surface* surface : surfaces) {
        delete surface;
    }
    if (getDevice() != nullptr && glName != 0) {
        getDevice()->OnTextureDeleted(glName);
        glDeleteTextures(1, &glName);
    }
}

void BaseTexture::OnDeviceLost() {
    glName = 0;
}

// Each level halves the size, with a minimum of 1: width 100 at level 3 gives 12, and at level 7
// the shift gives 0, which is clamped to 1.
std::uint32_t BaseTexture::LevelWidth(std::uint32_t level) const {
    return std::max(1u, width >> level);
}

std::uint32_t BaseTexture::LevelHeight(std::uint32_t level) const {
    return std::max(1u, height >> level);
}

// Cube faces map to consecutive GL targets starting at POSITIVE_X, so face values 0 to 5 must
// follow GL's face order.
static GLenum FaceTarget(TextureType type, unsigned face) {
    return type == TextureType::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

static GLenum BindTarget(TextureType type) {
    return type == TextureType::Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
}

// Surfaces are created on first request and stored at face * levels + level; for a cube with 4
// levels, face 2 level 1 sits at index 9. Each call adds a reference that the caller must release.
Surface* BaseTexture::SurfaceOf(unsigned face, std::uint32_t level) {
    if (face >= FaceCount() || level >= levels) {
        return nullptr;
    }
    if (surfaces.empty()) {
        surfaces.assign(std::size_t(FaceCount()) * levels, nullptr);
    }
    Surface*& surface = surfaces[std::size_t(face) * levels + level];
    if (surface == nullptr) {
        const SurfaceDesc desc{format, usage, LevelWidth(level), LevelHeight(level)};
        // Because an owner is passed, the surface is untracked and counts through this texture.
        surface = new Surface(getDevice(), this, desc);
        surface->level = level;
        surface->face = static_cast<CubeFace>(face);
        if (type == TextureType::Cube) {
            surface->cube = static_cast<CubeTexture*>(this);
        } else {
            surface->texture = static_cast<Texture*>(this);
        }
    }
    surface->AddRef();
    return surface;
}

// glGenerateMipmap is not run for compressed formats. The bind goes to the scratch unit so the
// draw units' bindings are left as recorded.
void BaseTexture::GenerateMipSubLevels() {
    if (getDevice() == nullptr || levels <= 1 || IsCompressedFormat(format)) {
        return;
    }
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(BindTarget(type), glName);
    glGenerateMipmap(BindTarget(type));
}

// Locking copies the level, or a rectangle of it, into a packed staging buffer. Each face/level
// may hold one lock, stored in the same face-major order as the surfaces.
bool BaseTexture::LockLevel(unsigned face, std::uint32_t level, LockedRect* locked,
                            const Rect* rect, std::uint32_t flags) {
    if (locked == nullptr || face >= FaceCount() || level >= levels || getDevice() == nullptr) {
        return false;
    }
    if (locks.empty()) {
        locks.resize(std::size_t(FaceCount()) * levels);
    }
    std::unique_ptr<Lock>& lock = locks[std::size_t(face) * levels + level];
    if (lock != nullptr) {
        return false;
    }
    const std::int32_t levelWidth = static_cast<std::int32_t>(LevelWidth(level));
    const std::int32_t levelHeight = static_cast<std::int32_t>(LevelHeight(level));
    // The default area is the whole level, with right and bottom exclusive. A compressed format
    // accepts only this default, so a null rect is required for it.
    Rect area{0, 0, levelWidth, levelHeight};
    if (rect != nullptr) {
        area = *rect;
        const bool inside = area.left >= 0 && area.top >= 0 && area.left < area.right &&
                            area.top < area.bottom && area.right <= levelWidth &&
                            area.bottom <= levelHeight;
        // Compressed levels are locked whole: blocks do not split.
        if (!inside || IsCompressedFormat(format)) {
            return false;
        }
    }
    GLFormat glFormat;
    gl::LookupGLFormat(format, &glFormat);

    auto next = std::make_unique<Lock>();
    next->rect = area;
    next->flags = flags;
    // Staging rows are packed to the locked width. A compressed area 10 pixels wide and 10 tall
    // takes 3 block columns by 3 block rows.
    const std::uint32_t rowBytes = gl::RowBytes(format, area.right - area.left);
    const std::uint32_t rows = gl::RowCount(format, area.bottom - area.top);
    next->staging.resize(std::size_t(rowBytes) * rows);

    // With LOCK_DISCARD, no read-back is done and the staging buffer holds the zeros that resize
    // fills it with.
    if ((flags & LOCK_DISCARD) == 0) {
        // Start from what the GPU holds, as a lock that keeps old contents must.
        const std::uint32_t fullRowBytes = gl::RowBytes(format, levelWidth);
        // GL reads back only whole levels, so the full level is fetched and the locked rows are
        // copied out of it.
        std::vector<std::uint8_t> whole(std::size_t(fullRowBytes) *
                                        gl::RowCount(format, levelHeight));
        glActiveTexture(kScratchTextureUnit);
        glBindTexture(BindTarget(type), glName);
        // Pack alignment 1 makes the returned rows exactly fullRowBytes apart, which the row
        // copies below rely on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (glFormat.compressed) {
            glGetCompressedTexImage(FaceTarget(type, face), level, whole.data());
        } else {
            glGetTexImage(FaceTarget(type, face), level, glFormat.format, glFormat.type,
                          whole.data());
        }
        // This is the byte offset of the area's left column; for compressed locks the area starts
        // at 0, so it is 0.
        const std::uint32_t offset = gl::RowBytes(format, area.left);
        for (std::uint32_t row = 0; row < rows; ++row) {
            std::memcpy(next->staging.data() + std::size_t(row) * rowBytes,
                        whole.data() + std::size_t(area.top + row) * fullRowBytes + offset,
                        rowBytes);
        }
    }
    // The pitch equals rowBytes because staging rows are packed with no padding.
    locked->pitch = static_cast<std::int32_t>(rowBytes);
    locked->bits = next->staging.data();
    lock = std::move(next);
    return true;
}

bool BaseTexture::UnlockLevel(unsigned face, std::uint32_t level) {
    if (face >= FaceCount() || level >= levels || locks.empty()) {
        return false;
    }
    // Moving the lock out of its slot ends the lock whatever follows, and the staging memory is
    // freed on return.
    std::unique_ptr<Lock> lock = std::move(locks[std::size_t(face) * levels + level]);
    if (lock == nullptr) {
        return false;
    }
    if ((lock->flags & LOCK_READ_ONLY) != 0 || getDevice() == nullptr) {
        return true;
    }
    GLFormat glFormat;
    gl::LookupGLFormat(format, &glFormat);
    const Rect& area = lock->rect;
    glActiveTexture(kScratchTextureUnit);
    glBindTexture(BindTarget(type), glName);
    // Alignment 1 with row length 0 makes GL read rows packed at the upload width, matching the
    // staging layout.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (glFormat.compressed) {
        // A compressed lock always covers the whole level, so right and bottom are the level's
        // width and height.
        glCompressedTexSubImage2D(FaceTarget(type, face), level, 0, 0, area.right, area.bottom,
                                  glFormat.internalFormat,
                                  static_cast<GLsizei>(lock->staging.size()), lock->staging.data());
    } else {
        glTexSubImage2D(FaceTarget(type, face), level, area.left, area.top, area.right - area.left,
                        area.bottom - area.top, glFormat.format, glFormat.type,
                        lock->staging.data());
    }
    // Only a write to level 0 regenerates the chain; writes to lower levels are kept as written.
    if (level == 0 && (usage & USAGE_AUTO_GEN_MIPMAP) != 0) {
        GenerateMipSubLevels();
    }
    return true;
}

Texture::Texture(Device* device, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                 std::uint32_t usage, Format format)
    : BaseTexture(device, TextureType::Texture2D, format, usage, levels) {
    // BaseTexture takes no size, so width and height are set after it is built; LevelWidth and
    // LevelHeight read them.
    this->width = width;
    this->height = height;
}

bool Texture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const {
    if (desc == nullptr || level >= levels) {
        return false;
    }
    *desc = {format, usage, LevelWidth(level), LevelHeight(level)};
    return true;
}

Surface* Texture::GetSurfaceLevel(std::uint32_t level) {
    return SurfaceOf(0, level);
}

bool Texture::LockRect(std::uint32_t level, LockedRect* locked, const Rect* rect,
                       std::uint32_t flags) {
    return LockLevel(0, level, locked, rect, flags);
}

bool Texture::UnlockRect(std::uint32_t level) {
    return UnlockLevel(0, level);
}

CubeTexture::CubeTexture(Device* device, std::uint32_t edge, std::uint32_t levels,
                         std::uint32_t usage, Format format)
    : BaseTexture(device, TextureType::Cube, format, usage, levels) {
    // A cube's faces are square, so both sizes come from the single edge length.
    width = height = edge;
}

bool CubeTexture::GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) const {
    if (desc == nullptr || level >= levels) {
        return false;
    }
    *desc = {format, usage, LevelWidth(level), LevelHeight(level)};
    return true;
}

Surface* CubeTexture::GetCubeMapSurface(CubeFace face, std::uint32_t level) {
    return SurfaceOf(static_cast<unsigned>(face), level);
}

bool CubeTexture::LockRect(CubeFace face, std::uint32_t level, LockedRect* locked, const Rect* rect,
                           std::uint32_t flags) {
    return LockLevel(static_cast<unsigned>(face), level, locked, rect, flags);
}

bool CubeTexture::UnlockRect(CubeFace face, std::uint32_t level) {
    return UnlockLevel(static_cast<unsigned>(face), level);
}

// --- Shader programs --------------------------------------------------------

ShaderProgram::ShaderProgram(Device* device, unsigned int glName)
    : Resource(device), glName(glName) {}

ShaderProgram::~ShaderProgram() {
    if (getDevice() != nullptr && glName != 0) {
        glDeleteProgram(glName);
    }
}

void ShaderProgram::OnDeviceLost() {
    glName = 0;
}

// Returns -1 once the program is lost, and each setter below skips negative locations.
int ShaderProgram::getUniformLocation(const std::string& name) const {
    return glName != 0 ? glGetUniformLocation(glName, name.c_str()) : -1;
}

void ShaderProgram::SetInt(int location, int value) {
    if (location >= 0 && getDevice() != nullptr) {
        // glUniform writes to the program in use, so the program is made current through the
        // device before every set.
        getDevice()->BindProgram(glName);
        glUniform1i(location, value);
    }
}

void ShaderProgram::SetFloat(int location, float value) {
    if (location >= 0 && getDevice() != nullptr) {
        getDevice()->BindProgram(glName);
        glUniform1f(location, value);
    }
}

void ShaderProgram::SetVector(int location, const math::Vector4& value, int components) {
    if (location >= 0 && getDevice() != nullptr) {
        getDevice()->BindProgram(glName);
        const float values[4] = {value.x, value.y, value.z, value.w};
        // Only 2 and 3 choose smaller vectors; any other count, 1 included, sends all four
        // components.
        switch (components) {
            case 2:
                glUniform2fv(location, 1, values);
                break;
            case 3:
                glUniform3fv(location, 1, values);
                break;
            default:
                glUniform4fv(location, 1, values);
                break;
        }
    }
}

void ShaderProgram::SetMatrix(int location, const math::Matrix& value) {
    if (location >= 0 && getDevice() != nullptr) {
        getDevice()->BindProgram(glName);
        // The 16 floats of `m` are passed in memory order with no transpose.
        glUniformMatrix4fv(location, 1, GL_FALSE, &value.m[0][0]);
    }
}

}  // namespace quor::render
