/*
 * Checks what happens to a GL context's render state and GPU tasks when the context is destroyed.
 * MakeOther sets up a second context with a RenderContext record and a RecordingTask, and each
 * test then chooses which context is current before DestroyOther deletes it. The release hook
 * drops the task, whose destructor notes the context current at that moment. The tests expect that
 * to be the dying context, and afterwards the previously current one, if it still exists, to be
 * current again.
 */
#include "gl/RenderContext.h"
#include "gl/VertexBuffer.h"
#include "gl/QGLContextTracker.h"

#include "support/GLTestFixture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

namespace {

using ka::RenderContext;

// A GPU task that owns a GL buffer and notes which context was current when it went.
class RecordingTask
{
public:
    explicit RecordingTask(QOpenGLContext** currentAtRelease)
        : m_buffer(ka::VertexBuffer::Make("3f", 4, 0)), m_currentAtRelease(currentAtRelease)
    {
    }
    ~RecordingTask()
    {
        *m_currentAtRelease = QOpenGLContext::currentContext();
        // Released here, after the note is taken, so the buffer goes while the noted context is
        // current.
        m_buffer.reset();
    }

private:
    QSharedPointer<ka::VertexBuffer> m_buffer;
    // Points into the fixture, which owns the variable and has to outlive the task.
    QOpenGLContext** m_currentAtRelease;
};

// The tasks of each context, dropped by the tracker's release hook as the lighting layer's are.
QHash<QOpenGLContext*, QSharedPointer<RecordingTask>>& Tasks()
{
    // The hook is a plain function that receives only the context, so the map it searches has to
    // be static.
    static QHash<QOpenGLContext*, QSharedPointer<RecordingTask>> tasks;
    return tasks;
}

void ReleaseRecordedTasks(QOpenGLContext* context)
{
    // The map holds the last reference, so removing the entry runs the RecordingTask destructor at
    // once.
    Tasks().remove(context);
}

class QGLContextTrackerTest : public ka::testing::GLTestFixture
{
protected:
    // A second context, unrelated to the fixture's, current with a render-context record and a task.
    void MakeOther()
    {
        m_other = std::make_unique<QOpenGLContext>();
        m_other->setFormat(ka::testing::CoreProfileFormat());
        ASSERT_TRUE(m_other->create());
        m_otherSurface = std::make_unique<QOffscreenSurface>();
        m_otherSurface->setFormat(m_other->format());
        m_otherSurface->create();
        ASSERT_TRUE(m_other->makeCurrent(m_otherSurface.get()));
        // The first use of RenderContext builds the record for the context that is current, so
        // this has to follow makeCurrent.
        RenderContext::SetMatrix(RenderContext::Model, QMatrix4x4());
        ka::QGLContextTracker::SetTaskRelease(&ReleaseRecordedTasks);
        Tasks().insert(m_other.get(), QSharedPointer<RecordingTask>::create(&m_currentAtRelease));
        ASSERT_TRUE(RenderContext::HasContextState(m_other.get()));
        ASSERT_EQ(RenderContext::LiveStateCount(), 1);
        ASSERT_NE(ka::QGLContextTracker::Instance(), nullptr);
    }

    void DestroyOther()
    {
        // After the reset this address serves only as a key and for comparison; it is not
        // dereferenced.
        QOpenGLContext* dying = m_other.get();
        m_other.reset();
        EXPECT_FALSE(RenderContext::HasContextState(dying));
        EXPECT_FALSE(Tasks().contains(dying));
        EXPECT_EQ(RenderContext::LiveStateCount(), 0);
        EXPECT_EQ(ka::QGLContextTracker::Instance(), nullptr);
        m_otherSurface.reset();
    }

    std::unique_ptr<QOpenGLContext> m_other;
    std::unique_ptr<QOffscreenSurface> m_otherSurface;
    // Starts null, so a task that is never released fails the comparison with the dying context.
    QOpenGLContext* m_currentAtRelease = nullptr;
};

TEST_F(QGLContextTrackerTest, UnrelatedCurrentContextStaysCurrent)
{
    MakeOther();
    QOpenGLContext* dying = m_other.get();
    ASSERT_TRUE(context()->makeCurrent(context()->surface()));
    // Without sharing, the fixture's context cannot delete the other's buffer, so the tracker has
    // to switch contexts and switch back.
    ASSERT_FALSE(QOpenGLContext::areSharing(context(), dying));
    DestroyOther();
    EXPECT_EQ(m_currentAtRelease, dying);
    EXPECT_EQ(QOpenGLContext::currentContext(), context());
    // The fixture's context still works and gets a fresh record of its own.
    EXPECT_TRUE(RenderContext::GetMatrix(RenderContext::View).isIdentity());
    EXPECT_EQ(RenderContext::LiveStateCount(), 1);
}

TEST_F(QGLContextTrackerTest, NoCurrentContextLeavesNoneCurrent)
{
    MakeOther();
    QOpenGLContext* dying = m_other.get();
    // With nothing current, the tracker has to make the dying context current for the release and
    // leave none current afterwards.
    m_other->doneCurrent();
    DestroyOther();
    EXPECT_EQ(m_currentAtRelease, dying);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

TEST_F(QGLContextTrackerTest, DyingCurrentContextIsUsedAsItIs)
{
    MakeOther();
    QOpenGLContext* dying = m_other.get();
    DestroyOther();
    EXPECT_EQ(m_currentAtRelease, dying);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
}

} // namespace
