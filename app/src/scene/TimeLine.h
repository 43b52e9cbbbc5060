#pragma once

#include "model/core/Serialise.h"
#include "scene/TimeLineElement.h"

#include <QObject>
#include <QVector>

namespace ka {

/// \brief The animation track of a project: key frames kept sorted by time, the length of the
/// animation in frames and the current time.
///
/// The document owns one, stores it under "timeline", edits it through its key-frame commands and
/// re-emits its signals; the animation dock sets the current time and the number of frames, and
/// the movie and 3D exports step through it. ka::TimeLineFrame computes the values in effect at
/// a time. Id 0 stands for the camera in the remove, copy and move operations.
class TimeLine : public QObject, public Serialise
{
    Q_OBJECT

public:
    explicit TimeLine(QObject* parent = nullptr);

    float Time() const { return m_time; }
    int NumFrames() const { return m_numFrames; }
    int FramesPerSecond() const { return m_framesPerSecond; }
    const QVector<TimeLineElement>& Elements() const { return m_elements; }

    /// Emits timeLineTimeChanged when the time changes.
    void SetTime(float time);
    void SetCurrentFrame(int frame);
    /// Shrinking drops every key frame after the new end (at the time line's frame rate) and pulls the
    /// current time back to it; growing only changes the count. Either way emits timeLineElementRemoved.
    void SetNumFrames(int frames);

    /// Adds e with its node ids sorted, or overwrites the element of the same type, ids and time.
    /// A key frame later than 0 s first gets a zero base key frame at 0 s for its quantity.
    void AddElement(const TimeLineElement& e);
    /// Takes out the key frame that AddElement made for type and the single node id at exactly
    /// time (for the camera, type 4, the camera key frame at that time); the base key frame at 0 s
    /// stays. Emits timeLineElementRemoved and answers true when one was removed.
    bool RemoveElement(float time, uint id, int type);
    /// Takes id out of every key frame that names it among others and removes those that animate
    /// only it (0: every camera key frame).
    void RemoveModel(int id);
    /// Copies of the key frames of id, each narrowed to id alone, for undo (0: the camera's).
    QVector<TimeLineElement> ElementsForModel(int id) const;
    /// The element of that type, sorted node ids and exactly that time; null when none.
    TimeLineElement* FindElement(int type, const QVector<int>& ids, float time);
    /// Moves the key frames of that type and object at fromTime to toTime without re-sorting.
    void MoveElementTime(int type, int id, float fromTime, float toTime);
    /// Replaces every key frame with a list this time line had before (an undo); emits
    /// timeLineElementContentsChanged.
    void ReplaceElements(const QVector<TimeLineElement>& elements);
    /// Sets the model reference of the element at a list position; no signal.
    void SetElementModelId(int index, int modelID);

    /// A frame rate of zero or less from a damaged file becomes the default of ten.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

Q_SIGNALS:
    void timeLineElementAdded();
    void timeLineElementRemoved();
    /// List position of the moved element and its previous time.
    void timeLineElementTimeChanged(int index, float previousTime);
    void timeLineElementContentsChanged();
    void timeLineTimeChanged(float time);

private:
    void SortElements();

    qint32 m_numFrames = 100;
    qint32 m_framesPerSecond = 10;
    float m_time = 0.0f;
    QVector<TimeLineElement> m_elements;
};

} // namespace ka
