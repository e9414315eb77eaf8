// quor-datagen ROOT: writes the generated files of the demo's data set under
// ROOT (meshes, scenes, logos, music). The build runs it; the hand-written
// text files are copied beside them from data/.
#include <cstdio>
#include <string>

#include "DataSet.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quor-datagen ROOT\n");
        return 2;
    }
    const std::string root = argv[1];
    const struct {
        const char* what;
        bool (*generate)(const std::string&, std::string*);
    } steps[] = {
        {"meshes", quor::datagen::GenerateMeshes},
        {"scenes", quor::datagen::GenerateScenes},
        {"logos", quor::datagen::GenerateLogos},
        {"music", quor::datagen::GenerateMusic},
    };
    for (const auto& step : steps) {
        std::string error;
        if (!step.generate(root, &error)) {
            std::fprintf(stderr, "quor-datagen: %s: %s\n", step.what, error.c_str());
            return 1;
        }
    }
    return 0;
}
