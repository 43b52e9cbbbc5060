#pragma once

// Packs with PDF pages on their labels as the user makes them: the 2D Spinner's own bottle split
// at the shoulder's ends with its body and shoulder labelled, pages opened in the PDF editor and
// typed to where they go, and the bottle seen from the side the pages' middles face.

#include "artwork/PDFEditor.h"
#include "artwork/PdfTestWriter.h"
#include "common/AppGlobals.h"
#include "common/LibraryDrag.h"
#include "dialogs/DoubleSpinBox.h"
#include "document/Document.h"
#include "model/EditorLabelPacket.h"
#include "model/Label.h"
#include "model/Model.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/ui/RaytraceView.h"
#include "templates/turned/BottleTemplateFixtures.h"
#include "view/RenderView.h"

#include "support/HangBound.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ka::testing {

constexpr double kPdfPointsPerMm = 72.0 / 25.4;

/// A page of width by height millimetres filled with the colour (PDF "r g b"), with a black band
/// across its middle third unless band is false, and marks (PDF drawing in points) over both;
/// without its ground only the band is painted, in the colour.
inline QByteArray ColourPage(double width, double height, const QByteArray& colour, bool band = true,
                             const QByteArray& marks = {}, bool ground = true)
{
    PdfTestWriter writer;
    PdfTestPage page;
    const QByteArray w = QByteArray::number(width * kPdfPointsPerMm, 'f', 4);
    const QByteArray h = QByteArray::number(height * kPdfPointsPerMm, 'f', 4);
    const QByteArray third = QByteArray::number(height * kPdfPointsPerMm / 3, 'f', 4);
    page.mediaBox = "[0 0 " + w + " " + h + "]";
    if (!ground)
        page.content = colour + " rg 0 " + third + " " + w + " " + third + " re f";
    else
        page.content = colour + " rg 0 0 " + w + " " + h + " re f";
    if (band && ground)
        page.content += " 0 0 0 rg 0 " + third + " " + w + " " + third + " re f";
    page.content += " " + marks;
    return PdfWithPages(writer, {page});
}

/// A new project, and its main view once a test opens one; the undo history and the scripted
/// answers start empty.
class LabelledPackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppGlobals::UndoStack()->clear();
        ScriptedPrompts::Instance().Reset();
        document = QSharedPointer<Document>::create(false);
    }
    void TearDown() override
    {
        view.reset();
        AppGlobals::UndoStack()->clear();
    }

    QSharedPointer<Document> document;
    std::unique_ptr<RenderView> view;
};

inline void SettleEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

/// A page for one label: its colour, its size in millimetres (0 for the label's own), whether
/// it has the black band, what else is drawn on it (ColourPage's marks), how high on the label
/// it starts (below 0: in the label's middle) and whether its ground is painted (ColourPage).
struct LabelPage
{
    QByteArray colour;
    double width = 0.0;
    double height = 0.0;
    bool band = true;
    QByteArray marks;
    double y = -1.0;
    bool ground = true;
};

/// The page opened on the editor's tab and typed to the middle of its label, as the user puts it
/// there.
inline void PlacePage(PDFEditor& editor, int tab, const Label& label, const LabelPage& page)
{
    const double width = page.width > 0.0 ? page.width : double(label.width);
    const double height = page.height > 0.0 ? page.height : double(label.height);
    editor.findChild<QTabWidget*>(QStringLiteral("labelTabWidget"))->setCurrentIndex(tab);
    const QString path = WriteTempFile(QStringLiteral("page%1.pdf").arg(tab),
                                       ColourPage(width, height, page.colour, page.band, page.marks, page.ground));
    ScriptedPrompts::Instance().AnswerFiles({path});
    editor.on_openButton_clicked();
    SettleEvents();
    editor.findChild<DoubleSpinBox*>(QStringLiteral("xPosSpinBox"))->SetMetricValue((label.width - width) / 2.0);
    editor.findChild<DoubleSpinBox*>(QStringLiteral("yPosSpinBox"))
        ->SetMetricValue(page.y >= 0.0 ? page.y : (label.height - height) / 2.0);
    SettleEvents();
}

