#pragma once

#include <QSharedPointer>

namespace ka {

class ShaderProgram;
class Texture;

/// \brief The last step of a view's frame: copies the finished colour texture into the bound
/// target through the FXAA filter, opaque or with its alpha filtered too (transparent backgrounds).
///
/// The programs are made at the first Apply in the caller's context; one context per pass.
class FxaaPass
{
public:
    FxaaPass() = default;
    ~FxaaPass();
    FxaaPass(const FxaaPass&) = delete;
    FxaaPass& operator=(const FxaaPass&) = delete;

    /// Draws over the whole current viewport; leaves the depth test on with LEQUAL.
    void Apply(const QSharedPointer<Texture>& source, bool keepAlpha);
    void CreatePrograms();

    QSharedPointer<ShaderProgram> RgbProgram() const { return m_rgb; }
    QSharedPointer<ShaderProgram> RgbaProgram() const { return m_rgba; }

private:
    QSharedPointer<ShaderProgram> m_rgb;
    QSharedPointer<ShaderProgram> m_rgba;
};

} // namespace ka
