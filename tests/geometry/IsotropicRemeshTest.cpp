// Isotropic remeshing of displacement regions.
#include "geometry/DisplacementTestUtil.h"
#include "geometry/MeshDisplacer.h"
#include "model/Mesh.h"
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(IsotropicRemeshTest, Debug)
{
    ka::Mesh m = ka::testing::GridPlane(10.0f, 1);
    m.textureCoords.append(m.textureCoords[0]);
    for (int lim = 1; lim < 20; ++lim) {
        ka::Mesh r = m;
        ka::testing::CancelAfter p(lim);
        ka::MeshDisplacer().IsotropicRemesh(r, p);
        float zmax = 0, xmin = 1e9, xmax = -1e9;
        for (auto v : r.vertices) { zmax = std::max(zmax, std::abs(v.z())); xmin = std::min(xmin, v.x()); xmax = std::max(xmax, v.x()); }
        printf("limit %d: %d vertices %d faces zmax %g x %g..%g\n", lim, r.vertices.size(), r.faces.FaceCount(), zmax, xmin, xmax);
        fflush(stdout);
    }
}

} // namespace