/// The pages, one for each label of the document's models in order, placed and sent through the
/// PDF editor.
inline void SendPages(const QSharedPointer<Document>& document, const std::vector<LabelPage>& pages)
{
    ASSERT_FALSE(document->models.isEmpty());
    QVector<const Label*> labels;
    for (const Model& model : document->models)
        for (const Label& label : model.labels)
            labels.append(&label);
    ASSERT_EQ(int(pages.size()), labels.size());
    EditorLabelPacket packet(5, 0);
    document->FillLabelDataSet(packet, false);
    PDFEditor editor(document, packet, nullptr);
    editor.show();
    SettleEvents();
    for (int i = 0; i < int(pages.size()); ++i)
        PlacePage(editor, i, *labels[i], pages[size_t(i)]);
    editor.SendArtworkToDocument();
}

/// The dialog's own bottle split where the shoulder begins and ends, a label ticked for the body
/// and the shoulder.
inline void AddSplitDefaultBottle(const QSharedPointer<Document>& document)
{
    {
        BottleTemplate dialog(document);
        auto& points = dialog.Scene()->Points();
        ASSERT_EQ(points.size(), 6) << "the axis point and the default outline";
        for (int split : {2, 3}) {
            for (DrawPoint* p : points)
                p->selected = false;
            points[split]->selected = true;
            Q_EMIT dialog.Scene()->pointSelectionChanged();
            auto* button = dialog.findChild<QPushButton*>(QStringLiteral("splitMeshButton"));
            ASSERT_TRUE(button->isEnabled());
            button->click();
            ASSERT_TRUE(points[split]->splitMeshPoint);
        }
        BottleDialogTest::AnswerSections({0, 1});
        dialog.findChild<QPushButton*>(QStringLiteral("addModelButton"))->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(document->models[0].meshes.size(), 3);
    ASSERT_EQ(document->models[0].labels.size(), 2);
}

/// The same with the pages on its body and shoulder.
inline void AddSplitDefaultBottle(const QSharedPointer<Document>& document, const LabelPage& body,
                                  const LabelPage& shoulder)
{
    ASSERT_NO_FATAL_FAILURE(AddSplitDefaultBottle(document));
    ASSERT_NO_FATAL_FAILURE(SendPages(document, {body, shoulder}));
}

/// The bottle's middle as seen from where the pages' middles face, in a square view of its own.
inline QImage SideView(RenderView& shown, Document& onView)
{
    const QVector3D target = onView.models[0].BoundingBox().Centre();
    onView.SetCameraPivot(-target);
    onView.SetCameraPosition(QVector3D(0.0f, 0.0f, 300.0f));
    onView.SetCameraYaw(90.0f);
    onView.SetCameraPitch(0.0f);
    shown.update();
    return shown.grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
}

/// The library's material file dragged from the Material Library and dropped at the point of the
/// view; the dock that lists it applies its selected entry.
inline void DropLibraryMaterial(RenderView& view, const QString& path, const QPoint& at)
{
    std::unique_ptr<QMimeData> data(LibraryDrag::MimeData(QStringLiteral("Material::") + path, true));
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
}

/// The pixels of the picture where the mask holds and holds all round them (two pixels), so that
/// the other renderer's picture, drawn the same but not to the pixel, has them inside too.
inline QVector<QPoint> InnerPixels(const QImage& picture, const std::function<bool(QRgb)>& mask)
{
    QVector<QPoint> points;
    for (int y = 2; y < picture.height() - 2; ++y)
        for (int x = 2; x < picture.width() - 2; ++x) {
            bool all = true;
            for (int dy = -2; dy <= 2 && all; ++dy)
                for (int dx = -2; dx <= 2 && all; ++dx)
                    all = mask(picture.pixel(x + dx, y + dy));
            if (all)
                points.append(QPoint(x, y));
        }
    return points;
}

/// The ray-trace view's picture of the project (our ray tracer) at that size and sample count;
/// null when its final frame does not come.
inline QImage RayTraceViewPicture(const QSharedPointer<Document>& document, const QSize& size, int samples)
{
    LoadRendererPluginsOnce();
    RaytraceView traced(document, kLumoId);
    traced.resize(size);
    traced.show();
    if (!QTest::qWaitForWindowExposed(&traced))
        return {};
    traced.SetNumSamples(samples);
    QSignalSpy finals(&traced, &RaytraceView::finalRenderAvailable);
    traced.Start();
    // On what the renderer does, not on a clock: the bound is a hang's.
    const QDeadlineTimer hang(kHangMs);
    while (finals.isEmpty() && !hang.hasExpired())
        QTest::qWait(20);
    if (finals.isEmpty())
        return {};
    QTest::qWait(50);
    const QImage picture = traced.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    traced.Stop();
    return picture;
}

} // namespace ka::testing
