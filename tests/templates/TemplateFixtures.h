#pragma once

#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "templates/TemplateBase.h"

#include <QColor>
#include <QVector>

namespace ka::testing {

/// A template dialog without a dialog: the framework's members made reachable for the tests.
class TestTemplate : public TemplateBase
{
public:
    using TemplateBase::TemplateBase;
    void Initialise() override {}
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    void Reset() override {}
    void RelayoutArtwork() override { ++relayouts; }

    int relayouts = 0;

    using TemplateBase::m_baseMaterialIndex;
    using TemplateBase::m_baseMeshIndex;
    using TemplateBase::m_bottomSealHeight;
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_hasRoundedCorners;
    using TemplateBase::m_cornerScale;
    using TemplateBase::m_cornerStartOffset;
    using TemplateBase::m_height;
    using TemplateBase::m_layoutMaterial;
    using TemplateBase::m_leftSealWidth;
    using TemplateBase::m_model;
    using TemplateBase::m_modelBreaks;
    using TemplateBase::m_modelBreaks2;
    using TemplateBase::m_textureBreaks2;
    using TemplateBase::m_modelMaterial;
    using TemplateBase::m_preview;
    using TemplateBase::m_rearSealWidth;
    using TemplateBase::m_rightSealWidth;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_tapMeshIndex;
    using TemplateBase::m_templateFile;
    using TemplateBase::m_templateName;
    using TemplateBase::m_templateType;
    using TemplateBase::m_textureBreaks;
    using TemplateBase::m_topSealHeight;
    using TemplateBase::m_unfoldedHeightAddition;
    using TemplateBase::m_uvReferencePositions;
    using TemplateBase::m_width;
    using TemplateBase::m_internalUpdate;
    using TemplateBase::m_sidePanelDepth;
    using TemplateBase::m_origSidePanelDepth;
    using TemplateBase::m_fillAmount;
    using TemplateBase::m_pegShape;
    using TemplateBase::m_topShape;
    using TemplateBase::m_lockType;
};

/// Columns and rows of the code-coloured test pack: a 100 x 100 panel whose outer rows and columns
/// are the seal bands, with the reference vertices one row or column inside.
inline const QVector<float>& PackColumns()
{
    static const QVector<float> columns{0.0f, 5.0f, 95.0f, 100.0f};
    return columns;
}

inline const QVector<float>& PackRows()
{
    static const QVector<float> rows{0.0f, 5.0f, 50.0f, 95.0f, 100.0f};
    return rows;
}

inline int PackVertex(int row, int column)
{
    return row * PackColumns().size() + column;
}

/// The code colour of a grid vertex; white is plain body.
inline QColor PackColour(int row, int column, bool withReferences)
{
    const QColor white(255, 255, 255);
    const int last = PackColumns().size() - 1;
    if (row == 4)
        return column == 0 ? QColor(49, 0, 0) : column == last ? QColor(100, 0, 0) : QColor(255, 0, 0);
    if (row == 0)
        return column == 0 ? QColor(0, 0, 49) : column == last ? QColor(0, 0, 100) : QColor(0, 0, 255);
    if (column == 0)
        return QColor(0, 255, 255);
    if (column == last)
        return QColor(255, 0, 255);
    if (!withReferences)
        return white;
    if (row == 3 && column == 1)
        return QColor(0, 255, 0);
    if (row == 1 && column == 1)
        return QColor(255, 255, 0);
    if (row == 2 && column == 1)
        return QColor(0, 128, 128);
    if (row == 2 && column == 2)
        return QColor(128, 0, 128);
    return white;
}

/// The test pack as mesh 0 (a grid of quads facing +z, u along x), one node, one material.
inline Model CodedPackModel(bool withReferences = true)
{
    Mesh mesh;
    mesh.name = QStringLiteral("Body");
    QVector<QColor> colours;
    QVector<QVector3D> uvs;
    for (int r = 0; r < PackRows().size(); ++r) {
        for (int c = 0; c < PackColumns().size(); ++c) {
            mesh.vertices.append(QVector3D(PackColumns()[c], PackRows()[r], 0.0f));
            mesh.normals.append(QVector3D(0, 0, 1));
            colours.append(PackColour(r, c, withReferences));
            uvs.append(QVector3D(PackColumns()[c] / 100.0f, PackRows()[r] / 100.0f, 0.0f));
        }
    }
    for (int r = 0; r + 1 < PackRows().size(); ++r) {
        for (int c = 0; c + 1 < PackColumns().size(); ++c) {
            const uint a = uint(PackVertex(r, c));
            const uint b = uint(PackVertex(r, c + 1));
            const uint d = uint(PackVertex(r + 1, c));
            const uint e = uint(PackVertex(r + 1, c + 1));
            mesh.faces.AddTriangle(a, b, e);
            mesh.faces.AddTriangle(a, e, d);
        }
    }
    mesh.colors = {colours};
    mesh.textureCoords = {uvs};
    mesh.numUVComponents = {2};
    Model model;
    model.meshes = {mesh};
    Material material;
    material.SetName(QStringLiteral("Pack"));
    material.SetSource(Material::Diffuse, Material::ColourSource(QColor(40, 120, 200)));
    model.materials = {material};
    Node root;
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    return model;
}

} // namespace ka::testing
