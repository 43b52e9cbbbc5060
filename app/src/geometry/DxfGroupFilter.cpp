/*
 * Rewrites a DXF text as a smaller one that holds the unit variable, the layer entries, the block
 * definitions and the entity kinds the importer reads. DxfSplitGroups first cuts the whole file
 * into pairs of code and value, while DxfSizeCounter throws as soon as a limit is passed.
 * FilterDxfText then walks the groups with the current section as its state and copies what is
 * kept through the append functions, which check numbers and recompute list counts. Group values
 * mostly point into the caller's bytes, so those must stay alive and unchanged until the output is
 * built.
 */
#include "geometry/DxfGroupFilter.h"

#include "geometry/DxfImporter.h"
#include "model/core/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ka {

namespace {

// Uses the importer's translation context, so the messages are looked up together with those of
// the importer.
QString DxfFilterTr(const char* text)
{
    return QCoreApplication::translate("ka::DxfImporter", text);
}

// The reader keeps at most 1023 characters of a line; longer values are cut to this.
constexpr int kDxfMaxValueLength = 1000;

struct DxfGroup
{
    int code = 0;
    // The value stands on the line after the code, which is why messages about a bad value name
    // line + 1.
    QByteArray value;
    int line = 0; // line of the group code, from 1
};

// The entity kinds the importer reads, and the block brackets around them.
bool DxfKeptEntity(const QByteArray& type)
{
    static const QSet<QByteArray> kept = {"LINE",   "ARC",    "CIRCLE",  "ELLIPSE", "LWPOLYLINE", "POLYLINE",
                                          "VERTEX", "SEQEND", "SPLINE",  "INSERT",  "BLOCK",      "ENDBLK"};
    return kept.contains(type);
}

// Together with DxfIsIntegerCode this decides which values are checked as numbers. Codes in
// neither set, such as 8 for the layer name, pass as text.
bool DxfIsRealCode(int code)
{
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239);
}

bool DxfIsIntegerCode(int code)
{
    return (code >= 60 && code <= 99) || (code >= 160 && code <= 179) || (code >= 270 && code <= 289)
           || (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 420 && code <= 429);
}

// The bounds of value without surrounding blanks.
void DxfTrim(const QByteArray& value, int& from, int& to)
{
    from = 0;
    to = value.size();
    while (from < to && (value[from] == ' ' || value[from] == '\t'))
        ++from;
    while (to > from && (value[to - 1] == ' ' || value[to - 1] == '\t'))
        --to;
}

