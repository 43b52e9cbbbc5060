#pragma once

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>

#include <vector>

namespace ka {

/// OpenMesh's default traits: float 3-vectors for points, normals and 3D texture coordinates.
struct RemeshMeshTraits : public OpenMesh::DefaultTraits
{
};

/// The half-edge triangle mesh the isotropic remesher works on.
class RemeshMesh : public OpenMesh::TriMesh_ArrayKernelT<RemeshMeshTraits>
{
};

/// The "s:" vertex properties of a remesh mesh: one (u, v) per texture channel, in channel order;
/// the last is the displacement channel.
struct RemeshChannels
{
    std::vector<OpenMesh::VPropHandleT<OpenMesh::Vec2f>> handles;
};

} // namespace ka
