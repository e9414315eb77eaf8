// A render node that records its draws into a shared log, for tests of the
// render queue and of the draw rules.
#pragma once

#include <string>
#include <vector>

#include "graphic/IRenderNode.h"

namespace quor::test {

struct DrawRecord {
    std::string node;
    graph::ISceneNode* scene;
    graphic::Material* material;  // the node's material while it drew
};

class RecordingNode : public graphic::IRenderNode {
public:
    RecordingNode(const std::string& nodeName, std::vector<DrawRecord>* log)
        : IRenderNode(nullptr), log(log) {
        name = nodeName;
    }

    using graphic::IRenderNode::Draw;
    void Draw(graph::ISceneNode* scene) override {
        IRenderNode::Draw(scene);
        log->push_back({name, scene, material});
    }
    render::VertexBuffer* getVertexBuffer(unsigned short*) override { return nullptr; }
    render::IndexBuffer* getIndexBuffer(unsigned short*, unsigned short*) override {
        return nullptr;
    }

    void setRenderable(bool value) { renderable = value; }

private:
    std::vector<DrawRecord>* log;
};

// The names in a log, in draw order.
inline std::vector<std::string> Names(const std::vector<DrawRecord>& log) {
    std::vector<std::string> names;
    for (const DrawRecord& record : log) {
        names.push_back(record.node);
    }
    return names;
}

}  // namespace quor::test
