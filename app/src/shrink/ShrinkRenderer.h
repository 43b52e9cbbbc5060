#pragma once

#include <QHash>
#include <QSharedPointer>
#include <vector>

namespace ka {

class ShaderProgram;
class Shrinkwrap;
class Texture;
class VertexArray;
class Viewport;

/// \brief Draws shrink films in an OpenGL view: a translucent green skin, more opaque outside the
/// label's u range, a shiny variant with environment reflections for films with normals, and on
/// request the films' normals and links.
///
/// One vertex array per film lives from frame to frame; only the buffers whose change flags the
/// film raised are filled again. Everything runs with the owning view's context current.
class ShrinkRenderer
{
public:
    ShrinkRenderer();
    ~ShrinkRenderer();
    ShrinkRenderer(const ShrinkRenderer&) = delete;
    ShrinkRenderer& operator=(const ShrinkRenderer&) = delete;

    /// Pass 0 (before the scene's models) draws the inside of films without normals; pass 1 draws
    /// the outside, shiny films, and the normals (render flag 16) and links (render flag 8).
    /// Null films are skipped. environment may be null (no reflections).
    void Draw(Shrinkwrap* const* films, int count, const QSharedPointer<Texture>& environment,
              const Viewport& viewport, int pass);

    /// The film's vertex array, made anew when the film's vertex, triangle or line count or its
    /// normals no longer fit the one kept; a replacement gets every change flag raised so that it
    /// is filled whole.
    QSharedPointer<VertexArray> VertexArrayFor(Shrinkwrap* film);
    /// Fills the buffers whose change flags are set and clears those flags; bits above the five
    /// array bits are kept.
    void UpdateBuffers(Shrinkwrap* film, const QSharedPointer<VertexArray>& array);

private:
    QSharedPointer<ShaderProgram> m_filmProgram;
    QSharedPointer<ShaderProgram> m_noLightProgram;
    QSharedPointer<ShaderProgram> m_shinyProgram;
    QSharedPointer<ShaderProgram> m_normalsProgram;
    QHash<const Shrinkwrap*, QSharedPointer<VertexArray>> m_arrays;
    /// Reused between uploads, so a simulation step costs no allocation once it has grown.
    std::vector<float> m_scratch;
    std::vector<quint32> m_indexScratch;
};

} // namespace ka
