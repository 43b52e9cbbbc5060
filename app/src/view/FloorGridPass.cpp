/*
 * Derives a floor square and its line spacing from the scene's bounds, then draws that square as
 * one blended quad. The placement and spacing reach the shader program as uniforms, so a changed
 * scene needs no new geometry. The program and the square are made by the first Draw that gets
 * past the eye test and are kept until Release.
 */
#include "view/FloorGridPass.h"

#include "geometry/primitives/AABoundingBox.h"
#include "gl/RenderContext.h"
#include "gl/RenderScopes.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"

#include <QVector2D>

#include <algorithm>
#include <cmath>

namespace ka {

FloorGridPass::FloorGridPass() = default;
FloorGridPass::~FloorGridPass() = default;

FloorGridPass::Layout FloorGridPass::LayoutFor(const AABoundingBox& sceneBounds)
{
    Layout layout;
    if (!sceneBounds.valid) {
        layout.centre = QVector3D(0.0f, -kEmptySceneDrop, 0.0f);
        layout.extent = 1500.0f;
        layout.spacing = 10.0f;
        return layout;
    }
    const QVector3D centre = sceneBounds.Centre();
    layout.centre = QVector3D(centre.x(), sceneBounds.minima.y(), centre.z());
    // The lower limit of 1 keeps the logarithm finite when the bounds have shrunk to a point.
    const float diagonal = std::max(sceneBounds.Size().length(), 1.0f);
    // A power of ten, so the lines fall on round millimetres: about three cells across the
    // scene, never finer than a millimetre.
    layout.spacing = std::max(1.0f, std::pow(10.0f, std::floor(std::log10(diagonal / 3.0f))));
    // A 400 mm diagonal gives a spacing of 100, so thirty cells (3000) win over six diagonals
    // (2400); at 900 mm the spacing is still 100 and the diagonals win with 5400.
    layout.extent = std::max(6.0f * diagonal, 30.0f * layout.spacing);
    return layout;
}

void FloorGridPass::Draw(const AABoundingBox& sceneBounds, const QVector3D& eye, float farPlane, const Viewport& vp)
{
    const Layout layout = LayoutFor(sceneBounds);
    // Seen from below there is nothing to stand on, and the grid would only hide the packs' bottoms.
    if (!(eye.y() > layout.centre.y()))
        return;
    if (!m_program)
        m_program = ShaderProgram::Create(QStringLiteral(":/resource/floorgrid"));
    if (!m_square) {
        const float corners[] = {-1.0f, 0.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 0.0f, 1.0f};
        m_square = VertexArray::Create(VertexBuffer::Make("3f", 4, corners, 0),
                                       ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")));
    }
    MatrixScope keepModel(RenderContext::Model);
    QMatrix4x4 model;
    // The square's corners lie at -1 and 1, so scaling by the extent, half a side, and then moving
    // to the centre gives the full floor.
    model.translate(layout.centre);
    model.scale(layout.extent, 1.0f, layout.extent);
    RenderContext::SetMatrix(RenderContext::Model, model);
    RenderContext::UseProgram(m_program);
    m_program->SetUniform("u_centre", QVector2D(layout.centre.x(), layout.centre.z()));
    m_program->SetUniform("u_extent", layout.extent);
    m_program->SetUniform("u_spacing", layout.spacing);
    m_program->SetUniform("u_eye", eye);
    m_program->SetUniform("u_height", layout.centre.y());
    m_program->SetUniform("u_reach", std::max(farPlane, 1.0f));
    RenderContext::SetViewport(vp.TileRect());
    RenderContext::SetDepthTest(0);
    RenderContext::SetDepthWrite(false);
    RenderContext::SetCullMode(0);
    RenderContext::SetBlendMode(1);
    RenderContext::Draw(1, m_square);
    // These are fixed values, not the ones found on entry. The viewport, cull mode and program
    // stay as set above, so the next drawing code cannot count on its earlier ones.
    RenderContext::SetBlendMode(0);
    RenderContext::SetDepthWrite(true);
    RenderContext::SetDepthTest(3);
}

// A later Draw finds both pointers null and makes the resources again.
void FloorGridPass::Release()
{
    m_program.reset();
    m_square.reset();
}

} // namespace ka
