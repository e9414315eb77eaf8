// The layout of a vertex: where each attribute sits in which vertex stream.
// Attributes reach the shaders at fixed locations by their usage, the same
// in every effect: 0 position, 1 normal, 2 colour, 3-6 texture coordinates
// 0-3, 7 blend weights, 8 blend indices.
#pragma once

#include <cstdint>
#include <vector>

#include "Api.h"
#include "render/Resource.h"

namespace quor::render {

enum class DeclType : std::uint8_t {
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    // Four bytes B, G, R, A (a 0xAARRGGBB colour), read as 0..1.
    Color = 4,
    UByte4 = 5,
    Short2 = 6,
    Short4 = 7,
    UByte4N = 8,
    Unused = 17,
};

enum class DeclUsage : std::uint8_t {
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    TexCoord = 5,
    Color = 10,
};

struct VertexElement {
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    DeclType type = DeclType::Float3;
    std::uint8_t method = 0;
    DeclUsage usage = DeclUsage::Position;
    std::uint8_t usageIndex = 0;
};

// Ends an element list.
constexpr VertexElement kDeclarationEnd = {0xFF, 0, DeclType::Unused, 0, DeclUsage::Position, 0};

constexpr int kMaxVertexStreams = 4;

// The shader location of a usage, or -1 for one the engine does not feed.
QUOR_API int AttributeLocation(DeclUsage usage, unsigned usageIndex);

class QUOR_API VertexDeclaration : public Resource {
public:
    const std::vector<VertexElement>& getElements() const { return elements; }

private:
    friend class Device;
    VertexDeclaration(Device* device, std::vector<VertexElement> elements);
    void OnDeviceLost() override {}

    std::vector<VertexElement> elements;  // without the end marker
};

}  // namespace quor::render
