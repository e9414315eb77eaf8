// Scene-file load throughput: Scene::LoadFromFile on a generated scene of
// about 50 MiB against reading the same bytes with fread, measured in the
// same run. The load includes what it costs to make the vertex and index
// buffers on the render device (Mesa's software rasteriser, headless).
//
// Usage: quor-scene-bench [repetitions]   (default 7; medians are reported)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/EngineDevice.h"
#include "formats/GeometryFiles.h"
#include "graph/Scene.h"
#include "platform/Window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 64 leaves under three levels of sectors, each a block of 10000 vertices
// and four subsets of 5000 triangles: about 53 MiB.
constexpr int kSectorLevels = 3;
constexpr std::uint16_t kVertices = 10000;
constexpr int kSubsets = 4;
constexpr std::uint16_t kTriangles = 5000;

quor::formats::TreeNode MakeTree(int level, std::mt19937& random) {
    quor::formats::TreeNode node;
    node.box = {1, 1, 1, -1, -1, -1};
    if (level < kSectorLevels) {
        for (int i = 0; i < 4; ++i) {
            node.children.push_back(MakeTree(level + 1, random));
        }
        return node;
    }
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::uniform_int_distribution<int> index(0, kVertices - 1);
    node.geometry.vertices.resize(kVertices);
    for (quor::formats::Vertex& vertex : node.geometry.vertices) {
        for (float& value : vertex.position) {
            value = coordinate(random);
        }
    }
    for (int s = 0; s < kSubsets; ++s) {
        std::vector<std::uint16_t> indices(std::size_t(kTriangles) * 3);
        for (std::uint16_t& value : indices) {
            value = static_cast<std::uint16_t>(index(random));
        }
        node.geometry.subsets.push_back(quor::formats::TriangleList(0, std::move(indices)));
    }
    node.box = quor::formats::BoundsOf(node.geometry.vertices);
    return node;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Seconds(Clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

// The baseline: the whole file through fread in 1 MiB pieces.
bool ReadWithFread(const std::string& path, std::vector<char>* buffer) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    while (std::fread(buffer->data(), 1, buffer->size(), file) == buffer->size()) {
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    std::string root = (fs::temp_directory_path() / "quor-scene-bench-XXXXXX").string();
    if (mkdtemp(root.data()) == nullptr) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    const std::string path = root + "/world.lvl";
    {
        std::mt19937 random(12345);
        quor::formats::SceneFile scene;
        scene.world = MakeTree(0, random);
        scene.nodes = {{1, 0}, {2, 0}};
        quor::formats::WriteScene(path, scene);
    }
    const double mebibytes = static_cast<double>(fs::file_size(path)) / (1 << 20);

    quor::platform::WindowParameters windowParameters;
    windowParameters.title = "scene bench";
    windowParameters.width = 64;
    windowParameters.height = 48;
    windowParameters.visible = false;
    std::string error;
    auto window = quor::platform::Window::Create(windowParameters, &error);
    if (window == nullptr) {
        std::fprintf(stderr, "cannot create a window: %s\n", error.c_str());
        fs::remove_all(root);
        return 1;
    }
    quor::EngineDeviceParameters parameters;
    parameters.width = 64;
    parameters.height = 48;
    parameters.window = window->getId();
    quor::EngineDevice* engine = quor::EngineCreateDevice(parameters);
    if (engine == nullptr) {
        std::fprintf(stderr, "cannot create the engine device\n");
        fs::remove_all(root);
        return 1;
    }

    std::vector<char> buffer(1 << 20);
    std::vector<double> loads;
    std::vector<double> freads;
    bool ok = true;
    // One untimed round of each puts the file in the page cache; the timed
    // rounds alternate, so a change in machine load hits both alike.
    for (int run = -1; run < repetitions && ok; ++run) {
        const auto start = Clock::now();
        {
            auto scene = std::make_unique<quor::graph::Scene>(engine);
            const std::string message = scene->LoadFromFile(path);
            if (!message.empty()) {
                std::fprintf(stderr, "%s\n", message.c_str());
                ok = false;
            }
            if (run >= 0) {
                loads.push_back(Seconds(Clock::now() - start));
            }
            scene->Release();
        }
        const auto freadStart = Clock::now();
        ok = ok && ReadWithFread(path, &buffer);
        if (run >= 0) {
            freads.push_back(Seconds(Clock::now() - freadStart));
        }
    }
    engine->Release();
    quor::DestroyEngineDevice(&engine);
    window.reset();
    fs::remove_all(root);
    if (!ok) {
        return 1;
    }

    const double load = mebibytes / Median(loads);
    const double read = mebibytes / Median(freads);
    std::printf("scene file: %.1f MiB\n", mebibytes);
    std::printf(
        "Scene::LoadFromFile: %.1f MiB/s, fread: %.1f MiB/s, load / fread throughput %.3f\n", load,
        read, load / read);
    return 0;
}
