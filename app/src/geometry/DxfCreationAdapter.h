#pragma once

#include <dl_creationadapter.h>

#include <QPointF>
#include <QString>
#include <QTransform>

#include <map>
#include <memory>
#include <vector>

namespace ka {

class DxfEntity;

/// \brief Receives one DXF drawing from the reader library and turns it into importer entities.
///
/// Lives for one read. Entities inside block definitions are kept with their block; block
/// references are expanded in place by Finish (position, scale, rotation, rows and columns, nested
/// references), so every entity ends up where the drawing shows it. Finish also gives every entity
/// the colour it is drawn in: by layer through the LAYER table, by block from the inserting
/// reference (entities on layer "0" inside a block take the reference's layer). Values out of any
/// sensible range end the read in Finish with a ka::Exception.
class DxfCreationAdapter : public DL_CreationAdapter
{
public:
    DxfCreationAdapter();
    ~DxfCreationAdapter() override;

    DxfCreationAdapter(const DxfCreationAdapter&) = delete;
    DxfCreationAdapter& operator=(const DxfCreationAdapter&) = delete;

    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addEllipse(const DL_EllipseData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void addSpline(const DL_SplineData& data) override;
    void addControlPoint(const DL_ControlPointData& data) override;
    void addFitPoint(const DL_FitPointData& data) override;
    void addKnot(const DL_KnotData& data) override;
    void addLayer(const DL_LayerData& data) override;
    void addInsert(const DL_InsertData& data) override;
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void endEntity() override;
    void endSequence() override;
    using DL_CreationAdapter::setVariableInt;
    void setVariableInt(const std::string& key, int value, int code) override;

    /// The drawing's entities in reading order with every block reference expanded where it stands.
    /// Throws ka::Exception (naming fileName) for out-of-range values, a block that refers to
    /// itself, nesting beyond 32 levels, or a drawing that expands beyond the importer's limit.
    std::vector<std::unique_ptr<DxfEntity>> Finish(const QString& fileName);

    /// $INSUNITS as read (0 to 20), 0 when absent.
    int UnitCode() const { return m_unitCode; }

private:
    struct Insert
    {
        QString block;
        QPointF point;
        double scaleX = 1.0;
        double scaleY = 1.0;
        double angle = 0.0;
        int columns = 1;
        int rows = 1;
        double columnSpacing = 0.0;
        double rowSpacing = 0.0;
        QTransform plane;
        int colourNumber = 256;
    };
    struct Item
    {
        std::unique_ptr<DxfEntity> entity;
        std::unique_ptr<Insert> insert;
        QString layer; // upper case: layer names ignore case
    };
    // What a block reference hands down to the entities it brings in.
    struct Inherited
    {
        int colourNumber = 0; // for colour by block (0 at the top: no reference)
        QString layer;        // for entities on layer "0"; empty at the top
    };
    struct Block
    {
        QPointF base;
        std::vector<Item> items;
    };

    // Colour from the current attributes; appended to the drawing or the open block.
    DxfEntity* Add(std::unique_ptr<DxfEntity> entity);
    // The entity plane of the current extrusion direction, lifted by elevation along it.
    QTransform Plane(double elevation) const;
    // False (and the read marked as out of range) unless every value is finite and of sane size.
    bool InRange(std::initializer_list<double> values);
    void Expand(const std::vector<Item>& items, const QTransform& placement, const Inherited& inherited, int depth,
                std::vector<QString>& open, std::vector<std::unique_ptr<DxfEntity>>& out, qint64& work,
                const QString& fileName) const;
    // The colour number an item of that colour number and layer is drawn in: by layer and by
    // block resolved (1 to 255; 0 for by block outside any reference).
    int ResolvedColour(int colourNumber, const QString& layer, const Inherited& inherited) const;
    // The layer an item of layer is drawn on: inside a block, layer "0" is the reference's.
    static QString ResolvedLayer(const QString& layer, const Inherited& inherited);

    DxfEntity* m_currentSpline = nullptr;
    DxfEntity* m_currentPolyline = nullptr;
    int m_unitCode = 0;
    std::vector<Item> m_drawing;
    std::map<QString, Block> m_blocks; // by upper-case name: block names ignore case
    std::map<QString, int> m_layerColours; // LAYER table, by upper-case name
    std::vector<Item>* m_target = &m_drawing;
    bool m_outOfRange = false;
};

} // namespace ka
