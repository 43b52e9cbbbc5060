#pragma once

#include <QObject>

class QOpenGLContext;

namespace ka {

/// \brief Frees the per-context OpenGL state of a context that is about to be destroyed.
///
/// One instance while any render-context record lives. For a dying context it makes that context
/// (or one sharing its objects) current, drops the context's render-context record and GPU image
/// tasks so their GL objects go in their own context, and then restores what was current.
class QGLContextTracker : public QObject
{
    Q_OBJECT

public:
    /// The one tracker, null while there is none.
    static QGLContextTracker* Instance();
    /// Creates the tracker when there is none.
    static void Acquire();
    /// Deletes the tracker; while it is handling a context this waits until it is done.
    static void Discard();

    /// Connects the context's aboutToBeDestroyed() to the tracker, directly and once.
    void Track(QOpenGLContext* context);

    /// What drops a dying context's GPU image tasks (installed by the layer that owns them); it runs
    /// with that context current.
    using TaskRelease = void (*)(QOpenGLContext* context);
    static void SetTaskRelease(TaskRelease release);

public Q_SLOTS:
    void contextAboutToBeDestroyed();

private:
    QGLContextTracker() = default;
    ~QGLContextTracker() override;

    int m_handling = 0;
    bool m_discardWhenDone = false;
};

} // namespace ka
