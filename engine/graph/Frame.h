// The transform every scene node carries: an orthonormal basis (at, up,
// right), a local position, a scale, the local matrix built from them and the
// world matrix the scene-node update derives from it.
#pragma once

#include "Api.h"
#include "math/Matrix.h"
#include "math/Vector.h"

namespace quor::graph {

class QUOR_API Frame {
public:
    // Identity matrices and the reset basis.
    Frame();
    Frame(const Frame&) = default;
    Frame& operator=(const Frame&) = default;
    virtual ~Frame();

    // Rebuilds the local matrix from the basis, the scale and the local
    // position, and resets the world matrix to identity.
    virtual void Update();

    math::Vector3* getAt() { return &at; }
    math::Vector3* getUp() { return &up; }
    math::Vector3* getRight() { return &right; }
    // World position: written by the scene-node update and the setPos family.
    math::Vector3* getPos() { return &pos; }
    math::Vector3* getRotation() { return &rotation; }
    math::Vector3* getScale() { return &scale; }
    math::Vector3* getLocalPos() { return &localPos; }
    math::Matrix* getOffsetMatrix() { return &localMatrix; }
    math::Matrix* getMatrix() { return &worldMatrix; }
    float getRotationX() const { return rotation.x; }
    float getRotationY() const { return rotation.y; }
    float getRotationZ() const { return rotation.z; }
    // The frame keeps no separate rotation matrix.
    math::Matrix* getRotationMatrix() { return nullptr; }

    void setAt(const math::Vector3* v) { at = *v; }
    void setUp(const math::Vector3* v) { up = *v; }
    void setRight(const math::Vector3* v) { right = *v; }

    // Set both the local and the world position.
    void setPos(const math::Vector3& p);
    void setPos(float x, float y, float z);
    void setPosX(float x);
    void setPosY(float y);
    void setPosZ(float z);

    // Moves the local position; the world position follows at the next
    // scene-node update.
    void Move(const math::Vector3& offset);
    void Move(float x, float y, float z);
    // Along the axes as stored (normalised only by the latest Update).
    void Walk(float distance);
    void Strafe(float distance);
    void Fly(float distance);

    // Adds to the scale factors.
    void Scale(float x, float y, float z);
    void Scale(const math::Vector3& amount);
    void setScale(float x, float y, float z);
    void setScale(const math::Vector3& factors);

    // Rotate the basis; the matrices follow at the next Update. Radians.
    void Rotate(const math::Vector3& axis, float angle);
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);

    // Restores the basis, positions, rotation and scale; the matrices keep
    // their values until the next Update.
    void setIdentity() { Reset(); }

protected:
    void Reset();
    void setIdentityMatrices();

    math::Vector3 at;
    math::Vector3 up;
    math::Vector3 right;
    math::Vector3 pos;
    math::Vector3 localPos;
    // Grows by the parent's rotation at each scene-node update; no rotation
    // operation of the frame changes it.
    math::Vector3 rotation;
    math::Vector3 scale;
    math::Matrix localMatrix;
    math::Matrix worldMatrix;
};

}  // namespace quor::graph
