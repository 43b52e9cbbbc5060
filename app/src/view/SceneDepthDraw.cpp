/*
 * Draws the renderer's opaque and then its transparent items with programs supplied by the caller,
 * and offers helpers for the scene's bounds and for polygon offset. Drawing goes through the
 * shared RenderContext, so the model matrix is saved and put back around both lists.
 */
#include "view/SceneDepthDraw.h"

#include "gl/RenderContext.h"
#include "gl/SceneRenderer.h"
#include "gl/ShaderProgram.h"
#include "gl/VertexArray.h"
#include "model/Model.h"

namespace ka::SceneDepthDraw {

namespace {

void DrawDepthItems(const SceneRenderer& renderer, const SceneRenderer::DrawList& list,
                    const QSharedPointer<ShaderProgram>& meshProgram, const QSharedPointer<ShaderProgram>& labelProgram,
                    const QSharedPointer<ShaderProgram>& foldProgram,
                    const QSharedPointer<ShaderProgram>& foldLabelProgram, int flagMask)
{
    for (const auto& item : list) {
        // A mask of 0 lets everything through; otherwise one common bit is enough, so mask 6
        // accepts flags 4 and rejects flags 1.
        if (flagMask != 0 && !(item->flags & flagMask))
            continue;
        // Indexed by item kind, which is not the parameter order: the fold program comes second
        // here. The range check has to precede the lookup.
        const QSharedPointer<ShaderProgram>* programs[] = {&meshProgram, &foldProgram, &labelProgram,
                                                           &foldLabelProgram};
        if (item->kind < 0 || item->kind > 3)
            continue;
        const QSharedPointer<ShaderProgram>& program = *programs[item->kind];
        // Label geometry is not kept by the renderer yet, so label items have nothing to draw.
        if (!program || item->kind >= 2)
            continue;
        const SceneRenderer::ModelBuffers* buffers = renderer.FindModelBuffers(item->modelId);
        const QSharedPointer<VertexArray> array =
            buffers ? buffers->arrays.value(item->meshIndex) : QSharedPointer<VertexArray>();
        // Covers both a model without buffers and a mesh index without an array.
        if (!array)
            continue;
        RenderContext::UseProgram(program);
        if (item->kind == 1 && program->HasUniform("u_weightMatrix"))
            program->SetUniform("u_weightMatrix", item->foldMatrix);
        RenderContext::SetMatrix(RenderContext::Model, item->world);
        RenderContext::SetCullMode(item->cullMode);
        RenderContext::Draw(0, array);
    }
}

} // namespace

void DrawDepthOnly(const SceneRenderer& renderer, const QSharedPointer<ShaderProgram>& meshProgram,
                   const QSharedPointer<ShaderProgram>& labelProgram, const QSharedPointer<ShaderProgram>& foldProgram,
                   const QSharedPointer<ShaderProgram>& foldLabelProgram, int flagMask)
{
    const QMatrix4x4 saved = RenderContext::GetMatrix(RenderContext::Model);
    DrawDepthItems(renderer, renderer.OpaqueList(), meshProgram, labelProgram, foldProgram, foldLabelProgram,
                   flagMask);
    DrawDepthItems(renderer, renderer.TransparentList(), meshProgram, labelProgram, foldProgram, foldLabelProgram,
                   flagMask);
    RenderContext::SetMatrix(RenderContext::Model, saved);
    // The earlier cull mode is not saved, so callers find it at 2 afterwards.
    RenderContext::SetCullMode(2);
}

// A count of zero returns a default box and does not touch models.
AABoundingBox SceneBounds(const Model* models, int count, const QHash<int, QMatrix4x4>& nodeTransforms)
{
    AABoundingBox bounds;
    for (int i = 0; i < count; ++i)
        bounds = bounds.United(models[i].BoundingBox(nodeTransforms));
    return bounds;
}

// A negative offset pulls filled polygons nearer in depth. The offset is only switched on here and
// stays on after the call.
void SetPolygonOffsetFill(bool towardsViewer)
{
    const float offset = towardsViewer ? -0.25f : 0.25f;
    RenderContext::SetPolygonOffset(true, offset, offset);
}

} // namespace ka::SceneDepthDraw
