#include "dialogs/DoubleSpinBox.h"
#include "model/SingleObjectFile.h"
#include "shrink/ShrinkSubstrate.h"
#include "templates/SealedShrinkCommands.h"
#include "templates/SealedShrinkTemplate.h"
#include "templates/TemplateCmdStack.h"

#include "templates/SealedShrinkFixtures.h"
#include "support/FormChild.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QLabel>
#include <QRadioButton>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

using ka::SealedShrinkTemplate;
using ka::SSCommand;

class SealedShrinkRuns : public ka::testing::SealedShrinkSuite
{
protected:
    // A small pack, so that the film stays small under the sanitizers.
    std::unique_ptr<SealedShrinkTemplate> Open(bool horizontal = false, const QVector3D& box = QVector3D(16, 10, 16))
    {
        m_document = ka::testing::BoxDocument({{box, QVector3D()}});
        auto dialog = std::make_unique<SealedShrinkTemplate>(m_document, QVector<int>{0}, nullptr);
        if (horizontal)
            dialog->findChild<QRadioButton*>(QStringLiteral("horizontalRadio"))->click();
        return dialog;
    }

    static QPushButton* Button(const SealedShrinkTemplate& dialog, const char* name)
    {
        return dialog.findChild<QPushButton*>(QLatin1String(name));
    }

    /// Lets the zero-interval timer run the activity for a number of passes of the event loop.
    static void RunTicks(int passes)
    {
        for (int i = 0; i < passes; ++i)
            QCoreApplication::processEvents();
    }

    QSharedPointer<ka::Document> m_document;
};

TEST_F(SealedShrinkRuns, PlacingShrinkingAndTheirUndo)
{
    auto dialog = Open();
    const QByteArray empty = SSCommand::CaptureState(dialog->Bag());

    ka::testing::PlaceInBag(*dialog);
    const SealedShrinkTemplate::PlacementCounts& counts = dialog->LastPlacement();
    EXPECT_EQ(counts.sectionSteps, 278);
    EXPECT_GE(counts.inflatePasses, 1);
    EXPECT_EQ(counts.inserts, 200);
    EXPECT_EQ(counts.lastFraction, 1.0f);
    EXPECT_EQ(counts.settles, 20);
    // 60 inflation steps, then 200 and 20 more up to the section's last counted step.
    EXPECT_EQ(counts.progressDone, 277);
    EXPECT_EQ(dialog->Stage(), 1);
    EXPECT_TRUE(dialog->Bag().HasFilm());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), QStringLiteral("Inactive"));
    EXPECT_FALSE(Button(*dialog, "placeItemButton")->isEnabled());
    EXPECT_TRUE(Button(*dialog, "inflateButton")->isEnabled());
    EXPECT_TRUE(Button(*dialog, "undoButton")->isEnabled());
    const QByteArray placed = SSCommand::CaptureState(dialog->Bag());

    // The default substrate: 20 % both ways.
    QVector<QString> log;
    QObject::connect(dialog.get(), &SealedShrinkTemplate::logged, [&log](const QString& line) { log << line; });
    QPushButton* shrink = Button(*dialog, "startShrinkButton");
    shrink->setChecked(true);
    EXPECT_EQ(dialog->Activity(), SealedShrinkTemplate::shrink);
    EXPECT_FLOAT_EQ(dialog->ShrinkRates().x(), 0.0002f);
    EXPECT_FLOAT_EQ(dialog->ShrinkRates().y(), 0.0002f);
    EXPECT_EQ(shrink->text(), QStringLiteral("Stop Simulation"));
    EXPECT_EQ(dialog->Stage(), 2);
    EXPECT_FALSE(Button(*dialog, "undoButton")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "addModelButton")->isEnabled());
    RunTicks(5);
    log.clear();
    shrink->setChecked(false);
    EXPECT_EQ(dialog->Activity(), SealedShrinkTemplate::none);
    EXPECT_EQ(shrink->text(), QStringLiteral("Start Simulation"));
    EXPECT_TRUE(dialog->Bag().Physics().Data().dirty & ka::SealedShrinkwrapPhysics::PushOutApplied);
    // The tick queued before the stop arrives once more (while the check reports its progress)
    // and only writes its line.
    RunTicks(3);
    EXPECT_EQ(log, QVector<QString>{QStringLiteral("SealedShrinkTemplate::simulationTick m_physicsActivity == "
                                                   "PhysicsActivity::none")});
    EXPECT_TRUE(Button(*dialog, "addModelButton")->isEnabled());
    const QByteArray shrunk = SSCommand::CaptureState(dialog->Bag());
    EXPECT_NE(shrunk, placed);

    // Undo and redo put the bag back byte for byte, with the stage.
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), placed);
    EXPECT_EQ(dialog->Stage(), 1);
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), empty);
    EXPECT_EQ(dialog->Stage(), 0);
    EXPECT_TRUE(Button(*dialog, "placeItemButton")->isEnabled());
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), placed);
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), shrunk);
    EXPECT_EQ(dialog->Stage(), 2);

    // Reset empties the bag; its undo brings the shrunk film back exactly.
    dialog->on_resetButton_clicked();
    EXPECT_EQ(dialog->Stage(), 0);
    EXPECT_FALSE(dialog->Bag().HasFilm());
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), shrunk);
    EXPECT_EQ(dialog->Stage(), 2);
}

