#include "shrink/ShrinkRenderer.h"

#include "gl/IndexBuffer.h"
#include "gl/RenderContext.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "shrink/Shrinkwrap.h"

#include <QColor>
#include <QVector2D>

namespace ka {

namespace {

constexpr int kShrinkPrimitiveTriangles = 0;
constexpr int kShrinkPrimitiveLines = 3;
constexpr int kShrinkLockWrite = 2;
constexpr int kShrinkAllArrays = Shrinkwrap::PositionsChanged | Shrinkwrap::NormalsChanged | Shrinkwrap::UVsChanged |
                                 Shrinkwrap::TrianglesChanged | Shrinkwrap::LinesChanged;

bool ShrinkArrayFits(const QSharedPointer<VertexArray>& array, const Shrinkwrap& film)
{
    const auto& bindings = array->Bindings();
    const auto& indices = array->IndexBuffers();
    const int lines = film.LineCount();
    return !bindings.isEmpty() && bindings.first().buffer &&
           bindings.first().buffer->VertexCount() == film.VertexCount() &&
           bindings.size() == (film.HasNormals() ? 3 : 2) && !indices.isEmpty() && indices.first() &&
           indices.first()->Count() == qint64(film.TriangleCount()) * 3 &&
           indices.size() == (lines != 0 ? 2 : 1) && (lines == 0 || indices[1]->Count() == qint64(lines) * 2);
}

void FillShrinkVertexBuffer(const QSharedPointer<VertexBuffer>& buffer, const std::vector<float>& values,
                            int components, int vertices)
{
    buffer->Lock(kShrinkLockWrite, 0, VertexBuffer::ToEnd);
    const float* v = values.data();
    for (int i = 0; i < vertices; ++i, v += components) {
        if (components == 3)
            buffer->Add(v[0], v[1], v[2]);
        else
            buffer->Add(v[0], v[1]);
    }
    buffer->Unlock();
}

void FillShrinkIndexBuffer(const QSharedPointer<IndexBuffer>& buffer, const std::vector<quint32>& values)
{
    buffer->Lock(kShrinkLockWrite, 0, qint64(values.size()));
    buffer->Add(values.data(), qint64(values.size()));
    buffer->Unlock();
}

} // namespace

ShrinkRenderer::ShrinkRenderer() = default;
ShrinkRenderer::~ShrinkRenderer() = default;

QSharedPointer<VertexArray> ShrinkRenderer::VertexArrayFor(Shrinkwrap* film)
{
    const auto found = m_arrays.constFind(film);
    if (found != m_arrays.constEnd() && ShrinkArrayFits(*found, *film))
        return *found;

    // Index buffers are sized from the counts, so a film whose vertex count stayed but whose
    // triangle or line count changed needs new buffers too, or the upload would run past them.
    const int vertices = film->VertexCount();
    QSharedPointer<VertexArray> array = VertexArray::Create();
    array->AddVertexBuffer(VertexBuffer::Make("3f", vertices, 1), ShaderProgram::DefaultAttributes(QStringLiteral("a_vertex")), 0);
    array->AddVertexBuffer(VertexBuffer::Make("2f", vertices, 0),
                           ShaderProgram::DefaultAttributes(QStringLiteral("a_multitexcoord0")), 0);
    if (film->HasNormals())
        array->AddVertexBuffer(VertexBuffer::Make("3f", vertices, 1), ShaderProgram::DefaultAttributes(QStringLiteral("a_normal")), 0);
    array->AddIndexBuffer(IndexBuffer::Create(true, qint64(film->TriangleCount()) * 3, false));
    if (film->LineCount() != 0)
        array->AddIndexBuffer(IndexBuffer::Create(true, qint64(film->LineCount()) * 2, false));
    array->SetIndexBuffer(0);
    // A replacement holds nothing yet while the film may have raised only what it changed: every
    // array goes up again. On first sight the film's own flags say what is ready to upload.
    if (found != m_arrays.constEnd())
        film->SetChangeFlags(film->ChangeFlags() | kShrinkAllArrays);
    m_arrays.insert(film, array);
    return array;
}

void ShrinkRenderer::UpdateBuffers(Shrinkwrap* film, const QSharedPointer<VertexArray>& array)
{
    int flags = film->ChangeFlags();
    if (flags == 0)
        return;
    const auto& bindings = array->Bindings();
    const int vertices = film->VertexCount();
    if (flags & Shrinkwrap::PositionsChanged) {
        m_scratch.resize(size_t(vertices) * 3);
        film->GetVertices(m_scratch.data());
        FillShrinkVertexBuffer(bindings[0].buffer, m_scratch, 3, vertices);
        flags &= ~Shrinkwrap::PositionsChanged;
    }
    if (flags & Shrinkwrap::UVsChanged) {
        m_scratch.resize(size_t(vertices) * 2);
        film->GetUVs(m_scratch.data());
        FillShrinkVertexBuffer(bindings[1].buffer, m_scratch, 2, vertices);
        flags &= ~Shrinkwrap::UVsChanged;
    }
    if (flags & Shrinkwrap::NormalsChanged) {
        if (bindings.size() == 3) {
            m_scratch.resize(size_t(vertices) * 3);
            film->GetNormals(m_scratch.data());
            FillShrinkVertexBuffer(bindings[2].buffer, m_scratch, 3, vertices);
        }
        flags &= ~Shrinkwrap::NormalsChanged;
    }
    if (flags & Shrinkwrap::TrianglesChanged) {
        m_indexScratch.resize(size_t(film->TriangleCount()) * 3);
        film->GetTriangles(m_indexScratch.data());
        FillShrinkIndexBuffer(array->IndexBuffers()[0], m_indexScratch);
        flags &= ~Shrinkwrap::TrianglesChanged;
    }
    if (flags & Shrinkwrap::LinesChanged) {
        if (array->IndexBuffers().size() > 1) {
            m_indexScratch.resize(size_t(film->LineCount()) * 2);
            film->GetLines(m_indexScratch.data());
            FillShrinkIndexBuffer(array->IndexBuffers()[1], m_indexScratch);
        }
        flags &= ~Shrinkwrap::LinesChanged;
    }
    film->SetChangeFlags(flags);
}

void ShrinkRenderer::Draw(Shrinkwrap* const* films, int count, const QSharedPointer<Texture>& environment,
                          const Viewport& viewport, int pass)
{
    if (count < 1 || !films)
        return;
    if (!m_filmProgram) {
        m_filmProgram = ShaderProgram::Create(QStringLiteral(":/resource/shrinkshader"));
        m_noLightProgram = ShaderProgram::Create(QStringLiteral(":/resource/nolight"));
        m_shinyProgram = ShaderProgram::Create(QStringLiteral(":/resource/shrinkshader_shiny"));
        m_normalsProgram = ShaderProgram::Create(QStringLiteral(":/resource/normalshader"));
    }
    RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());

