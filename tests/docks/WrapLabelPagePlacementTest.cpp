// A page opened in the PDF editor on a turned pack's wrap label: the template's own split bottle
// (its default outline split where the body meets the shoulder and the shoulder the neck) and the
// template's own tube. Their fronts lie three quarters round the sheet, so a page centred on the
// front would run past the sheet's right edge; it goes as near to the front as the sheet allows.

#include "artwork/PDFEditor.h"
#include "artwork/PdfTestWriter.h"
#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/EditorLabelPacket.h"
#include "model/Label.h"
#include "model/Model.h"
#include "templates/turned/BottleTemplateFixtures.h"
#include "templates/turned/TubeTemplate.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QUndoStack>

namespace {

using ka::testing::ScriptedPrompts;

constexpr double kPointsPerMm = 72.0 / 25.4;

QByteArray PageOfWidth(double widthMm, double heightMm)
{
    ka::testing::PdfTestWriter writer;
    ka::testing::PdfTestPage page;
    const QByteArray w = QByteArray::number(widthMm * kPointsPerMm, 'f', 4);
    const QByteArray h = QByteArray::number(heightMm * kPointsPerMm, 'f', 4);
    page.mediaBox = "[0 0 " + w + " " + h + "]";
    page.content = "0 0 1 rg 0 0 " + w + " " + h + " re f";
    return ka::testing::PdfWithPages(writer, {page});
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class WrapLabelPagePlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ka::AppGlobals::UndoStack()->clear();
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<ka::Document>::create(false);
    }
    void TearDown() override { ka::AppGlobals::UndoStack()->clear(); }

    /// Where the editor puts a page of the size opened on the first tab, with the given objects
    /// selected.
    QPointF NewPagePlace(double widthMm, double heightMm, const QVector<uint>& selected)
    {
        document->SetSelection(selected, {});
        ka::EditorLabelPacket packet(5, 0);
        document->FillLabelDataSet(packet, false);
        ka::PDFEditor editor(document, packet, nullptr);
        editor.show();
        Settle();
        editor.findChild<QTabWidget*>(QStringLiteral("labelTabWidget"))->setCurrentIndex(0);
        ScriptedPrompts::Instance().AnswerFiles(
            {ka::testing::WriteTempFile(QStringLiteral("page.pdf"), PageOfWidth(widthMm, heightMm))});
        editor.on_openButton_clicked();
        Settle();
        const QPointF place = editor.Tabs()[0].pagePos;
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::No);
        editor.on_closeButton_clicked();
        return place;
    }

    QSharedPointer<ka::Document> document;
};

TEST_F(WrapLabelPagePlacement, ANewPageThatFitsItsSheetLiesWhollyOnIt)
{
    {
        ka::BottleTemplate dialog(document);
        auto* scene = dialog.Scene();
        // The default outline: the axis point, the base's edge, the body's top, the shoulder's
        // top, the neck's top and the axis again.
        ASSERT_EQ(scene->Points().size(), 6);
        for (const int split : {2, 3}) {
            for (ka::DrawPoint* p : scene->Points())
                p->selected = false;
            scene->Points()[split]->selected = true;
            Q_EMIT scene->pointSelectionChanged();
            dialog.findChild<QPushButton*>(QStringLiteral("splitMeshButton"))->click();
        }
        ka::testing::BottleDialogTest::AnswerSections({0, 1});
        dialog.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 1);
    const ka::Model& bottle = document->models[0];
    ASSERT_EQ(bottle.meshes.size(), 3) << "body, shoulder and neck";
    ASSERT_EQ(bottle.labels.size(), 2);
    const ka::Label& body = bottle.labels[0];
    ASSERT_NEAR(body.width, 188.5, 0.01);
    uint bodyNode = 0;
    for (const ka::Node& node : bottle.nodes)
        if (node.baseArtworkIndex == 0 && !node.meshes.isEmpty())
            bodyNode = uint(node.Id());
    ASSERT_NE(bodyNode, 0u);

    // Nothing selected: the front point's road, three quarters round the sheet, where a 150 mm
    // page centred on it would end 27.9 mm past the edge.
    EXPECT_NEAR(NewPagePlace(150, 40, {}).x(), 38.5, 0.01);
    // The body selected: its faces show the whole sheet, and the page is centred on it.
    EXPECT_NEAR(NewPagePlace(150, 40, {bodyNode}).x(), (188.5 - 150) / 2, 0.01);
    // One wider than the sheet covers it evenly.
    EXPECT_NEAR(NewPagePlace(200, 40, {}).x(), (188.5 - 200) / 2, 0.01);
}

TEST_F(WrapLabelPagePlacement, TheTubesPageLiesWhollyOnItsBaseArtworkSheet)
{
    {
        ka::TubeTemplate tube(document, QString());
        tube.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(tube.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(document->models[0].labels.size(), 1);
    const ka::Label& label = document->models[0].labels[0];
    ASSERT_EQ(label.name, QStringLiteral("Base Artwork"));
    ASSERT_NEAR(label.width, 157.08, 0.01);
    EXPECT_NEAR(NewPagePlace(100, 40, {}).x(), 57.08, 0.01);
}

} // namespace