// The number must fill the whole value apart from outer blanks: "12,5" is accepted as 12.5, while
// "12.5mm" and an empty value are not.
bool DxfParsesAsReal(const QByteArray& value)
{
    int from = 0, to = 0;
    DxfTrim(value, from, to);
    if (from == to)
        return false;
    // The copy also supplies the terminating zero strtod needs; a value that points into the file
    // data has none at its end.
    std::string text(value.constData() + from, size_t(to - from));
    std::replace(text.begin(), text.end(), ',', '.'); // as the reader does
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Accepts an optional sign and decimal digits, nothing else; a sign alone or an empty value fails.
// The result is written on success only.
bool DxfParsesAsInteger(const QByteArray& value, long long* result = nullptr)
{
    int from = 0, to = 0;
    DxfTrim(value, from, to);
    int i = from;
    bool negative = false;
    if (i < to && (value[i] == '-' || value[i] == '+'))
        negative = value[i++] == '-';
    if (i == to)
        return false;
    long long n = 0;
    for (; i < to; ++i) {
        if (value[i] < '0' || value[i] > '9')
            return false;
        // Capping at 2^40 keeps a long run of digits from overflowing, since ten times the cap
        // still fits. Such a value passes as an integer, clamped, and the caller has to check its
        // range.
        n = std::min<long long>(n * 10 + (value[i] - '0'), 1LL << 40);
    }
    if (result)
        *result = negative ? -n : n;
    return true;
}

// Counts the drawing's entities and their points as the groups are split, so a file made of
// millions of them is refused after the first few hundred thousand, not after all are stored.
class DxfSizeCounter
{
public:
    explicit DxfSizeCounter(const QString& name) : m_name(name) {}

    // Must see the groups in file order, as the meaning of 10 and 11 depends on the entity begun
    // last. A 10 starts a vertex of an LWPOLYLINE or a control point of a SPLINE, an 11 a fit
    // point. All sections are counted, and a block's entities count once, however often it is
    // inserted.
    void Group(int code, const QByteArray& value)
    {
        if (code == 0) {
            EntityStart(value);
        } else if ((code == 10 && (m_kind == LwPolyline || m_kind == Spline)) || (code == 11 && m_kind == Spline)) {
            Point();
        }
    }

private:
    enum Kind { Other, Polyline, LwPolyline, Spline };

    void EntityStart(const QByteArray& type)
    {
        // Returns before m_kind is reset, so the following VERTEX still belongs to the same
        // POLYLINE. The next 0 group of another type, such as SEQEND, ends it.
        if (type == "VERTEX") {
            if (m_kind == Polyline)
                Point();
            return;
        }
        static const QSet<QByteArray> counted = {"LINE", "ARC", "CIRCLE", "ELLIPSE", "INSERT"};
        m_entityPoints = 0;
        m_kind = type == "POLYLINE" ? Polyline : type == "LWPOLYLINE" ? LwPolyline : type == "SPLINE" ? Spline : Other;
        // Types that are not counted still pass the reset above, so their 10 groups are not taken
        // for points of the previous entity.
        if (m_kind == Other && !counted.contains(type))
            return;
        if (++m_entities > DxfImporter::kMaxEntities)
            throw Exception(DxfFilterTr("%1 expands to more than %2 drawing entities.").arg(m_name).arg(DxfImporter::kMaxEntities), 1);
    }

    void Point()
    {
        // Control and fit points of a spline share this count. It is tested ahead of the general
        // limit so that a spline gets its own message.
        if (m_kind == Spline && m_entityPoints + 1 > DxfImporter::kMaxSplinePoints)
            throw Exception(DxfFilterTr("%1 has a spline of more than %2 control or fit points.")
                                .arg(m_name)
                                .arg(DxfImporter::kMaxSplinePoints),
                            1);
        if (++m_entityPoints > DxfImporter::kMaxEntityPoints)
            throw Exception(DxfFilterTr("%1 has a polyline or spline of more than %2 points.")
                                .arg(m_name)
                                .arg(DxfImporter::kMaxEntityPoints),
                            1);
        // Never reset, unlike m_entityPoints: it sums the points of the whole file.
        if (++m_points > DxfImporter::kMaxDrawingPoints)
            throw Exception(DxfFilterTr("%1 holds more than %2 polyline and spline points.")
                                .arg(m_name)
                                .arg(DxfImporter::kMaxDrawingPoints),
                            1);
    }

    QString m_name;
    Kind m_kind = Other;
    int m_entities = 0;
    int m_entityPoints = 0;
    int m_points = 0;
};

// Splits the file into groups up to and including the EOF group. The values point into data.
std::vector<DxfGroup> DxfSplitGroups(const QByteArray& data, const QString& fileName)
{
    const QString name = QDir::toNativeSeparators(fileName);
    DxfSizeCounter counter(name);
    std::vector<DxfGroup> groups;
    // A rough guess of 16 bytes per group to save reallocations; the list still grows when groups
    // are shorter.
    groups.reserve(size_t(data.size() / 16));
    int lineNumber = 0;
    // Left in place, the mark would make the first code unreadable and the file would be refused
    // as not being DXF text.
    int pos = data.startsWith("\xEF\xBB\xBF") ? 3 : 0; // a byte-order mark some writers put first
    const int size = data.size();
    const char* bytes = data.constData();
    // Yields the next line without its line end and trailing blanks, and false at the end of the
    // data. A last line without a newline still counts.
    auto nextLine = [&](QByteArray& out) {
        if (pos >= size)
            return false;
        const char* found = static_cast<const char*>(std::memchr(bytes + pos, '\n', size_t(size - pos)));
        const int end = found ? int(found - bytes) : size;
        int last = end;
        while (last > pos && (bytes[last - 1] == '\r' || bytes[last - 1] == ' ' || bytes[last - 1] == '\t'))
            --last;
        // Refers to the file's bytes without copying them, which keeps large drawings cheap to
        // split.
        out = QByteArray::fromRawData(bytes + pos, last - pos);
        // Lines with embedded zero bytes are the exception: they get a copy of their own with
        // those bytes removed.
        if (std::memchr(out.constData(), '\0', size_t(out.size())))
            out = QByteArray(out.constData(), out.size()).replace('\0', QByteArray());
        pos = end + 1;
        ++lineNumber;
        return true;
    };
    QByteArray codeLine;
    QByteArray value;
    while (nextLine(codeLine)) {
        const int codeLineNumber = lineNumber;
        long long code = -1;
        // Codes run from 0 to 1071. A failure on the very first line means another kind of file;
        // later on it means damage, which may be no more than one lost line that shifts codes and
        // values.
        if (!DxfParsesAsInteger(codeLine, &code) || code < 0 || code > 1071) {
            if (codeLineNumber == 1)
                throw Exception(DxfFilterTr("%1 is not a DXF text file.").arg(name), 1);
            throw Exception(DxfFilterTr("%1 is corrupt: no group code on line %2.").arg(name).arg(codeLineNumber), 1);
        }
        if (!nextLine(value))
            break; // a code without its value: the file was cut short
        // Leading blanks are not part of a value, as the reader strips them too.
        int lead = 0;
        while (lead < value.size() && (value[lead] == ' ' || value[lead] == '\t'))
            ++lead;
        if (lead > 0)
            value = value.mid(lead);
        // Counted before it is stored, so a file over the limit throws without its remaining
        // groups being split.
        counter.Group(int(code), value);
        groups.push_back({int(code), value, codeLineNumber});
        // Anything after the EOF group is ignored.
        if (code == 0 && value == "EOF")
            return groups;
    }
    // Reached when the data runs out first, also for an empty file.
    throw Exception(DxfFilterTr("%1 is truncated: the drawing ends before its EOF marker.").arg(name), 1);
}

// Writes the code and the value on a line each. Longer values are cut so that the reader cannot
// split one across two reads and take the rest for a group code.
void DxfAppendGroup(std::string& out, int code, const QByteArray& value)
{
    out += std::to_string(code);
    out += '\n';
    out.append(value.constData(), size_t(std::min(value.size(), kDxfMaxValueLength)));
    out += '\n';
}

// Writes one kept entity (groups first .. last, first being its 0 group) with list counts that
// match the groups present, after checking its numbers.
void DxfAppendEntity(std::string& out, const std::vector<DxfGroup>& groups, size_t first, size_t last,
                     const QString& name)
{
    const QByteArray& type = groups[first].value;
    const bool lwpolyline = type == "LWPOLYLINE";
    const bool spline = type == "SPLINE";
    // The names follow the use in polylines and splines. Other kinds fill these counts too, but
    // they are not written out for them.
    int vertices = 0, knots = 0, controls = 0, fits = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const DxfGroup& g = groups[i];
        if ((DxfIsRealCode(g.code) && !DxfParsesAsReal(g.value))
            || (DxfIsIntegerCode(g.code) && !DxfParsesAsInteger(g.value)))
            throw Exception(DxfFilterTr("%1 is corrupt: unreadable number on line %2.").arg(name).arg(g.line + 1), 1);
        if (g.code == 10) {
            ++vertices;
            ++controls;
        } else if (g.code == 40) {
            ++knots;
        } else if (g.code == 11) {
            ++fits;
        }
    }
    // The counts go directly after the type, ahead of the lists, because the reader sizes its
    // arrays when it meets them. A spline that declares 4 control points but has six 10 groups is
    // written with 73 set to 6.
    DxfAppendGroup(out, 0, type);
    if (lwpolyline)
        DxfAppendGroup(out, 90, QByteArray::number(vertices));
    if (spline) {
        DxfAppendGroup(out, 72, QByteArray::number(knots));
        DxfAppendGroup(out, 73, QByteArray::number(controls));
        DxfAppendGroup(out, 74, QByteArray::number(fits));
    }
    bool seenVertex = false;
    for (size_t i = first + 1; i < last; ++i) {
        const DxfGroup& g = groups[i];
        if (g.code == 100 || g.code == 102 || g.code == 999 || g.code >= 1000)
            continue; // class markers, application groups, comments, extended data
        // The file's own counts are dropped here, as the recounted ones are already written and a
        // second one could contradict them.
        if (lwpolyline && g.code == 90)
            continue;
        if (spline && (g.code == 72 || g.code == 73 || g.code == 74))
            continue;
        if (lwpolyline && g.code == 10)
            seenVertex = true;
        if (lwpolyline && g.code == 42 && !seenVertex)
            continue; // a bulge that belongs to no vertex
        DxfAppendGroup(out, g.code, g.value);
    }
}

