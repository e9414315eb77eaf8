/*
 * Keeps a set of occluding polygons in local space, a world-space copy placed by scale, rotation
 * and position, and a plane for each polygon. Every setter that changes the vertices or the
 * transform calls place() under the system's mutex, so the world vertices and planes match the
 * transform whenever occlude() reads them. occlude() tests the listener-to-source segment against
 * each polygon's plane, finds where the segment meets that plane, and runs an even-odd test in a
 * 2D projection to decide whether the hit lies inside the polygon.
 */
#include "audio/Geometry.h"

#include <algorithm>
#include <cmath>

#include "audio/SystemState.h"

namespace quor::audio {

namespace {

// False when any component is NaN or infinite; used to refuse vertices and transforms before the
// lock is taken.
bool Finite(const math::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Drops the coordinate along the normal's largest component, so the
// polygon's shape survives the projection.
void Project(const math::Vector3& v, int drop, float* u, float* w) {
    // The hit point and every vertex must be projected with the same drop, or the even-odd test
    // would compare points taken from different planes.
    if (drop == 0) {
        *u = v.y;
        *w = v.z;
    } else if (drop == 1) {
        *u = v.x;
        *w = v.z;
    } else {
        *u = v.x;
        *w = v.y;
    }
}

}  // namespace

AudioResult Geometry::addPolygon(float directOcclusion, float reverbOcclusion, bool doubleSided,
                                 int vertexCount, const math::Vector3* vertices, int* index) {
    // Only NaN is refused for the factors; an infinite factor passes this check and is clamped
    // below to 0 or 1.
    if (vertexCount < 3 || vertices == nullptr || std::isnan(directOcclusion) ||
        std::isnan(reverbOcclusion)) {
        return AudioResult::InvalidParam;
    }
    for (int i = 0; i < vertexCount; ++i) {
        if (!Finite(vertices[i])) {
            return AudioResult::InvalidParam;
        }
    }
    AudioSystem::Impl* impl = system->getImpl();
    // The budget check and the append both happen under the system's mutex, so occlude() never
    // sees a polygon whose vertices are not yet in world.
    std::lock_guard<std::mutex> lock(impl->mutex);
    // The vertex budget counts all polygons together: with maxVertices 16 and 14 already stored, a
    // 3-vertex polygon is refused.
    if (static_cast<int>(polygons.size()) >= maxPolygons ||
        static_cast<int>(local.size()) + vertexCount > maxVertices) {
        return AudioResult::InvalidParam;
    }
    Polygon polygon{};
    polygon.direct = std::clamp(directOcclusion, 0.0f, 1.0f);
    polygon.reverb = std::clamp(reverbOcclusion, 0.0f, 1.0f);
    polygon.doubleSided = doubleSided;
    // first and count index local and world alike; both vectors only grow at the end, so earlier
    // polygons' ranges stay valid.
    polygon.first = static_cast<int>(local.size());
    polygon.count = vertexCount;
    local.insert(local.end(), vertices, vertices + vertexCount);
    polygons.push_back(polygon);
    // place() recomputes every vertex and every polygon's plane, not only the new one, so each
    // addition costs time in proportion to the whole geometry.
    place();
    // The index is the polygon's place in polygons, counted from 0 in order of addition.
    if (index != nullptr) {
        *index = static_cast<int>(polygons.size()) - 1;
    }
    return AudioResult::Ok;
}

int Geometry::getPolygonCount() const {
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    return static_cast<int>(polygons.size());
}

AudioResult Geometry::setActive(bool value) {
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    active = value;
    return AudioResult::Ok;
}

bool Geometry::getActive() const {
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    return active;
}

AudioResult Geometry::setPosition(const math::Vector3& value) {
    if (!Finite(value)) {
        return AudioResult::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    position = value;
    place();
    return AudioResult::Ok;
}

AudioResult Geometry::setRotation(const math::Vector3& newForward, const math::Vector3& newUp) {
    if (!Finite(newForward) || !Finite(newUp)) {
        return AudioResult::InvalidParam;
    }
    // Left-handed: x = y × z, y = z × x.
    const math::Vector3 right = math::Cross(newUp, newForward);
    // Refused when forward is near zero, or when up is zero or near parallel to forward so that
    // their cross product vanishes.
    if (math::LengthSq(newForward) < 1e-12f || math::LengthSq(right) < 1e-12f) {
        return AudioResult::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    forward = math::Normalize(newForward);
    // Up is rebuilt from forward and right, so it ends square to both: with forward (0,0,1) and up
    // (0,1,0), right is (1,0,0) and up comes back as (0,1,0).
    up = math::Cross(forward, math::Normalize(right));
    place();
    return AudioResult::Ok;
}

AudioResult Geometry::setScale(const math::Vector3& value) {
    if (!Finite(value)) {
        return AudioResult::InvalidParam;
    }
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    scale = value;
    place();
    return AudioResult::Ok;
}

math::Vector3 Geometry::getPosition() const {
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    return position;
}

void Geometry::getRotation(math::Vector3* outForward, math::Vector3* outUp) const {
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    if (outForward != nullptr) {
        *outForward = forward;
    }
    if (outUp != nullptr) {
        *outUp = up;
    }
}

math::Vector3 Geometry::getScale() const {
    std::lock_guard<std::mutex> lock(system->getImpl()->mutex);
    return scale;
}

void Geometry::release() {
    AudioSystem::Impl* impl = system->getImpl();
    // self is declared before the lock, so the geometry is destroyed only after the mutex is
    // released; if this geometry is not in the system's list, nothing is freed.
    std::unique_ptr<Geometry> self;
    std::lock_guard<std::mutex> lock(impl->mutex);
    auto found = std::find_if(impl->geometries.begin(), impl->geometries.end(),
                              [this](const auto& geometry) { return geometry.get() == this; });
    if (found != impl->geometries.end()) {
        self = std::move(*found);
        impl->geometries.erase(found);
    }
}

void Geometry::place() {
    // Uses the same up × forward as setRotation, so local x follows the stored rotation.
    const math::Vector3 right = math::Cross(up, forward);
    world.resize(local.size());
    for (std::size_t i = 0; i < local.size(); ++i) {
        const math::Vector3& v = local[i];
        // Each local axis is scaled first, then carried onto the right/up/forward basis, and
        // position is added last.
        world[i] =
            position + right * (v.x * scale.x) + up * (v.y * scale.y) + forward * (v.z * scale.z);
    }
    for (Polygon& polygon : polygons) {
        // Newell's normal: robust for any flat polygon, and it points to the
        // side from which the vertices run clockwise.
        math::Vector3 normal;
        math::Vector3 centre;
        for (int i = 0; i < polygon.count; ++i) {
            const math::Vector3& a = world[static_cast<std::size_t>(polygon.first + i)];
            const math::Vector3& b =
                world[static_cast<std::size_t>(polygon.first + (i + 1) % polygon.count)];
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
            centre += a;
        }
        centre /= static_cast<float>(polygon.count);
        const float length = std::sqrt(math::LengthSq(normal));
        // A degenerate polygon, with collinear or repeated vertices, gets a zero normal, which
        // occlude() skips.
        polygon.normal = length > 1e-12f ? normal / length : math::Vector3();
        // The plane is every point p with dot(normal, p) = offset; the vertex average lies on it
        // for a flat polygon.
        polygon.offset = math::Dot(polygon.normal, centre);
    }
}

void Geometry::occlude(const math::Vector3& listener, const math::Vector3& source, float* direct,
                       float* reverb) const {
    if (!active) {
        return;
    }
    for (const Polygon& polygon : polygons) {
        if (math::LengthSq(polygon.normal) == 0.0f) {
            // No area: nothing to block.
            continue;
        }
        // Signed distances from the plane, positive on the side the normal points to.
        const float fromListener = math::Dot(polygon.normal, listener) - polygon.offset;
        const float fromSource = math::Dot(polygon.normal, source) - polygon.offset;
        // The ends must lie on opposite sides; a source exactly on the plane counts as crossing, a
        // listener exactly on it does not.
        const bool crosses = (fromListener > 0.0f && fromSource <= 0.0f) ||
                             (fromListener < 0.0f && fromSource >= 0.0f);
        // A single-sided polygon occludes only with the listener strictly in front.
        if (!crosses || (!polygon.doubleSided && fromListener <= 0.0f)) {
            continue;
        }
        // Fraction of the way from listener to source where the plane is met; the signs differ, so
        // the divisor is not zero. With fromListener 2 and fromSource -1, t = 2 / 3.
        const float t = fromListener / (fromListener - fromSource);
        const math::Vector3 hit = listener + (source - listener) * t;
        const math::Vector3& n = polygon.normal;
        const float ax = std::fabs(n.x);
        const float ay = std::fabs(n.y);
        const float az = std::fabs(n.z);
        // Drops the axis of the normal's largest magnitude, ties going to the lower axis: a normal
        // (0.7, 0.7, 0) drops x.
        const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
        float hu;
        float hw;
        Project(hit, drop, &hu, &hw);
        // Even-odd crossing test in the projected plane.
        bool inside = false;
        for (int i = 0, j = polygon.count - 1; i < polygon.count; j = i++) {
            float iu;
            float iw;
            float ju;
            float jw;
            Project(world[static_cast<std::size_t>(polygon.first + i)], drop, &iu, &iw);
            Project(world[static_cast<std::size_t>(polygon.first + j)], drop, &ju, &jw);
            // The division runs only when the edge straddles hw, so jw differs from iw; each edge
            // crossed by a ray from the hit towards +u flips inside.
            if ((iw > hw) != (jw > hw) && hu < (ju - iu) * (hw - iw) / (jw - iw) + iu) {
                inside = !inside;
            }
        }
        // Factors multiply across polygons: two crossed polygons with direct 0.5 leave a direct
        // level of 0.25.
        if (inside) {
            *direct *= 1.0f - polygon.direct;
            *reverb *= 1.0f - polygon.reverb;
        }
    }
}

}  // namespace quor::audio
