/*
 * Checks how nested progress sections turn step counts into one overall fraction.
 * RecordingProgress overrides the callbacks and stores what it is told, while BeginSection, Step
 * and EndSection drive it. Each section covers a range of its parent, and finished fires when the
 * last open section closes back to the root.
 */
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QVector>

namespace {

// Records what a sink was told, in order.
class RecordingProgress : public ka::Progress
{
public:
    void setTitle(const QString& text) override { calls << QStringLiteral("title:") + text; }
    void setLabel(const QString& text) override { calls << QStringLiteral("label:") + text; }
    void setProgress(float fraction) override
    {
        values << fraction;
        calls << QStringLiteral("progress:%1").arg(double(fraction));
    }
    void finished() override
    {
        ++finishedCount;
        calls << QStringLiteral("finished");
    }

    // Holds the callbacks of each kind in one list, so a test can check their order relative to
    // each other; values keeps the bare fractions for numeric checks.
    QStringList calls;
    QVector<float> values;
    int finishedCount = 0;
};

TEST(ProgressTest, NewSinkHasRootSectionAndReportsNothing)
{
    RecordingProgress p;
    ASSERT_EQ(p.Sections().size(), 1);
    EXPECT_EQ(p.Sections()[0].start, 0.0f);
    EXPECT_EQ(p.Sections()[0].end, 1.0f);
    EXPECT_EQ(p.Sections()[0].steps, 1);
    // The root has a single step, and the last step of a section is not reported, so this call
    // stays silent.
    p.Step();
    EXPECT_TRUE(p.values.isEmpty());
    EXPECT_FALSE(p.cancelled());
    EXPECT_EQ(p.Value(), 0.0f);
    EXPECT_FALSE(ka::DefaultProgress().cancelled());
}

TEST(ProgressTest, StepsOfASection)
{
    struct Case
    {
        int steps;
        int stepCalls;
        QVector<float> expected;
    };
    const Case cases[] = {
        {4, 4, {0.25f, 0.5f, 0.75f}}, // the last step is never counted
        {4, 6, {0.25f, 0.5f, 0.75f}},
        {0, 3, {}},                   // 0 and negative counts behave as one step
        {-5, 3, {}},
        {1, 2, {}},
        {2, 1, {0.5f}},
    };
    for (const Case& c : cases) {
        RecordingProgress p;
        p.BeginSection(c.steps, QString());
        for (int i = 0; i < c.stepCalls; ++i)
            p.Step();
        // With 4 steps, call k reports k / 4 for k = 1 to 3; the fourth call and the surplus ones
        // report nothing.
        EXPECT_EQ(p.values, c.expected) << "steps " << c.steps;
        EXPECT_EQ(p.Sections().last().steps, std::max(c.steps, 1));
    }
}

TEST(ProgressTest, NestedSectionCoversOneStepOfItsParent)
{
    RecordingProgress p;
    p.BeginSection(4, QString());
    p.Step(); // 0.25: now inside the second of four steps
    p.BeginSection(2, QString());
    EXPECT_FLOAT_EQ(p.Sections().last().start, 0.25f);
    EXPECT_FLOAT_EQ(p.Sections().last().end, 0.5f);
    // One of two steps within 0.25 to 0.5: 0.25 + 0.25 / 2 = 0.375.
    p.Step();
    EXPECT_FLOAT_EQ(p.values.last(), 0.375f);
    p.EndSection(); // an outer section is still open: not finished
    EXPECT_EQ(p.finishedCount, 0);
    // The parent moves on from its own count, from 1 of 4 to 2 of 4, whatever the inner section
    // reported.
    p.Step();
    EXPECT_FLOAT_EQ(p.values.last(), 0.5f);
    p.EndSection();
    EXPECT_EQ(p.finishedCount, 1);
    // Each return to the root fires finished again.
    p.BeginSection(3, QString());
    p.EndSection();
    EXPECT_EQ(p.finishedCount, 2);
}

TEST(ProgressTest, LabelsComeBeforeProgressAndEmptyMessagesAreSilent)
{
    RecordingProgress p;
    p.BeginSection(2, QStringLiteral("Reading"));
    p.Step(QStringLiteral("Meshes"));
    // This is the second of two steps, so it yields no progress call, and its empty text yields no
    // label.
    p.Step(QString());
    EXPECT_EQ(p.calls, (QStringList{QStringLiteral("label:Reading"), QStringLiteral("label:Meshes"),
                                    QStringLiteral("progress:0.5")}));
}

TEST(ProgressTest, SectionKeepsItsSourceLocation)
{
    // The plain base class is enough here, since nothing has to be recorded.
    ka::Progress p;
    p.BeginSection(3, QString(), "Builder.cpp", 12);
    EXPECT_EQ(p.Sections().last().file, QStringLiteral("Builder.cpp"));
    EXPECT_EQ(p.Sections().last().line, 12);
}

} // namespace
