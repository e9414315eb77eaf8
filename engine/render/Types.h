// Plain records and enumerations of the render device. Where the engine's
// data or callers pass a number (clear flags 3, fill mode 3, usage 1), the
// enumerators carry that number.
#pragma once

#include <cstdint>

namespace quor::render {

enum class TransformType : std::uint32_t { View = 2, Projection = 3, World = 256 };

enum class RenderState : std::uint32_t {
    DepthEnable = 7,        // DepthMode
    FillMode = 8,           // FillMode
    DepthWriteEnable = 14,  // 0 or 1
    SourceBlend = 19,       // Blend
    DestinationBlend = 20,  // Blend
    CullMode = 22,          // CullMode
    DepthFunction = 23,     // CompareFunction
    AlphaBlendEnable = 27,  // 0 or 1
    Lighting = 137,         // 0 or 1; kept, the built-in shader draws unlit
};

enum class DepthMode : std::uint32_t { Off = 0, On = 1 };
enum class FillMode : std::uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
// Front faces are clockwise on screen; Counterclockwise culls the back faces.
enum class CullMode : std::uint32_t { None = 1, Clockwise = 2, Counterclockwise = 3 };
enum class CompareFunction : std::uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};
enum class Blend : std::uint32_t {
    Zero = 1,
    One = 2,
    SourceColor = 3,
    InverseSourceColor = 4,
    SourceAlpha = 5,
    InverseSourceAlpha = 6,
    DestinationAlpha = 7,
    InverseDestinationAlpha = 8,
    DestinationColor = 9,
    InverseDestinationColor = 10,
};

enum class SamplerState : std::uint32_t {
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
};
enum class TextureAddress : std::uint32_t { Wrap = 1, Mirror = 2, Clamp = 3 };
enum class TextureFilter : std::uint32_t { None = 0, Point = 1, Linear = 2 };

// Clear flags; combine with |.
enum ClearFlags : std::uint32_t { CLEAR_TARGET = 1, CLEAR_DEPTH = 2, CLEAR_STENCIL = 4 };

// Creation usage; combine with |.
enum Usage : std::uint32_t {
    USAGE_RENDER_TARGET = 0x1,
    USAGE_DEPTH_STENCIL = 0x2,
    USAGE_WRITE_ONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
    USAGE_AUTO_GEN_MIPMAP = 0x400,
};

// Where an object's data lives. Every object here keeps its data on the GPU;
// the value is recorded for callers that ask.
enum class Pool : std::uint32_t { Default = 0, Managed = 1, SystemMemory = 2 };

// Lock flags; combine with |.
enum LockFlags : std::uint32_t {
    LOCK_READ_ONLY = 0x10,
    // The old contents need not be kept: the lock starts from undefined data.
    LOCK_DISCARD = 0x2000,
};

enum class PrimitiveType : std::uint32_t { TriangleList = 4 };

enum class CubeFace : std::uint32_t {
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};

// Pixels of the target the draws land in; (x, y) is the top-left corner.
struct Viewport {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// A locked range of texels: `bits` points at the first texel of the range
// and rows are `pitch` bytes apart, top row first.
struct LockedRect {
    std::int32_t pitch = 0;
    void* bits = nullptr;
};

// 0xAARRGGBB.
using Color = std::uint32_t;

constexpr Color MakeColor(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a & 0xFF) << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

}  // namespace quor::render