TEST_F(SealedShrinkRuns, ShrinkAmountsFollowTheSubstrateAndTheWrap)
{
    QDir().mkpath(SubstrateFolder());
    ka::SaveSingleObject(SubstrateFolder() + QStringLiteral("/Film.sss"), ka::ShrinkSubstrate(30, 0, 0.5f, 0.5f), {},
                         4);
    ka::AppGlobals::Settings()->setValue(QStringLiteral("ShrinkSubstrate/lastSelected"), QStringLiteral("Film"));
    const struct
    {
        bool horizontal;
        QVector2D rates;
    } cases[] = {{false, QVector2D(0.0f, 0.0003f)}, {true, QVector2D(0.0003f, 0.0f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.horizontal);
        auto dialog = Open(c.horizontal);
        ASSERT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("substrateCombo"))->currentText(),
                  QStringLiteral("Film"));
        // Shrinking straight from the flat bag: the film is set up on the first step.
        QPushButton* shrink = Button(*dialog, "startShrinkButton");
        shrink->setChecked(true);
        EXPECT_FLOAT_EQ(dialog->ShrinkRates().x(), c.rates.x());
        EXPECT_FLOAT_EQ(dialog->ShrinkRates().y(), c.rates.y());
        shrink->setChecked(false);
        RunTicks(2);
    }
}

TEST_F(SealedShrinkRuns, AddModelIsOneProjectStep)
{
    auto dialog = Open();
    QUndoStack* project = ka::AppGlobals::UndoStack();
    const int models = m_document->models.size();
    Button(*dialog, "addModelButton")->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(project->count(), 1);
    const QUndoCommand* macro = project->command(0);
    EXPECT_EQ(macro->text(), QStringLiteral("Add Sealed Shrink Template"));
    EXPECT_EQ(macro->childCount(), 2);
    ASSERT_EQ(m_document->models.size(), models + 1);

    const ka::Model& film = m_document->models.last();
    EXPECT_EQ(film.metadata.name, QStringLiteral("Sealed Shrink Film"));
    EXPECT_EQ(int(film.metadata.modelType), 5);
    ASSERT_EQ(film.labels.size(), 1);
    const ka::Label& label = film.labels.first();
    EXPECT_EQ(label.name, QStringLiteral("Shrink Film Artwork"));
    EXPECT_EQ(label.flags, 65);
    QVector<uint> meshed;
    for (const ka::Node& node : film.nodes) {
        if (!node.meshes.isEmpty()) {
            meshed << uint(node.Id());
            EXPECT_EQ(node.baseArtworkIndex, 0);
        }
    }
    EXPECT_FALSE(meshed.isEmpty());
    EXPECT_EQ(label.validNodes, meshed);

    project->undo();
    EXPECT_EQ(m_document->models.size(), models);
    project->redo();
    ASSERT_EQ(m_document->models.size(), models + 1);
    EXPECT_EQ(m_document->models.last().labels.size(), 1);
}

