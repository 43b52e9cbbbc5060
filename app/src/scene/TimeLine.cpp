/*
 * Holds the key frames and the current time and tells listeners about edits through signals.
 * AddElement sorts the node ids of a key frame, supplies a zero starting key frame where one is
 * needed, and puts new entries in time order. The early exits of AddElement and FindElement rely
 * on that order, and TimeLineFrame walks the same list to work out the animated values. Frames and
 * seconds are converted with the stored frame rate, which must stay above zero.
 */
#include "scene/TimeLine.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

#include <algorithm>

namespace ka {

namespace {

// Equal to the initial value of m_framesPerSecond, so a repaired time line runs at the rate of a
// new one.
constexpr qint32 kDefaultFramesPerSecond = 10;

// The zero key frame at 0 s that an animated quantity starts from; None for kinds without one.
TimeLineElement BaseKeyFrame(const TimeLineElement& e, const QVector<int>& sortedIds)
{
    switch (e.type) {
    case TimeLineElement::NodeTransform:
        // This constructor marks both translation and rotation as keyed, so one base serves either
        // channel.
        return TimeLineElement(sortedIds, e.modelID, 0.0f, QVector3D(), QVector3D(), QVector3D());
    case TimeLineElement::HingeAngle:
        return TimeLineElement(0.0f, 0.0f, sortedIds, e.modelID);
    case TimeLineElement::Camera:
        return TimeLineElement(0.0f, 0.0f, 0.0f, QVector3D(), QVector3D());
    case TimeLineElement::CartonFold:
        // The edges have to be copied: TimeLineFrame takes the driven edge from the earlier key
        // frame of a span, and a base without edges would drive nothing up to the next key frame.
        return TimeLineElement(0.0f, 0.0f, sortedIds, e.modelID, e.edgeIDs);
    default:
        return TimeLineElement();
    }
}

void EraseTimeLinePositions(QVector<TimeLineElement>& elements, QVector<int> positions)
{
    // Highest position first, so that a removal does not shift those still to come: for 2 and 5,
    // taking out 5 leaves 2 where it was.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    for (int position : positions)
        elements.remove(position);
}

} // namespace

TimeLine::TimeLine(QObject* parent) : QObject(parent) {}

void TimeLine::SetTime(float time)
{
    // Setting the same time again is silent, which stops a listener that writes the time back from
    // looping.
    if (time == m_time)
        return;
    m_time = time;
    Q_EMIT timeLineTimeChanged(m_time);
}

void TimeLine::SetCurrentFrame(int frame)
{
    // Both operands are converted first, as integer division would drop the fraction: frame 25 at
    // 10 frames per second is 2.5 s, not 2.
    SetTime(float(frame) / float(m_framesPerSecond));
}

void TimeLine::SetNumFrames(int frames)
{
    if (frames == m_numFrames)
        return;
    if (frames > m_numFrames) {
        m_numFrames = frames;
        Q_EMIT timeLineElementRemoved();
        return;
    }
    // The same frame rate as playback and SetCurrentFrame, so the new end is where playback stops.
    const float cutOff = float(frames) / float(m_framesPerSecond);
    QVector<int> later;
    for (int i = 0; i < m_elements.size(); ++i) {
        // A key frame exactly at the end stays. With 50 frames at 10 per second the cut-off is 5
        // s, so 5 s is kept and 5.1 s goes.
        if (m_elements[i].time > cutOff)
            later.append(i);
    }
    m_numFrames = frames;
    if (m_time > cutOff)
        m_time = cutOff;
    EraseTimeLinePositions(m_elements, later);
    Q_EMIT timeLineElementRemoved();
}

void TimeLine::AddElement(const TimeLineElement& e)
{
    // QVector compares in order, so {7, 3} and {3, 7} would count as different objects without
    // sorting. FindElement therefore expects sorted ids too.
    QVector<int> sortedIds = e.nodeIDs;
    std::sort(sortedIds.begin(), sortedIds.end());

    // A first hinge key frame at 2 s on an empty time line yields two elements, angle 0 at 0 s and
    // the given one, but a single timeLineElementAdded. A key frame at 0 s is its own start.
    if (e.time != 0.0f) {
        bool hasBase = false;
        for (const TimeLineElement& existing : m_elements) {
            if (existing.time > 0.0f)
                break;
            if (existing.time == 0.0f && existing.type == e.type && existing.nodeIDs == sortedIds) {
                hasBase = true;
                break;
            }
        }
        if (!hasBase) {
            const TimeLineElement base = BaseKeyFrame(e, sortedIds);
            if (base.type != TimeLineElement::None)
                m_elements.append(base);
        }
    }

    for (TimeLineElement& existing : m_elements) {
        if (existing.time > e.time)
            break;
        if (existing.type == e.type && existing.nodeIDs == sortedIds && existing.time == e.time) {
            // Assignment keeps the serial number of the element being overwritten. It also brings
            // in the caller's id order, hence the sorted list is put back next.
            existing = e;
            existing.nodeIDs = sortedIds;
            Q_EMIT timeLineElementContentsChanged();
            return;
        }
    }

    m_elements.append(e);
    m_elements.last().nodeIDs = sortedIds;
    SortElements();
    Q_EMIT timeLineElementAdded();
}

bool TimeLine::RemoveElement(float time, uint id, int type)
{
    const QVector<int> ids{int(id)};
    for (int i = 0; i < m_elements.size(); ++i) {
        const TimeLineElement& e = m_elements[i];
        if (e.type != type || e.time != time)
            continue;
        // The whole id list must match, so id 3 does not remove a key frame shared by nodes 3 and
        // 7. Camera key frames are matched by type and time alone.
        if (type != TimeLineElement::Camera && e.nodeIDs != ids)
            continue;
        m_elements.remove(i);
        Q_EMIT timeLineElementRemoved();
        return true;
    }
    return false;
}

void TimeLine::RemoveModel(int id)
{
    // Positions are collected first and erased after the loop, because erasing here would shift
    // the indices still to be visited.
    QVector<int> marked;
    for (int i = 0; i < m_elements.size(); ++i) {
        TimeLineElement& e = m_elements[i];
        if (id == 0 && e.type == TimeLineElement::Camera) {
            marked.append(i);
            continue;
        }
        for (int j = 0; j < e.nodeIDs.size(); ++j) {
            if (!e.RefersTo(id))
                continue;
            if (e.nodeIDs.size() == 1) {
                marked.append(i);
                break;
            }
            // A shared key frame survives for its other nodes: {3, 7} without 3 becomes {7}.
            e.nodeIDs.removeOne(id);
        }
    }
    EraseTimeLinePositions(m_elements, marked);
    Q_EMIT timeLineElementRemoved();
}

QVector<TimeLineElement> TimeLine::ElementsForModel(int id) const
{
    QVector<TimeLineElement> copies;
    for (const TimeLineElement& e : m_elements) {
        if (id == 0 && e.type == TimeLineElement::Camera) {
            copies.append(e);
        } else if (e.RefersTo(id)) {
            copies.append(e);
            copies.last().nodeIDs = QVector<int>{id};
        }
    }
    return copies;
}

TimeLineElement* TimeLine::FindElement(int type, const QVector<int>& ids, float time)
{
    for (TimeLineElement& e : m_elements) {
        if (e.time > time)
            break;
        if (e.time == time && e.type == type && e.nodeIDs == ids)
            return &e;
    }
    return nullptr;
}

void TimeLine::MoveElementTime(int type, int id, float fromTime, float toTime)
{
    int lastMoved = -1;
    for (int i = 0; i < m_elements.size(); ++i) {
        TimeLineElement& e = m_elements[i];
        if (e.time != fromTime || e.type != type)
            continue;
        if (type == TimeLineElement::Camera && id == 0) {
            e.time = toTime;
            lastMoved = i;
            // One camera key frame is enough here, whereas the node case below goes on, since
            // several key frames at one time may name the same node. The signal then reports the
            // last one moved.
            break;
        }
        if (e.RefersTo(id)) {
            e.time = toTime;
            lastMoved = i;
        }
    }
    if (lastMoved >= 0)
        Q_EMIT timeLineElementTimeChanged(lastMoved, fromTime);
}

void TimeLine::ReplaceElements(const QVector<TimeLineElement>& elements)
{
    // The list is taken as it stands, without sorting, so it must already be in time order. The
    // signal goes out even if nothing differs.
    m_elements = elements;
    Q_EMIT timeLineElementContentsChanged();
}

void TimeLine::SetElementModelId(int index, int modelID)
{
    if (index >= 0 && index < m_elements.size())
        m_elements[index].modelID = modelID;
}

void TimeLine::SortElements()
{
    // A stable sort keeps key frames of equal time in the order they were added.
    std::stable_sort(m_elements.begin(), m_elements.end(),
                     [](const TimeLineElement& a, const TimeLineElement& b) { return a.time < b.time; });
}

void TimeLine::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("tmlElements"), m_elements);
    reader.ReadValue(QStringLiteral("numFrames"), m_numFrames);
    reader.ReadValue(QStringLiteral("framesPerSecond"), m_framesPerSecond);
    // The current frame's time is frame / rate: a damaged rate would give infinite times.
    if (m_framesPerSecond <= 0)
        m_framesPerSecond = kDefaultFramesPerSecond;
}

void TimeLine::Write(DocumentWriter& writer) const
{
    // The current time is not stored, so reading leaves it as it was.
    writer.WriteValue(QStringLiteral("tmlElements"), m_elements);
    writer.WriteValue(QStringLiteral("numFrames"), m_numFrames);
    writer.WriteValue(QStringLiteral("framesPerSecond"), m_framesPerSecond);
}

} // namespace ka