// The sections the importer reads something of.
bool DxfKeptSection(const QByteArray& section)
{
    return section == "HEADER" || section == "TABLES" || section == "BLOCKS" || section == "ENTITIES";
}

// Of a layer table entry (groups first .. last), the name, flags and colour that colours by
// layer need.
void DxfAppendLayer(std::string& out, const std::vector<DxfGroup>& groups, size_t first, size_t last,
                    const QString& name)
{
    // Other properties of the layer are left out. A negative 62 of a layer that is switched off
    // passes with its sign, which the adapter removes.
    DxfAppendGroup(out, 0, "LAYER");
    for (size_t i = first + 1; i < last; ++i) {
        const DxfGroup& g = groups[i];
        if (g.code != 2 && g.code != 62 && g.code != 70)
            continue;
        if (g.code != 2 && !DxfParsesAsInteger(g.value))
            throw Exception(DxfFilterTr("%1 is corrupt: unreadable number on line %2.").arg(name).arg(g.line + 1), 1);
        DxfAppendGroup(out, g.code, g.code == 2 ? g.value : g.value.trimmed());
    }
}

} // namespace

// Throws when the split fails, a limit is passed or a number that would be used cannot be read;
// otherwise the result ends with an EOF group.
std::string FilterDxfText(const QByteArray& data, const QString& fileName)
{
    const QString name = QDir::toNativeSeparators(fileName);
    const std::vector<DxfGroup> groups = DxfSplitGroups(data, fileName);
    std::string out;
    out.reserve(size_t(data.size()) / 2 + 64);

    QByteArray section;
    size_t i = 0;
    while (i < groups.size()) {
        const DxfGroup& g = groups[i];
        if (g.code == 0 && g.value == "EOF")
            break;
        if (g.code == 0 && g.value == "SECTION") {
            // The name must be the group right after SECTION. Without it the section counts as
            // unnamed, and its content is skipped.
            section = (i + 1 < groups.size() && groups[i + 1].code == 2) ? groups[i + 1].value.trimmed() : QByteArray();
            i += section.isEmpty() ? 1 : 2;
            if (DxfKeptSection(section)) {
                DxfAppendGroup(out, 0, "SECTION");
                DxfAppendGroup(out, 2, section);
            }
            continue;
        }
        if (g.code == 0 && g.value == "ENDSEC") {
            // Written under the same condition as the opening, so the brackets in the output stay
            // paired.
            if (DxfKeptSection(section))
                DxfAppendGroup(out, 0, "ENDSEC");
            // Groups between two sections then belong to none and are dropped.
            section.clear();
            ++i;
            continue;
        }
        if (section == "HEADER") {
            // Header variables: a 9 group naming the variable, then its value groups.
            size_t next = i + 1;
            // A variable ends at the next 9 group or at any 0 group, so the ENDSEC that closes the
            // header is left for the checks above.
            while (next < groups.size() && groups[next].code != 9 && groups[next].code != 0)
                ++next;
            if (g.code == 9 && g.value.trimmed() == "$INSUNITS") {
                for (size_t k = i + 1; k < next; ++k) {
                    if (groups[k].code == 70) {
                        if (!DxfParsesAsInteger(groups[k].value))
                            throw Exception(DxfFilterTr("%1 is corrupt: unreadable number on line %2.")
                                                .arg(name)
                                                .arg(groups[k].line + 1),
                                            1);
                        DxfAppendGroup(out, 9, "$INSUNITS");
                        DxfAppendGroup(out, 70, groups[k].value.trimmed());
                        // The first 70 group is the value; further ones of the same variable are
                        // ignored.
                        break;
                    }
                }
            }
            // At least one past i, so the walk moves on even when the variable has no value
            // groups.
            i = next;
            continue;
        }
        // An entity (or block bracket) runs from its 0 group to the next one.
        size_t next = i + 1;
        while (next < groups.size() && groups[next].code != 0)
            ++next;
        // The section matters as well as the type: the same type name in a section that is not
        // kept is skipped. VERTEX and SEQEND pass as entities of their own, in file order, so they
        // still follow their POLYLINE.
        if (g.code == 0 && (section == "BLOCKS" || section == "ENTITIES") && DxfKeptEntity(g.value))
            DxfAppendEntity(out, groups, i, next, name);
        else if (g.code == 0 && section == "TABLES" && g.value == "LAYER")
            DxfAppendLayer(out, groups, i, next, name);
        i = next;
    }
    // The loop stops at the file's EOF without copying it, so the marker is written here.
    DxfAppendGroup(out, 0, "EOF");
    return out;
}

} // namespace ka
