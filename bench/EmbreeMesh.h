#pragma once

// Embree 3 as the reference segment caster of the benchmarks: one triangle mesh in a committed scene,
// cast to a yes or no or to the nearest hit's record.

#include "model/Mesh.h"
#include "model/SegmentHit.h"

#include <embree3/rtcore.h>

#include <QVector3D>

namespace ka::bench {

/// A committed scene holding the mesh's triangles; the caller releases it (rtcReleaseScene).
/// Robust traversal, as the program's own Embree scene has: without it a segment through a vertex
/// or along an edge can slip between the triangles there, and the reference would miss what the
/// program's query must find (the label dock's cast at the front's centre missed every time).
inline RTCScene EmbreeMeshScene(RTCDevice device, const Mesh& mesh)
{
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                 RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                                 size_t(mesh.vertices.size())));
    for (int v = 0; v < mesh.vertices.size(); ++v)
        for (int k = 0; k < 3; ++k)
            vertices[3 * v + k] = mesh.vertices[v][k];
    const int faces = mesh.faces.FaceCount();
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                                   RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                   size_t(faces)));
    for (int f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            indices[3 * f + k] = mesh.faces.Face(f)[k];
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

/// The segment from one point to another as Embree's ray from t = 0 to 1, with no hit yet.
inline RTCRayHit EmbreeSegmentRay(const QVector3D& from, const QVector3D& to)
{
    RTCRayHit ray{};
    const QVector3D d = to - from;
    ray.ray.org_x = from.x();
    ray.ray.org_y = from.y();
    ray.ray.org_z = from.z();
    ray.ray.dir_x = d.x();
    ray.ray.dir_y = d.y();
    ray.ray.dir_z = d.z();
    ray.ray.tnear = 0.0f;
    ray.ray.tfar = 1.0f;
    ray.ray.mask = 0xFFFFFFFFu;
    ray.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    return ray;
}

/// Whether the segment from one point to another crosses a triangle of the scene.
inline bool EmbreeSegmentHits(RTCScene scene, RTCIntersectContext& context, const QVector3D& from, const QVector3D& to)
{
    RTCRayHit ray = EmbreeSegmentRay(from, to);
    rtcIntersect1(scene, &context, &ray);
    return ray.hit.geomID != RTC_INVALID_GEOMETRY_ID;
}

/// The nearest hit of the segment as a caller of Embree makes its record from rtcIntersect1's
/// answer: face, t, world point, unit normal facing the segment's start, side and the weights of
/// the face's corners. False when nothing is hit.
inline bool EmbreeSegmentNearest(RTCScene scene, RTCIntersectContext& context, const QVector3D& from,
                                 const QVector3D& to, SegmentHit& hit)
{
    RTCRayHit ray = EmbreeSegmentRay(from, to);
    rtcIntersect1(scene, &context, &ray);
    if (ray.hit.geomID == RTC_INVALID_GEOMETRY_ID)
        return false;
    const QVector3D d = to - from;
    const QVector3D n(ray.hit.Ng_x, ray.hit.Ng_y, ray.hit.Ng_z);
    const bool back = QVector3D::dotProduct(n, d) > 0.0f;
    hit.faceIndex = int(ray.hit.primID);
    hit.t = ray.ray.tfar;
    hit.point = from + hit.t * d;
    hit.side = back ? 2 : 1;
    hit.normal = back ? -n.normalized() : n.normalized();
    hit.weights[0] = 1.0f - ray.hit.u - ray.hit.v;
    hit.weights[1] = ray.hit.u;
    hit.weights[2] = ray.hit.v;
    return true;
}

} // namespace ka::bench