TEST_F(SealedShrinkRuns, StepsAreEnabledInTheirOrder)
{
    auto dialog = Open();
    const auto enabled = [&dialog](const char* name) { return Button(*dialog, name)->isEnabled(); };
    EXPECT_TRUE(enabled("placeItemButton"));
    for (const char* later : {"inflateButton", "deflateButton", "startShrinkButton"})
        EXPECT_FALSE(enabled(later)) << later;

    // Placed but not vacuumed: the film still stands off the pack, so it cannot be shrunk yet.
    ka::testing::PlaceInBag(*dialog);
    EXPECT_TRUE(enabled("inflateButton"));
    EXPECT_TRUE(enabled("deflateButton"));
    EXPECT_FALSE(enabled("startShrinkButton"));
    QPushButton* inflate = Button(*dialog, "inflateButton");
    inflate->setChecked(true);
    RunTicks(2);
    inflate->setChecked(false);
    EXPECT_FALSE(enabled("startShrinkButton")) << "inflating is no vacuum";

    QPushButton* vacuum = Button(*dialog, "deflateButton");
    vacuum->setChecked(true);
    RunTicks(3);
    vacuum->setChecked(false);
    RunTicks(2);
    EXPECT_TRUE(enabled("startShrinkButton"));

    // Undo and redo of the vacuum take the shrink step with them.
    dialog->CommandStack()->undoClicked();
    EXPECT_FALSE(enabled("startShrinkButton"));
    dialog->CommandStack()->redoClicked();
    EXPECT_TRUE(enabled("startShrinkButton"));

    QPushButton* shrink = Button(*dialog, "startShrinkButton");
    shrink->click();
    RunTicks(3);
    shrink->click();
    RunTicks(3);
    EXPECT_EQ(dialog->Stage(), 2);
    EXPECT_TRUE(enabled("startShrinkButton")) << "a shrunk film can shrink further";

    // Placing again after undoing to the empty bag needs a new vacuum.
    while (dialog->CommandStack()->Stack()->canUndo())
        dialog->CommandStack()->undoClicked();
    ka::testing::PlaceInBag(*dialog);
    EXPECT_FALSE(enabled("startShrinkButton"));
}

// The steps in the order the dialog enables them (place, vacuum, shrink), then the film added to
// the project: no corner of the pack may show through it, nor any part of its ridges. The film's
// faces span about three units, so a corner that three faces round it cut off stood up to a unit
// outside, and a face across a ridge that one split left standing cut it by up to 0.4.
TEST_F(SealedShrinkRuns, AddedFilmEnclosesItsPack)
{
    const struct
    {
        QVector3D size;
        bool horizontal;
    } cases[] = {{QVector3D(16, 10, 16), false}, {QVector3D(10, 18, 12), true}};
    for (const auto& c : cases) {
        const QVector3D& size = c.size;
        SCOPED_TRACE(qPrintable(QStringLiteral("box %1 x %2 x %3, horizontal %4")
                                    .arg(size.x())
                                    .arg(size.y())
                                    .arg(size.z())
                                    .arg(c.horizontal)));
        auto dialog = Open(c.horizontal, size);
        ASSERT_TRUE(ka::testing::ShrinkIntoTheProject(*dialog));
        ka::Model& film = m_document->models.last();
        ASSERT_EQ(film.metadata.name, QStringLiteral("Sealed Shrink Film"));
        EXPECT_EQ(ka::testing::BoxCornersOutside(film, size, QVector3D()), QVector<float>(8, 0.0f));
        EXPECT_EQ(ka::testing::BoxEdgePointsOutside(film, size, QVector3D(), 0.25f), 0) << "along the ridges";
    }
}

} // namespace

namespace {

// The running status is read in full in the shown dialog, not cut off under the buttons beside it.
TEST_F(SealedShrinkRuns, TheRunningStatusIsReadInFull)
{
    auto dialog = Open();
    ka::testing::PlaceInBag(*dialog);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QPushButton* shrink = Button(*dialog, "startShrinkButton");
    shrink->setChecked(true);
    QCoreApplication::processEvents();
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QLatin1String("stops by itself")));
    ka::testing::ExpectWhollyShown(*status);
    shrink->setChecked(false);
}

