/*
 * Files points in two levels, whole cubes and fine cells within them, so that a search for the
 * first match tests few points. The constructor fixes the number of fine cells; Add then files
 * each index under its cube and links it to the end of its fine cell's chain. FirstMatch widens
 * the query by the reach on each axis, walks the chains that range covers, and depends on their
 * ascending order. Without fine cells it reads the cube lists instead.
 */
#include "geometry/primitives/NestedGridIndex.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// FineKey fills only 63 bits, so no real key can equal this marker of an empty slot.
constexpr quint64 kNoFineKey = ~quint64(0);
constexpr int kMostFineCells = 1024;

// A fine cell along one axis, counted in fine cells from the grid's origin: the fine cell of
// coordinate (in cube edges from the origin) inside cube cell, clamped to the cube's own.
qint64 NestedFineCell(double coordinate, int cube, int fine)
{
    // The clamp keeps a search range that spills into a neighbour within this cube, and files a
    // point on a cube border in the cube Cell chose despite rounding. With 8 fine cells,
    // coordinate -0.25 in cube -1 gives sub 6 and fine cell -2.
    const double sub = std::floor((coordinate - double(cube)) * double(fine));
    return qint64(cube) * fine + qint64(std::clamp(sub, 0.0, double(fine - 1)));
}

quint64 NestedMix(quint64 key)
{
    // The table index uses only the low bits, while z sits in the bits from 42 up; without the
    // shifts, cells that differ only in z would start at the same slot.
    key ^= key >> 31;
    key *= 0x9E3779B97F4A7C15ull;
    return key ^ (key >> 29);
}

bool NestedFinite(const QVector3D& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

} // namespace

NestedGridIndex::NestedGridIndex(const QVector3D& origin, float cellSize, double matchDistance)
    : m_origin(origin), m_cellSize(cellSize)
{
    // The fine search reaches a thousandth further than a match can lie (float rounding of the
    // distance tests).
    if (std::isfinite(matchDistance) && cellSize > 0.0f) {
        m_fineReach = std::max(matchDistance, 0.0) * 1.001;
        // A fine cell is at least twice the reach wide, so a query usually touches no more than
        // two per axis. A cube edge of 1 and a match distance of 0.01 give 49 cells. The small
        // addend avoids dividing by zero when the distance is 0.
        const double cells = std::floor(double(cellSize) / (2.0 * m_fineReach + 1e-6));
        m_fine = cells >= 4.0 ? int(std::min(cells, double(kMostFineCells))) : 0;
    }
}

int NestedGridIndex::Cell(float coordinate, int axis) const
{
    return GridCell(coordinate, m_origin[axis], m_cellSize);
}

bool NestedGridIndex::FineSearch(const QVector3D& position) const
{
    return m_fine > 0 && NestedFinite(position);
}

quint64 NestedGridIndex::FineKey(qint64 x, qint64 y, qint64 z) const
{
    // 21 bits an axis: fine cells that share a key lie kilometres apart and never match.
    constexpr quint64 mask = (quint64(1) << 21) - 1;
    return (quint64(x) & mask) | ((quint64(y) & mask) << 21) | ((quint64(z) & mask) << 42);
}

void NestedGridIndex::FineRange(const QVector3D& position, int axis, int cube, qint64& first, qint64& last) const
{
    // With a margin for the rounding of large coordinates.
    const double t = double(position[axis]);
    const double reach = m_fineReach + (std::abs(t) + 1.0) * 1e-6;
    const double origin = double(m_origin[axis]);
    first = NestedFineCell((t - reach - origin) / double(m_cellSize), cube, m_fine);
    last = NestedFineCell((t + reach - origin) / double(m_cellSize), cube, m_fine);
}

int NestedGridIndex::FineChain(quint64 key) const
{
    if (m_slots.isEmpty())
        return -1;
    const quint64 mask = quint64(m_slots.size() - 1);
    const Slot* slots = m_slots.constData();
    // Linear probing ends because Add keeps the table at most half full, so an empty slot always
    // exists. The mask needs a power-of-two size.
    for (quint64 slot = NestedMix(key) & mask;; slot = (slot + 1) & mask) {
        if (slots[slot].key == key)
            return slots[slot].first;
        if (slots[slot].key == kNoFineKey)
            return -1;
    }
}

const QVector<int>* NestedGridIndex::Unplaced(int x, int y, int z) const
{
    if (m_unplaced.isEmpty())
        return nullptr;
    const auto found = m_unplaced.constFind(PackGridCellKey(x, y, z));
    return found == m_unplaced.constEnd() ? nullptr : &found.value();
}

void NestedGridIndex::Add(int index, const QVector3D& position)
{
    const int x = Cell(position.x(), 0), y = Cell(position.y(), 1), z = Cell(position.z(), 2);
    // The cube lists are kept even when fine cells are in use, since Cubes() hands them out.
    m_cubes[PackGridCellKey(x, y, z)].append(index);
    if (m_fine == 0)
        return;
    m_next.append(-1); // indices come one after another from 0
    if (!NestedFinite(position)) {
        m_unplaced[PackGridCellKey(x, y, z)].append(index);
        return;
    }
    // Growth comes before the insertion: 1024 slots hold 512 fine cells and the next Add doubles
    // them. Slots must be placed anew because the mask changes, but the chains in m_next refer to
    // points and stay valid.
    if ((m_filled + 1) * 2 > m_slots.size()) {
        const QVector<Slot> old = m_slots;
        const int capacity = std::max(1024, old.size() * 2);
        m_slots.fill({kNoFineKey, -1, -1}, capacity);
        Slot* slots = m_slots.data();
        const quint64 mask = quint64(capacity - 1);
        for (const Slot& kept : old) {
            if (kept.key == kNoFineKey)
                continue;
            quint64 slot = NestedMix(kept.key) & mask;
            while (slots[slot].key != kNoFineKey)
                slot = (slot + 1) & mask;
            slots[slot] = kept;
        }
    }
    const int cubes[3] = {x, y, z};
    qint64 fine[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double u = (double(position[axis]) - double(m_origin[axis])) / double(m_cellSize);
        fine[axis] = NestedFineCell(u, cubes[axis], m_fine);
    }
    const quint64 key = FineKey(fine[0], fine[1], fine[2]);
    const quint64 mask = quint64(m_slots.size() - 1);
    Slot* slots = m_slots.data();
    quint64 slot = NestedMix(key) & mask;
    while (slots[slot].key != kNoFineKey && slots[slot].key != key)
        slot = (slot + 1) & mask;
    if (slots[slot].key == key) {
        // Linking at the tail keeps each chain in ascending index order, which lets FirstMatch
        // stop at a chain's first match.
        m_next[slots[slot].last] = index;
        slots[slot].last = index;
        return;
    }
    slots[slot] = {key, index, index};
    ++m_filled;
}

} // namespace ka
