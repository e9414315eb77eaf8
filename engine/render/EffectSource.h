// The parsed text of an effect file: shared GLSL, named stages, sampler
// settings and techniques. Parsing needs no GPU; Effect compiles the result.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Api.h"
#include "render/Types.h"

namespace quor::render {

struct EffectSource {
    struct Stage {
        std::string name;
        bool vertex = true;
        std::string code;
        int firstLine = 1;  // file line of the stage's first code line
    };
    struct Sampler {
        std::string name;
        // (state, value) in the order given.
        std::vector<std::pair<SamplerState, std::uint32_t>> states;
    };
    struct Pass {
        std::string vertex;
        std::string fragment;
        std::vector<std::pair<RenderState, std::uint32_t>> states;
        int line = 0;
    };
    struct Technique {
        std::string name;
        std::vector<Pass> passes;
        int line = 0;
    };

    // Code before the first stage, shared by every stage; starts at line 1.
    std::string shared;
    std::vector<Stage> stages;
    std::vector<Sampler> samplers;
    std::vector<Technique> techniques;
};

// False, with "name:line: reason" lines in *errors when given, for text that
// does not follow the format.
QUOR_API bool ParseEffectSource(const std::string& text, const std::string& name,
                                EffectSource* source, std::string* errors);

}  // namespace quor::render
