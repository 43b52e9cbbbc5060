#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QLineF>
#include <QPointF>
#include <QString>
#include <QVector>

namespace ka {

/// \brief Reads a die-line in the CF2 die-making exchange format as cut and crease lines.
///
/// All work happens in the constructor: the main section's lines and arcs (arcs broken into short
/// lines) and the sub-blocks its C records place (and those their own C records place, up to
/// kMaxNesting deep), scaled (mirrored by negative factors), rotated and moved as the records say.
/// Type 2 lines are creases; types 0, 1, 3 and 4 (and negative ones) cuts; higher types are
/// dropped. Coordinates come out in millimetres, flipped top to bottom for the y-down editors
/// while keeping the drawing's extent and position. A file that cannot be read, has no MAIN
/// section, ends inside a section, or goes past one of the limits below throws ka::Exception.
class Cf2Reader
{
public:
    explicit Cf2Reader(const QString& path);
    ~Cf2Reader();

    /// Copies of the cut lines (sub-block lines first, in the order of their calls, then the main
    /// section's own lines) and of the crease lines.
    void GetLines(QVector<QLineF>& cutLines, QVector<QLineF>& creaseLines) const;

    /// The arc from start to end about centre, counter-clockwise in the file's y-up coordinates
    /// when direction is positive (its points then run from the end back to the start), clockwise
    /// otherwise; the radius is the distance from the centre to the end. Equal start and end points
    /// make a full circle.
    static QVector<QPointF> ArcToPoints(const QPointF& start, const QPointF& end, const QPointF& centre,
                                        int direction);

    /// Sub-blocks placed inside sub-blocks deeper than this are refused as damaged.
    static constexpr int kMaxNesting = 16;
    /// A drawing (or one sub-block) of more lines than this, each placed line counted once, is
    /// refused as damaged; so is one of more line and arc records than a DXF drawing may hold
    /// entities (DxfImporter::kMaxEntities), each placed record counted once.
    static constexpr int kMaxLines = 4000000;
    /// A file line longer than this many characters is refused as damaged (real records are a
    /// few dozen characters).
    static constexpr int kMaxLineLength = 4096;
    /// A file that defines more sub-blocks than this, or places sub-blocks more often than
    /// kMaxPlacements, is refused as damaged.
    static constexpr int kMaxSubBlocks = 10000;
    static constexpr int kMaxPlacements = 50000;
    /// A file of more text lines than this is refused while it is read: more than the line and
    /// arc records a drawing may hold (DxfImporter::kMaxEntities, 250000) with the section, sub-block
    /// and header lines around them.
    static constexpr int kMaxFileLines = 250000 + 2 * kMaxSubBlocks + 10000;

private:
    struct Lines
    {
        QVector<QLineF> cut;
        QVector<QLineF> crease;
        int records = 0; // the line and arc records placed
        int Count() const { return cut.size() + crease.size(); }
    };

    void Parse();
    void ReadMain(int from);
    // The lines of the sub-block a C record calls, searched from line searchFrom on, placed as the
    // record says.
    Lines CallSub(const QList<QByteArray>& call, int searchFrom, int depth);
    // The lines of the block body starting at line from (its nested calls placed), until END.
    Lines ReadSubBody(int from, int depth);
    // One L or A record into lines; false when the record is not one.
    bool AddRecord(const QList<QByteArray>& fields, Lines& lines) const;
    void AddArc(const QPointF& start, const QPointF& end, const QPointF& centre, int direction, int type,
                Lines& lines) const;
    static void AddLine(const QLineF& line, int type, Lines& lines);
    // Appends from to to, counting the lines against kMaxLines and the records against
    // DxfImporter::kMaxEntities.
    void Append(Lines& to, const Lines& from);
    static void FlipVertical(QVector<QLineF>& cut, QVector<QLineF>& crease);
    QList<QByteArray> Fields(int line) const;
    static float Number(const QByteArray& field);

    QString m_path;
    Lines m_drawing;
    float m_unitScale = 1.0f;
    int m_placements = 0;

    // Reading state, released when the constructor returns.
    QList<QByteArray> m_lines;
    QHash<QByteArray, QVector<int>> m_subs; // SUB lines by block name, in file order
    QHash<QPair<int, float>, Lines> m_bodies; // block bodies by first line and unit scale
};

} // namespace ka