    for (int f = 0; f < count; ++f) {
        Shrinkwrap* film = films[f];
        // A film with nothing to draw gets no buffers: GL has no use for empty ones.
        if (!film || film->VertexCount() <= 0 || film->TriangleCount() <= 0)
            continue;
        const QSharedPointer<VertexArray> array = VertexArrayFor(film);
        UpdateBuffers(film, array);

        const bool shiny = array->Bindings().size() == 3;
        if (shiny && pass == 0)
            continue;
        const QSharedPointer<ShaderProgram>& program = shiny ? m_shinyProgram : m_filmProgram;
        if (shiny)
            RenderContext::BindTexture(environment, program->GetTextureUnit(QStringLiteral("us_ambSpec")));
        RenderContext::UseProgram(program);
        RenderContext::SetBlendMode(1);
        program->SetUniform("u_colour", shiny ? QColor(0, 128, 0, 128) : QColor(0, 255, 0, 128));
        program->SetUniform("u_minmax", film->LabelURange());
        RenderContext::SetTextureMatrix(0, film->TextureMatrix());
        RenderContext::SetCullMode(pass == 0 ? 1 : 2);
        array->SetIndexBuffer(0);
        RenderContext::Draw(kShrinkPrimitiveTriangles, array);

        if (pass == 1) {
            const int flags = viewport.GetFlags();
            if ((flags & Viewport::DrawNormals) && shiny) {
                RenderContext::UseProgram(m_normalsProgram);
                m_normalsProgram->SetUniform("u_colour", Qt::blue);
                m_normalsProgram->SetUniform("u_normallen", 10.0f);
                RenderContext::Draw(kShrinkPrimitiveTriangles, array);
            }
            if ((flags & Viewport::Wireframe) && array->IndexBuffers().size() > 1) {
                RenderContext::UseProgram(m_noLightProgram);
                m_noLightProgram->SetUniform("u_baseColour", Qt::black);
                RenderContext::SetBlendMode(0);
                array->SetIndexBuffer(1);
                RenderContext::Draw(kShrinkPrimitiveLines, array);
                array->SetIndexBuffer(0);
            }
        }
        if (pass == 0)
            RenderContext::SetCullMode(2);
    }
}

} // namespace ka
