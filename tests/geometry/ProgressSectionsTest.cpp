// Nested progress sections as the geometry builders use them (the sink itself lives in model/).
#include "model/Progress.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Logs every label and value in the order the sink receives them.
class SectionLog : public ka::Progress
{
public:
    void setLabel(const QString& text) override { log << QStringLiteral("label ") + text; }
    void setProgress(float value) override { log << QString::number(double(value)); }

    QStringList log;
};

TEST(ProgressSectionsTest, WorkedExampleOfTwoLevels)
{
    SectionLog p;
    p.BeginSection(4, QString(), __FILE__, __LINE__);
    p.Step();
    p.BeginSection(2, QStringLiteral("Faces"));
    EXPECT_FLOAT_EQ(p.Sections().last().start, 0.25f);
    EXPECT_FLOAT_EQ(p.Sections().last().end, 0.5f);
    EXPECT_EQ(p.log, (QStringList{QStringLiteral("0.25"), QStringLiteral("label Faces")}));
    p.log.clear();

    p.Step();                     // 0.375
    p.Step();                     // done + 1 == steps: nothing
    p.EndSection();               // the value stays where it was
    EXPECT_FLOAT_EQ(p.Value(), 0.375f);
    p.Step();                     // the outer section's next step
    EXPECT_EQ(p.log, (QStringList{QStringLiteral("0.375"), QStringLiteral("0.5")}));
    EXPECT_FLOAT_EQ(p.Value(), 0.5f);
}

TEST(ProgressSectionsTest, SectionOpenedMidStepSpansTheRestOfIt)
{
    SectionLog p;
    p.BeginSection(2, QString()); // steps of 0.5
    p.BeginSection(4, QString()); // [0, 0.5] in steps of 0.125
    p.Step();
    p.EndSection();
    ASSERT_FLOAT_EQ(p.Value(), 0.125f);
    p.BeginSection(3, QString()); // what is left of the first half: [0.125, 0.5]
    EXPECT_FLOAT_EQ(p.Sections().last().start, 0.125f);
    EXPECT_FLOAT_EQ(p.Sections().last().end, 0.5f);
    p.Step();
    p.Step();
    p.Step();
    EXPECT_EQ(p.log, (QStringList{QStringLiteral("0.125"), QStringLiteral("0.25"), QStringLiteral("0.375")}));
}

} // namespace