// A shrink run left to itself shrinks the film as far as its substrate is rated for and stops once
// the film has settled, as the user's Stop would stop it: the film is checked and kept in the run's
// step, and it still wraps the pack.
TEST_F(SealedShrinkRuns, AShrinkRunStopsByItselfOnceTheFilmHasSettled)
{
    const QVector3D size(16, 10, 16);
    auto dialog = Open(false, size);
    ka::testing::PlaceInBag(*dialog);
    QPushButton* vacuum = Button(*dialog, "deflateButton");
    vacuum->setChecked(true);
    RunTicks(200);
    vacuum->setChecked(false);
    RunTicks(2);
    const QByteArray vacuumed = SSCommand::CaptureState(dialog->Bag());
    QPushButton* shrink = Button(*dialog, "startShrinkButton");
    shrink->setChecked(true);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
              QStringLiteral("Processing Shrink... The run stops by itself when the film has settled; press Stop "
                             "Simulation to end it early"));
    QElapsedTimer clock;
    clock.start();
    while (shrink->isChecked() && clock.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(shrink->isChecked()) << "still running after " << dialog->TickCount() << " ticks";
    const int ticks = dialog->TickCount();
    RecordProperty("ticks", ticks);
    // The default substrate is rated 20 % both ways, shrunk by 0.0002 a tick over a rate divisor
    // of 3: 3000 ticks, then at least 100 still ones.
    EXPECT_GE(ticks, 3100);
    EXPECT_LT(ticks, 8000);
    EXPECT_EQ(dialog->RatedShrink(), QVector2D(0.2f, 0.2f));
    EXPECT_NEAR(dialog->Bag().ShrunkShare().x(), 0.2f, 1e-5f);
    EXPECT_NEAR(dialog->Bag().ShrunkShare().y(), 0.2f, 1e-5f);
    EXPECT_EQ(dialog->Activity(), SealedShrinkTemplate::none);
    EXPECT_EQ(shrink->text(), QStringLiteral("Start Simulation"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
              QStringLiteral("Finished: the film has settled on the pack"));
    EXPECT_TRUE(dialog->Bag().Physics().Data().dirty & ka::SealedShrinkwrapPhysics::PushOutApplied);
    RunTicks(20);
    EXPECT_EQ(dialog->TickCount(), ticks) << "no tick runs after the stop";
    EXPECT_TRUE(Button(*dialog, "addModelButton")->isEnabled());
    EXPECT_TRUE(Button(*dialog, "undoButton")->isEnabled());
    const auto* run = dynamic_cast<const ka::SSCStateCommand*>(dialog->CommandStack()->CurrentCommand());
    ASSERT_TRUE(run);
    const QByteArray shrunk = SSCommand::CaptureState(dialog->Bag());
    EXPECT_EQ(run->AfterState(), shrunk);

    // The count of the shrink is part of the film: undo and redo follow it, and a second run
    // shrinks no further, it only settles.
    dialog->CommandStack()->undoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), vacuumed);
    EXPECT_EQ(dialog->Bag().ShrunkShare(), QVector2D());
    dialog->CommandStack()->redoClicked();
    EXPECT_EQ(SSCommand::CaptureState(dialog->Bag()), shrunk);
    shrink->setChecked(true);
    clock.restart();
    while (shrink->isChecked() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(shrink->isChecked());
    EXPECT_LE(dialog->TickCount() - ticks, 1000);
    EXPECT_NEAR(dialog->Bag().ShrunkShare().x(), 0.2f, 1e-5f);

    Button(*dialog, "addModelButton")->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    ka::Model& film = m_document->models.last();
    EXPECT_EQ(ka::testing::BoxCornersOutside(film, size, QVector3D()), QVector<float>(8, 0.0f));
    EXPECT_EQ(ka::testing::BoxEdgePointsOutside(film, size, QVector3D(), 0.25f), 0) << "along the ridges";
}

} // namespace

