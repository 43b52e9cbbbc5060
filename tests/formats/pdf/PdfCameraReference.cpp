#include "formats/pdf/PdfCameraReference.h"

#include <hpdf.h>
#include <hpdf_objects.h>
#include <hpdf_u3d.h>

#include <cmath>

namespace ka::testing {

std::array<double, 12> LibharuCameraToWorld(const QVector3D& centre, const QVector3D& centreToCamera, float radius)
{
    std::array<double, 12> result{};
    HPDF_Doc document = HPDF_New(nullptr, nullptr);
    if (!document)
        return result;
    HPDF_Dict view = HPDF_Create3DView(document->mmgr, "Reference");
    if (view) {
        const auto snapped = [](float v) { return std::fabs(v) < 1e-6f ? 0.0f : v; };
        const QVector3D c2c(snapped(centreToCamera.x()), snapped(centreToCamera.y()), snapped(centreToCamera.z()));
        if (HPDF_3DView_SetCamera(view, centre.x(), centre.y(), centre.z(), c2c.x(), c2c.y(), c2c.z(), radius, 0.0f) ==
            HPDF_OK) {
            auto matrix = static_cast<HPDF_Array>(HPDF_Dict_GetItem(view, "C2W", HPDF_OCLASS_ARRAY));
            if (matrix && HPDF_Array_Items(matrix) == 12) {
                for (HPDF_UINT i = 0; i < 12; ++i) {
                    auto number = static_cast<HPDF_Real>(HPDF_Array_GetItem(matrix, i, HPDF_OCLASS_REAL));
                    result[i] = number ? double(number->value) : 0.0;
                }
            }
        }
        HPDF_Dict_Free(view);
    }
    HPDF_Free(document);
    return result;
}

double CameraToWorldDeterminant(const std::array<double, 12>& m)
{
    // Columns (m0 m1 m2), (m3 m4 m5), (m6 m7 m8).
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) + m[6] * (m[1] * m[5] - m[2] * m[4]);
}

} // namespace ka::testing
