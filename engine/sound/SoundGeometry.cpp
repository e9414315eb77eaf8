/*
 * Wraps one audio-layer geometry made by the manager's audio system. Every method does nothing, or
 * returns false, when that creation produced no geometry. Polygons take their occlusion either
 * from a material or from explicit values. Translate, Scale and Rotate set absolute transforms,
 * and Rotate turns three angles into the forward and up vectors the geometry takes.
 */
#include "sound/SoundGeometry.h"

#include <climits>

#include "audio/AudioSystem.h"
#include "audio/Geometry.h"
#include "graphic/Material.h"
#include "math/Matrix.h"
#include "sound/SoundControl.h"

namespace quor::sound {

SoundGeometry::SoundGeometry(SoundControl* control, int maxPolygons, int maxVertices) {
    if (control != nullptr && control->getAudioSystem() != nullptr) {
        // The creation status is not checked: on failure geometry stays null and the object
        // becomes inert.
        control->getAudioSystem()->createGeometry(maxPolygons, maxVertices, &geometry);
    }
}

SoundGeometry::~SoundGeometry() {
    if (geometry != nullptr) {
        geometry->release();
    }
}

void SoundGeometry::AddPolygon(const graphic::Material* material, unsigned int vertexCount,
                               const math::Vector3* vertices) {
    // A null material adds no polygon.
    if (material == nullptr) {
        return;
    }
    AddPolygon(material->getDirectOcclusion(), material->getReverbOcclusion(), vertexCount,
               vertices);
}

void SoundGeometry::AddPolygon(float directOcclusion, float reverbOcclusion,
                               unsigned int vertexCount, const math::Vector3* vertices) {
    // Counts above INT_MAX are refused because the audio layer takes the count as an int.
    if (geometry == nullptr || vertexCount == 0 || vertices == nullptr ||
        vertexCount > static_cast<unsigned int>(INT_MAX)) {
        return;
    }
    geometry->addPolygon(directOcclusion, reverbOcclusion, false, static_cast<int>(vertexCount),
                         vertices);
}

void SoundGeometry::setActive(bool active) {
    if (geometry != nullptr) {
        geometry->setActive(active);
    }
}

bool SoundGeometry::getActive() {
    return geometry != nullptr && geometry->getActive();
}

void SoundGeometry::Translate(float x, float y, float z) {
    if (geometry != nullptr) {
        // Sets the position outright rather than adding to it; Scale does the same for the scale.
        geometry->setPosition(math::Vector3(x, y, z));
    }
}

void SoundGeometry::Scale(float x, float y, float z) {
    if (geometry != nullptr) {
        geometry->setScale(math::Vector3(x, y, z));
    }
}

void SoundGeometry::Rotate(float x, float y, float z) {
    if (geometry == nullptr) {
        return;
    }
    // The rotations are multiplied X, then Y, then Z, so changing the order changes the result for
    // combined angles.
    const math::Matrix rotation = math::RotationX(x) * math::RotationY(y) * math::RotationZ(z);
    // The matrix's third column is taken as forward and its second as up.
    const math::Vector3 forward(rotation._13, rotation._23, rotation._33);
    const math::Vector3 up(rotation._12, rotation._22, rotation._32);
    geometry->setRotation(forward, up);
}

}  // namespace quor::sound
