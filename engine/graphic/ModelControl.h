// The model manager: builds drawable models from mesh files (and, with the
// X-file layer, from X files), registers each under a unique name and owns
// them, with the vertex buffers of the mesh files, until it is released.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Api.h"
#include "core/IControl.h"
#include "graph/Frustum.h"

namespace quor {
class EngineDevice;
namespace render {
class VertexBuffer;
}
}  // namespace quor

namespace quor::graphic {

class Model;
class DynamicModel;
class XModel;

class QUOR_API ModelControl : public IControl {
public:
    explicit ModelControl(EngineDevice* device);
    ~ModelControl() override;

    // Loads a mesh file: one model per subset, the first the root and the
    // others its children. Registers and returns the root; null on any
    // failure (an empty or used name, a file that does not load, no
    // subsets), with the reason in *error when the file is at fault.
    DynamicModel* CreateDynamicModel(const std::string& fileName, const std::string& modelName,
                                     std::string* error = nullptr);
    // Null for now: X files arrive with the X-file layer.
    XModel* CreateModelFromX(const std::string& fileName, const std::string& modelName,
                             const std::string& materialName);

    unsigned int getNumModels() const { return static_cast<unsigned int>(models.size()); }
    // The registered model of that exact name, or null.
    Model* getModel(const std::string& name) const;

    // The box around the first `vertexCount` positions of a buffer of
    // 32-byte X-model vertices (fewer when the buffer is shorter).
    void CalculateBBoxFromVB(render::VertexBuffer* vertices, unsigned int vertexCount,
                             BoundingBox* box);

private:
    // Releases and frees every registered model (with its subset children)
    // and every vertex buffer.
    void ReleaseData() override;

    EngineDevice* device;
    std::map<std::string, Model*> names;
    std::vector<Model*> models;
    std::vector<render::VertexBuffer*> vertexBuffers;
};

}  // namespace quor::graphic