namespace {

// The least bag for a box about the origin (its vertices are its corners, each 5 mm out of its
// centre): half the loops round their x-z and y-z sections, which are rectangles, rounded up to a
// hundredth of a millimetre.
QVector2D LeastBagForBox(const QVector3D& size)
{
    const QVector3D half = size / 2.0f;
    const QVector3D grown = half + 5.0f * half.normalized();
    const auto up = [](float v) { return std::ceil(v * 100.0f - 1e-3f) / 100.0f; };
    return QVector2D(up(2.0f * (grown.x() + grown.z())), up(2.0f * (grown.y() + grown.z())));
}

QString Mm(float v) { return QString::number(double(v), 'f', 2) + QStringLiteral(" mm"); }

// The film's drawn vertices (push-out included) more than 1 mm inside a box about the origin.
int FilmVerticesInsideBox(const ka::SealedShrinkwrap& bag, const QVector3D& size)
{
    QVector<float> xyz(3 * bag.VertexCount());
    bag.GetVertices(xyz.data());
    int inside = 0;
    for (int i = 0; i < bag.VertexCount(); ++i) {
        float depth = 1e9f;
        for (int k = 0; k < 3; ++k)
            depth = std::min(depth, size[k] / 2.0f - std::abs(xyz[3 * i + k]));
        inside += depth > 1.0f ? 1 : 0;
    }
    return inside;
}

// A bag shorter than the loop round its pack asks before the pack goes in, naming the least width
// and height in the terms of the size fields (turned with the bag); a bag of that size goes in
// without a question.
TEST_F(SealedShrinkRuns, ABagTooSmallForItsPackNamesTheLeastSizeBeforeThePackGoesIn)
{
    const QVector3D size(16, 10, 16);
    const QVector2D least = LeastBagForBox(size);
    for (const bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal);
        auto dialog = Open(horizontal, size);
        EXPECT_EQ(dialog->LeastDesignSize(), least);
        ASSERT_TRUE(dialog->BagSmallerThanContents()) << "the default bag is shorter than the loop round a box";
        auto& prompts = ka::testing::ScriptedPrompts::Instance();
        prompts.AnswerMessage(ka::PromptButton::No);
        Button(*dialog, "placeItemButton")->click();
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Bag Too Small"));
        const QString named = QStringLiteral("at least %1 wide and %2 high")
                                  .arg(Mm(horizontal ? least.y() : least.x()), Mm(horizontal ? least.x() : least.y()));
        EXPECT_TRUE(prompts.Messages().last().text.contains(named)) << prompts.Messages().last().text.toStdString();
        EXPECT_EQ(dialog->Stage(), 0) << "No leaves the pack out";
        EXPECT_FALSE(dialog->Bag().HasFilm());

        // The size fields follow the turned bag: entering the named size there is enough.
        dialog->findChild<ka::DoubleSpinBox*>(QStringLiteral("widthSpinBox"))
            ->SetMetricValue(double(horizontal ? least.y() : least.x()));
        dialog->findChild<ka::DoubleSpinBox*>(QStringLiteral("heightSpinBox"))
            ->SetMetricValue(double(horizontal ? least.x() : least.y()));
        EXPECT_FALSE(dialog->BagSmallerThanContents());
        dialog->on_placeItemButton_clicked();
        EXPECT_EQ(prompts.Messages().size(), 1) << "no question for a bag that goes round";
        EXPECT_EQ(dialog->Stage(), 1);
        prompts.Reset();
    }
}

// Forced on with a bag too small, the film is drawn through the pack, deeper than the push-out
// reaches: the vacuum's stop and the shrink run's end both say where the film lies and the least
// bag, never that it settled on the pack.
TEST_F(SealedShrinkRuns, AFilmLeftInsideItsPackIsNamedWhenTheRunStops)
{
    const QVector3D size(80, 60, 80);
    const QVector2D least = LeastBagForBox(size);
    auto dialog = Open(false, size);
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("statusLabel"));
    const QString needs = QStringLiteral("; to go round the pack the bag needs to be at least %1 wide and %2 high")
                              .arg(Mm(least.x()), Mm(least.y()));
    ka::testing::PlaceInBag(*dialog);
    ASSERT_EQ(dialog->Stage(), 1);
    QPushButton* vacuum = Button(*dialog, "deflateButton");
    vacuum->setChecked(true);
    RunTicks(100);
    vacuum->setChecked(false);
    RunTicks(2);
    const int vacuumed = FilmVerticesInsideBox(dialog->Bag(), size);
    RecordProperty("inside_after_vacuum", vacuumed);
    EXPECT_GT(vacuumed, 0);
    EXPECT_GT(dialog->FilmPointsInside(), 0);
    EXPECT_EQ(status->text(), QStringLiteral("Stopped: the film lies inside the pack at %1 of its points")
                                      .arg(dialog->FilmPointsInside()) + needs);

    QPushButton* shrink = Button(*dialog, "startShrinkButton");
    shrink->setChecked(true);
    QElapsedTimer clock;
    clock.start();
    while (shrink->isChecked() && clock.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(shrink->isChecked()) << "still running after " << dialog->TickCount() << " ticks";
    const int shrunk = FilmVerticesInsideBox(dialog->Bag(), size);
    RecordProperty("inside_after_shrink", shrunk);
    EXPECT_GT(shrunk, 0);
    EXPECT_EQ(status->text(), QStringLiteral("Finished: the film lies inside the pack at %1 of its points")
                                      .arg(dialog->FilmPointsInside()) + needs);
    // The longer status is read in full in the shown dialog.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ka::testing::ExpectWhollyShown(*status);
    ka::testing::KeepScreenshot(*dialog, QStringLiteral("film-inside.png"));
}

} // namespace
