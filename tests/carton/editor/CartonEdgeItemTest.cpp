/*
 * Draws one horizontal line per edge type and state into an offscreen grab of a view and compares
 * the colour at the middle of each line. The lines share one scene and are told apart by their
 * height, which is recorded beside each case while the scene is filled.
 */
#include "carton/editor/CartonEdgeItem.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>

#include <vector>

namespace {

using ka::CartonEdgeItem;

// The item comes back without an owner; adding it to a scene hands it over.
CartonEdgeItem* Edge(const QVector<QLineF>& lines, int type)
{
    auto* edge = new CartonEdgeItem(0);
    edge->SetEdgeLines(lines);
    edge->edgeType = type;
    return edge;
}

TEST(CartonEdgeItemTest, DrawnInTheColourOfItsType)
{
    QGraphicsScene scene(0, 0, 200, 120);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(200, 120);
    // Antialiasing would blend the line with the background, and the exact colour comparison would
    // fail.
    view.setRenderHint(QPainter::Antialiasing, false);

    struct Case
    {
        const char* what;
        int type;
        bool selected, linkFold, groupMember;
        QColor colour;
    };
    const Case cases[] = {
        {"untyped", CartonEdgeItem::EdgeNone, false, false, false, QColor(0, 0, 0)},
        {"cut", CartonEdgeItem::EdgeCut, false, false, false, QColor(0, 255, 0)},
        {"fold", CartonEdgeItem::EdgeFold, false, false, false, QColor(255, 0, 255)},
        {"crush fold", CartonEdgeItem::EdgeCrushFold, false, false, false, QColor(0, 0, 255)},
        {"linked fold in a curve group", CartonEdgeItem::EdgeCurvedFold, false, true, true, QColor(255, 177, 140)},
        {"selected", CartonEdgeItem::EdgeFold, true, false, false, QColor(255, 0, 0)},
        {"selected curve-group member", CartonEdgeItem::EdgeFold, true, false, true, QColor(210, 255, 210)},
        {"bridge", CartonEdgeItem::EdgeBridge, false, false, false, QColor(143, 94, 0)},
    };
    int y = 10;
    std::vector<std::pair<const Case*, int>> rows;
    for (const Case& c : cases) {
        CartonEdgeItem* edge = Edge({QLineF(10, y, 190, y)}, c.type);
        // Must come before setSelected, which has no effect on an item that is not selectable.
        edge->setFlag(QGraphicsItem::ItemIsSelectable);
        edge->linkFold = c.linkFold;
        edge->curveGroupEdge = c.groupMember;
        scene.addItem(edge);
        edge->setSelected(c.selected);
        rows.emplace_back(&c, y);
        y += 13;
    }
    view.show();
    const QImage image = view.grab().toImage();
    for (const auto& [c, row] : rows) {
        // Halfway along the line, away from its ends at 10 and 190.
        const QPoint at = view.mapFromScene(QPointF(100, row));
        EXPECT_EQ(QColor(image.pixel(at)), c->colour) << c->what;
    }
}

} // namespace
