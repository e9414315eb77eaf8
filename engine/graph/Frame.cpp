/*
 * Keeps a node's orientation as three axis vectors, plus a local position and a scale, and turns
 * them into a local matrix on Update. Setters, moves, scales and rotations only change the
 * vectors. Nothing reaches the matrices until Update runs, which also resets the world matrix to
 * identity for the scene-node update to fill. Rotations turn the axes about an arbitrary axis or
 * one of the frame's own axes.
 */
#include "graph/Frame.h"

namespace quor::graph {

using math::Matrix;
using math::Vector3;

Frame::Frame() {
    setIdentityMatrices();
    Reset();
}

Frame::~Frame() = default;

void Frame::Reset() {
    at = Vector3(0.0f, 0.0f, 1.0f);
    up = Vector3(0.0f, 1.0f, 0.0f);
    right = Vector3(1.0f, 0.0f, 0.0f);
    pos = Vector3();
    localPos = Vector3();
    rotation = Vector3();
    scale = Vector3(1.0f, 1.0f, 1.0f);
}

void Frame::setIdentityMatrices() {
    localMatrix = Matrix::Identity();
    worldMatrix = Matrix::Identity();
}

void Frame::Update() {
    setIdentityMatrices();

    // Re-orthonormalise: `at` leads, `up` and `right` are rebuilt from it.
    at = math::Normalize(at);
    // With the reset axes at (0,0,1) and right (1,0,0), at × right gives up (0,1,0), and up × at
    // gives right (1,0,0) again, so a right that has drifted off square is pulled back.
    up = math::Normalize(math::Cross(at, right));
    right = math::Normalize(math::Cross(up, at));

    // The axes stand in the columns.
    const Matrix basis(right.x, up.x, at.x, 0.0f,  //
                       right.y, up.y, at.y, 0.0f,  //
                       right.z, up.z, at.z, 0.0f,  //
                       0.0f, 0.0f, 0.0f, 1.0f);
    // The scaling multiplies row i of the basis by scale component i, so scale (2,1,1) doubles
    // right.x, up.x and at.x.
    localMatrix = math::Scaling(scale.x, scale.y, scale.z) * basis;

    // The scale does not reach the translation.
    localMatrix._41 = localPos.x;
    localMatrix._42 = localPos.y;
    localMatrix._43 = localPos.z;
    localMatrix._44 = 1.0f;
}

void Frame::setPos(const Vector3& p) {
    pos = localPos = p;
}

void Frame::setPos(float x, float y, float z) {
    setPos(Vector3(x, y, z));
}

void Frame::setPosX(float x) {
    pos.x = localPos.x = x;
}

void Frame::setPosY(float y) {
    pos.y = localPos.y = y;
}

void Frame::setPosZ(float z) {
    pos.z = localPos.z = z;
}

void Frame::Move(const Vector3& offset) {
    localPos += offset;
}

void Frame::Move(float x, float y, float z) {
    Move(Vector3(x, y, z));
}

void Frame::Walk(float distance) {
    localPos += at * distance;
}

void Frame::Strafe(float distance) {
    localPos += right * distance;
}

void Frame::Fly(float distance) {
    localPos += up * distance;
}

void Frame::Scale(float x, float y, float z) {
    // Additive, unlike setScale: Scale(1,0,0) on the default (1,1,1) gives (2,1,1).
    scale += Vector3(x, y, z);
}

void Frame::Scale(const Vector3& amount) {
    scale += amount;
}

void Frame::setScale(float x, float y, float z) {
    scale = Vector3(x, y, z);
}

void Frame::setScale(const Vector3& factors) {
    scale = factors;
}

void Frame::Rotate(const Vector3& axis, float angle) {
    const Matrix r = math::RotationAxis(axis, angle);
    up = math::TransformCoord(up, r);
    at = math::TransformCoord(at, r);
    right = math::TransformCoord(right, r);
}

void Frame::RotateX(float angle) {
    // The axis being turned about is left as it is; only the other two turn.
    const Matrix r = math::RotationAxis(right, angle);
    up = math::TransformCoord(up, r);
    at = math::TransformCoord(at, r);
}

void Frame::RotateY(float angle) {
    const Matrix r = math::RotationAxis(up, angle);
    right = math::TransformCoord(right, r);
    at = math::TransformCoord(at, r);
}

void Frame::RotateZ(float angle) {
    const Matrix r = math::RotationAxis(at, angle);
    right = math::TransformCoord(right, r);
    up = math::TransformCoord(up, r);
}

}  // namespace quor::graph
