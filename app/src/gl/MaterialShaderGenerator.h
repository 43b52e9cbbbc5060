#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace ka {

class Material;
class Mesh;
class ShaderProgram;

/// \brief Writes the GLSL of every material program at run time and builds the program.
///
/// The scene is drawn with one program per material and mesh vertex layout, so the text holds
/// only what that material uses: a uniform or sampler per channel in use, coordinate varyings
/// only for the sets the mesh has, a tangent frame only where normal map, roughness, lenticular
/// or holographic effects need one, and the transparency pass asked for. Lighting is image based
/// only (irradiance and prefiltered environment cube maps). Label meshes get a geometry stage
/// that builds the tangent frame per triangle and drops triangles outside the label.
///
/// Nothing is cached here; the scene renderer keeps the programs per MeshMaterialKey.
class MaterialShaderGenerator
{
public:
    /// Variant flags handed to the text writers.
    enum Flags : int {
        GeometryVariant = 1,
        SeamlessFlag = 2,
        FirstLayer = 4,   ///< discard behind the opaque scene; premultiplied, carries 1 - alpha
        PeelLayer = 8,    ///< also discard at or in front of the previous layer; premultiplied
        NormalOutput = 0x10, ///< view-space normal to the second output
    };

    /// Two-stage program for an ordinary mesh; options are the renderer's draw modes (bits 0-2).
    static QSharedPointer<ShaderProgram> CreateProgram(const Mesh& mesh, const Material& material, int options);
    /// Three-stage program for a label mesh.
    static QSharedPointer<ShaderProgram> CreateGeometryProgram(const Mesh& mesh, const Material& material,
                                                               int options);

    /// The variant flags of each assembly operation.
    static int TwoStageFlags(const Mesh& mesh, const Material& material, int options);
    static int GeometryFlags(int options);

    static QStringList VertexSource(const Mesh& mesh, const Material& material, int flags);
    static QStringList GeometrySource(const Mesh& mesh, const Material& material, int flags);
    /// Writes "us_lent" into properties when the lenticular channel is in use.
    static QStringList FragmentSource(const Mesh& mesh, const Material& material, int flags,
                                      QMap<QString, QVariant>& properties);
    static QStringList UvVaryings(const Mesh& mesh, const Material& material, const QString& prefix, int flags,
                                  bool out);

    /// counts are the component counts of the mesh's coordinate sets.
    static bool NeedsTangentFrame(const QVector<quint32>& counts, const Material& material, int flags);
    static bool HasHolographicTexture(const Material& material);
    /// The GLSL function GetHolographic, each line ending in a line feed.
    static QString HolographicFunction(int imageCount);

    /// printf formatting with C-locale numbers whatever the process locale, split into lines at
    /// line feeds (empty parts kept). A piece must stay below 1 KiB.
    static void AppendFormatted(QStringList& lines, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    /// Builds a program from stage texts (an empty geometry list for two stages) and copies the
    /// properties into it. When building fails and debugging is on (ZUNO_DEBUG), the texts are
    /// written to "temp.vs", "temp.gs" and "temp.fs" in DebugDumpFolder() first; the error is
    /// rethrown either way.
    static QSharedPointer<ShaderProgram> Build(const QStringList& vertex, const QStringList& geometry,
                                               const QStringList& fragment,
                                               const QMap<QString, QVariant>& properties);
    /// Owner-only folder under the application data folder.
    static QString DebugDumpFolder();

    /// Test hook: the texture-unit count the lenticular budget uses; -1 reads the current context.
    static void OverrideTextureUnits(int units);
};

} // namespace ka
