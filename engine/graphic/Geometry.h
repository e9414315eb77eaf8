// One geometry block of a scene's world: a vertex buffer of engine vertices
// shared by one mesh per subset. Also home of the engine vertex declaration
// that world geometry and mesh-file models draw with.
#pragma once

#include <vector>

#include "Api.h"
#include "graphic/GeometryReader.h"

namespace quor {
class EngineDevice;
namespace render {
class Device;
class VertexBuffer;
class VertexDeclaration;
}  // namespace render
}  // namespace quor

namespace quor::graphic {

class Mesh;

class QUOR_API Geometry {
public:
    // Makes sure the engine vertex declaration exists.
    explicit Geometry(EngineDevice* device);
    // Releases what Release has not.
    ~Geometry();
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // Reads one geometry block. The meshes of subsets read before a failure
    // stay until Release.
    GeometryError Load(GeometryReader* reader, const MaterialTable& materials);
    // Releases the vertex buffer and releases and frees the meshes.
    void Release();

    render::VertexBuffer* getVertexBuffer() const { return vertexBuffer; }
    unsigned short getVertexCount() const { return vertexCount; }
    const std::vector<Mesh*>& getMeshes() const { return meshes; }

    // The declaration of the 72-byte engine vertex on this render device,
    // made on first use. There is one for the program: it belongs to the
    // render device that asked first, and the scene and model managers give
    // it back (ReleaseVertexDeclaration) when they are released, before the
    // render device goes. A device that finds one left from another device
    // replaces it. Null without a device.
    static render::VertexDeclaration* getVertexDeclaration(render::Device* device);
    static void ReleaseVertexDeclaration();

private:
    render::VertexBuffer* vertexBuffer = nullptr;
    unsigned short vertexCount = 0;
    EngineDevice* device;
    std::vector<Mesh*> meshes;
};

}  // namespace quor::graphic
