// Sound-occlusion geometry: polygons, each with the direct and reverb
// occlusion of a material, that dampen 3D sounds heard through them. A
// thin holder of one audio::Geometry, created through the sound manager,
// which owns and frees it.
#pragma once

#include "Api.h"
#include "math/Vector.h"

namespace quor::audio {
class Geometry;
}
namespace quor::graphic {
class Material;
}

namespace quor::sound {

class SoundControl;

class QUOR_API SoundGeometry {
public:
    // Creates the geometry on the manager's audio system. When that fails
    // (the manager was released) every operation does nothing.
    SoundGeometry(SoundControl* control, int maxPolygons, int maxVertices);
    // Frees the geometry.
    ~SoundGeometry();
    SoundGeometry(const SoundGeometry&) = delete;
    SoundGeometry& operator=(const SoundGeometry&) = delete;

    // Adds a single-sided polygon with the material's direct and reverb
    // occlusion. Nothing happens for 0 vertices, a null material or null
    // vertices, or when the geometry is full.
    void AddPolygon(const graphic::Material* material, unsigned int vertexCount,
                    const math::Vector3* vertices);
    // The same with the two occlusion factors given directly.
    void AddPolygon(float directOcclusion, float reverbOcclusion, unsigned int vertexCount,
                    const math::Vector3* vertices);

    void setActive(bool active);
    bool getActive();
    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    // Angles in radians, composed about x, then y, then z. The geometry's
    // forward and up are the rotation matrix's third and second columns,
    // which with the engine's row vectors turns it the opposite way to a
    // mesh given the same angles.
    void Rotate(float x, float y, float z);

    audio::Geometry* getGeometry() const { return geometry; }

private:
    audio::Geometry* geometry = nullptr;
};

}  // namespace quor::sound
