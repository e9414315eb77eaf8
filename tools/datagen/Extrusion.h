// Turns a 2D shape given as a sampled field (inside where the value is at
// least the iso level) into a solid slab: a dense front and back face and
// side walls along the smooth contour (marching squares with interpolated
// crossings).
#pragma once

#include <vector>

#include "MeshBuilder.h"

namespace quor::datagen {

struct Field {
    int width = 0;
    int height = 0;
    // Row 0 is the top of the shape.
    std::vector<float> values;

    float at(int x, int y) const;  // outside the grid counts as outside
};

// Adds the slab to `mesh`: one field cell is `cell` units wide, the shape is
// centred on the origin in x and y, and spans z from −depth/2 (the front,
// facing −z) to +depth/2.
void ExtrudeField(const Field& field, float iso, float cell, float depth, MeshBuilder* mesh);

}  // namespace quor::datagen
