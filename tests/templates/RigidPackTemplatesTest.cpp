// The rigid pack dialogs on the generated template models, copied into the test's shared data
// folder as the program copies them at start-up: die-lines, fitting, the packs they add.

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/DisplayTrayTemplate.h"
#include "templates/MagazineTemplate.h"
#include "templates/MediaCaseTemplate.h"
#include "templates/PalletTemplate.h"
#include "templates/ShelfTemplate.h"
#include "templates/ShipperD1Template.h"
#include "templates/ShipperD2Template.h"
#include "templates/WrapperD1Template.h"
#include "ui_boxTemplateClass.h"
#include "ui_pillowTemplateClass.h"
#include "ui_shelfTemplateClass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

using ka::testing::ScriptedPrompts;

QUndoStack& Undo()
{
    return *ka::AppGlobals::UndoStack();
}

class RigidPackTemplatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(ka::SharedDataFolder() + QStringLiteral("/Templates")).removeRecursively();
        ASSERT_GT(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
        document = QSharedPointer<ka::Document>::create(false);
        Undo().clear();
    }

    void TearDown() override { Undo().clear(); }

    static QString Groups() { return ka::SharedDataFolder() + QStringLiteral("/Templates/Groups"); }

    // For a person to look at: shown only on a real display (the preview needs OpenGL) when the
    // run keeps its pictures.
    template <typename Dialog> void Look(Dialog& dialog, const char* name)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("ZUNO_TEST_ARTIFACTS"))
            return;
        dialog.show();
        QCoreApplication::processEvents();
        ka::testing::KeepScreenshot(dialog, QLatin1String(name));
    }

    QSharedPointer<ka::Document> document;
};

struct DrawnLine
{
    QLineF line;
    QColor colour;
};

QVector<DrawnLine> Lines(QGraphicsScene* scene)
{
    QVector<DrawnLine> lines;
    for (QGraphicsItem* item : scene->items()) {
        if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item))
            lines.append({line->line(), line->pen().color()});
    }
    return lines;
}

bool HasLine(const QVector<DrawnLine>& lines, const QLineF& wanted, const QColor& colour = Qt::black)
{
    for (const DrawnLine& l : lines) {
        const bool same = (QLineF(l.line.p1() - wanted.p1(), QPointF()).length() < 0.02 &&
                           QLineF(l.line.p2() - wanted.p2(), QPointF()).length() < 0.02) ||
                          (QLineF(l.line.p1() - wanted.p2(), QPointF()).length() < 0.02 &&
                           QLineF(l.line.p2() - wanted.p1(), QPointF()).length() < 0.02);
        if (same && l.colour == colour)
            return true;
    }
    return false;
}

QRectF OutlineRect(QGraphicsScene* scene)
{
    for (QGraphicsItem* item : scene->items()) {
        if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item))
            return rect->rect();
    }
    return {};
}

int NodeNamed(const ka::Model& model, const QString& name)
{
    for (int i = 0; i < model.nodes.size(); ++i) {
        if (model.nodes[i].name == name)
            return i;
    }
    return -1;
}

// The added pack's shelf base: under parentName, at z = half the depth minus inset; selected.
void ExpectShelfBase(const ka::Document& document, const QString& parentName, float inset)
{
    ASSERT_FALSE(document.models.isEmpty());
    const ka::Model& model = document.models.last();
    const int base = NodeNamed(model, QStringLiteral("ShelfBaseZ14G"));
    ASSERT_GE(base, 0);
    ASSERT_GE(model.nodes[base].parent, 0);
    EXPECT_EQ(model.nodes[model.nodes[base].parent].name, parentName);
    const float depth = model.BoundingBox().Size().z();
    EXPECT_NEAR(model.nodes[base].transformation.column(3).z(), depth / 2 - inset, 0.05f);
    EXPECT_TRUE(document.Selection().contains(uint(model.Id())));
}

TEST_F(RigidPackTemplatesTest, DisplayTray)
{
    ka::DisplayTrayTemplate tray(document, 0, {});
    ASSERT_NE(tray.TemplateModel(), nullptr);
    Look(tray, "display-tray.png");
    EXPECT_EQ(tray.Form().tabWidget->count(), 1);
    EXPECT_EQ(tray.Form().tabWidget->tabText(0), QStringLiteral("Extra Options"));
    EXPECT_EQ(tray.Form().label_7->text(), QStringLiteral("Front Lip Height"));
    EXPECT_EQ(OutlineRect(tray.LayoutScene()), QRectF(0, 0, 1466, 396));
    const QVector<DrawnLine> lines = Lines(tray.LayoutScene());
    EXPECT_TRUE(HasLine(lines, QLineF(708, 104, 1112, 104), QColor(255, 0, 0))) << "the lip cut";
    EXPECT_TRUE(HasLine(lines, QLineF(404, 344.35, 708, 344.35)));
    EXPECT_TRUE(HasLine(lines, QLineF(1112, 344.35, 1416, 344.35)));

    // A lip of 0 brings the green lip down to the bottom of the tray.
    tray.Form().topSealSpinBox->SetMetricValue(0.0);
    float lowest = 1e9f;
    const ka::Mesh& mesh = tray.TemplateModel()->meshes[0];
    for (int i = 0; i < mesh.vertices.size(); ++i) {
        if (mesh.colors[0][i] == QColor(0, 255, 0))
            lowest = std::min(lowest, mesh.vertices[i].y());
    }
    EXPECT_NEAR(lowest, tray.TemplateModel()->BoundingBox().minima.y(), 0.01f);
    tray.Form().topSealSpinBox->SetMetricValue(100.0);

    const float before = tray.TemplateModel()->BoundingBox().Size().x();
    tray.Form().widthSpinBox->SetMetricValue(500.0);
    EXPECT_FLOAT_EQ(tray.FlapBand(), 240.0f);
    EXPECT_NEAR(tray.TemplateModel()->BoundingBox().Size().x(), before * 500.0f / 404.0f, 0.01f);
    // The same value again changes nothing.
    tray.Form().widthSpinBox->SetMetricValue(500.0);
    EXPECT_FLOAT_EQ(tray.FlapBand(), 240.0f);

    tray.accept();
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(document->models[0].labels.size(), 1);
    EXPECT_FLOAT_EQ(document->models[0].labels[0].GetWidth(), 1669.0f);
    EXPECT_TRUE(document->models[0].flags & 2);
    ExpectShelfBase(*document, QStringLiteral("ShelfBase"), 6.0f);
    EXPECT_EQ(Undo().count(), 1);
    Undo().undo();
    EXPECT_TRUE(document->models.isEmpty()) << "one undo removes model and label";
}

TEST_F(RigidPackTemplatesTest, MagazineMediaCaseAndPallet)
{
    {
        ka::MagazineTemplate magazine(document, 0);
        Look(magazine, "magazine.png");
        magazine.accept();
        ASSERT_EQ(document->models.size(), 1);
        ASSERT_EQ(document->models[0].labels.size(), 1);
        const ka::Label& label = document->models[0].labels[0];
        EXPECT_FLOAT_EQ(label.GetWidth(), 427.0f);
        EXPECT_FLOAT_EQ(label.GetHeight(), 300.0f);
        EXPECT_EQ(label.vertGuides, (QVector<float>{205, 210, 217, 222}));
        EXPECT_TRUE(label.horizGuides.isEmpty());
    }
    {
        ka::MediaCaseTemplate media(document);
        Look(media, "media-case.png");
        media.accept();
        ASSERT_EQ(document->models.size(), 2);
        const ka::Model& added = document->models[1];
        ASSERT_EQ(added.labels.size(), 1) << "the file's own sleeve, none added";
        EXPECT_EQ(added.labels[0].name, QStringLiteral("Base Artwork - Printed Sleeve"));
        EXPECT_EQ(added.labels[0].vertGuides, (QVector<float>{130, 143}));
        EXPECT_TRUE(added.labels[0].horizGuides.isEmpty());
    }
    {
        ka::PalletTemplate pallet(document, 0);
        Look(pallet, "pallet.png");
        const auto explanations = [&pallet] {
            int count = 0;
            for (QLabel* label : pallet.Form().TemplateAdjustGroup->findChildren<QLabel*>())
                count += label->text().contains(QStringLiteral("Shelving Panel")) ? 1 : 0;
            return count;
        };
        EXPECT_EQ(explanations(), 1);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        pallet.on_resetButton_clicked();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        EXPECT_EQ(explanations(), 1) << "Reset adds no second explanation";
        pallet.accept();
        ASSERT_EQ(document->models.size(), 3);
        EXPECT_TRUE(document->models[2].labels.isEmpty());
        ExpectShelfBase(*document, QStringLiteral("ShelfBase"), 15.0f);
    }
    EXPECT_EQ(Undo().count(), 3);
}

TEST_F(RigidPackTemplatesTest, ShelfStyles)
{
    {
        ka::ShelfTemplate shelf(document, 0);
        Look(shelf, "shelf.png");
        EXPECT_NEAR(shelf.Form().widthSpinBox->MetricValue(), 1005.0, 0.01);
        shelf.accept();
        ASSERT_EQ(document->models.size(), 1);
        const ka::Model& model = document->models[0];
        const int base = NodeNamed(model, QStringLiteral("ShelfBaseZ14G"));
        ASSERT_GE(base, 0);
        EXPECT_EQ(model.nodes[model.nodes[base].parent].name, QStringLiteral("Shelf"));
        EXPECT_NEAR(model.nodes[base].transformation.column(3).z(), model.BoundingBox().Size().z() / 2 - 35, 0.05f);
        EXPECT_EQ(model.meshes[1].name, QStringLiteral("PriceLabel"));
    }
    {
        ka::ShelfTemplate shelf(document, 0);
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        shelf.Form().shelfUnitStyleCombo->setCurrentIndex(5);
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages().last().title, QStringLiteral("Container Shelf Information"));
        EXPECT_FALSE(shelf.Form().widthSpinBox->isEnabled());
        shelf.accept();
        ASSERT_EQ(document->models.size(), 2);
        const ka::Model& container = document->models[1];
        EXPECT_TRUE(container.flags & 8);
        EXPECT_FALSE(container.flags & 2);
        EXPECT_FLOAT_EQ(container.materials[0].Source(ka::Material::Opacity).value, 0.0f);
        EXPECT_FLOAT_EQ(container.materials[0].Source(ka::Material::Shininess).value, 0.0f);
    }
    {
        ka::ShelfTemplate shelf(document, 0);
        shelf.Form().shelfUnitStyleCombo->setCurrentIndex(3);
        const double loaded = shelf.Form().widthSpinBox->MetricValue();
        shelf.Form().widthSpinBox->SetMetricValue(loaded * 1.5);
        shelf.on_widthSpinBox_editingFinished();
        EXPECT_NEAR(shelf.WidthFactor(), 1.5f, 1e-4f);
        const int before = document->models.size();
        shelf.accept();
        ASSERT_EQ(document->models.size(), before + 11);
        const float cabinetMin = document->models[before].BoundingBox().minima.x();
        const float cabinetMax = document->models[before].BoundingBox().maxima.x();
        for (int i = 1; i <= 10; ++i) {
            SCOPED_TRACE(i);
            const ka::Model& model = document->models[before + i];
            ka::AABoundingBox shelves, labels;
            for (const ka::Mesh& mesh : model.meshes) {
                for (const QVector3D& v : mesh.vertices)
                    (mesh.name == QLatin1String("Shelf") ? shelves : labels).AddPoint(v);
            }
            if (i <= 5) {
                EXPECT_NEAR(shelves.minima.x() - cabinetMin, 63.0f, 0.05f);
            } else {
                EXPECT_NEAR(cabinetMax - shelves.maxima.x(), 63.0f, 0.05f);
            }
            EXPECT_NEAR(labels.Centre().x(), shelves.Centre().x(), 0.05f) << "label centred on its shelf";
        }
        Undo().undo();
        EXPECT_EQ(document->models.size(), before) << "one undo removes the whole unit";
        EXPECT_EQ(Undo().command(Undo().count() - 1)->text(), QStringLiteral("Add Shelf Template"));
    }
}

TEST_F(RigidPackTemplatesTest, VerticalShipper)
{
    ka::ShipperD1Template box(document);
    ASSERT_NE(box.TemplateModel(), nullptr);
    Look(box, "shipper-vertical.png");
    EXPECT_FLOAT_EQ(box.EndFlap(), 116.0f) << "the defaults fit the stored flaps";

    // Depth above the height: red +5 and green -5 along x, and back.
    const auto xOf = [&box](const QColor& colour) {
        const ka::Mesh& mesh = box.TemplateModel()->meshes[0];
        for (int i = 0; i < mesh.vertices.size(); ++i) {
            if (mesh.colors[0][i] == colour && mesh.vertices[i].x() > 0)
                return mesh.vertices[i].x();
        }
        return 0.0f;
    };
    const float red = xOf(QColor(255, 0, 0)), green = xOf(QColor(0, 255, 0));
    box.Form().depthSpinBox->SetMetricValue(479.0);
    EXPECT_NEAR(box.GlueFlap(), 89.0f, 1e-3f);
    EXPECT_NEAR(box.EndFlap(), 146.03f, 0.01f);
    EXPECT_TRUE(box.FlapClearance());
    EXPECT_NEAR(xOf(QColor(255, 0, 0)) - red, 5.0f, 1e-3f);
    EXPECT_NEAR(xOf(QColor(0, 255, 0)) - green, -5.0f, 1e-3f);
    box.Form().depthSpinBox->SetMetricValue(400.0);
    EXPECT_NEAR(xOf(QColor(255, 0, 0)) - red, 5.0f, 1e-3f) << "the same side again does nothing";
    box.Form().depthSpinBox->SetMetricValue(239.5);
    EXPECT_FALSE(box.FlapClearance());
    EXPECT_NEAR(xOf(QColor(255, 0, 0)), red, 1e-3f);
    EXPECT_NEAR(box.EndFlap(), 116.0f, 0.01f);

    // Another flap folding loads the next variant at the user's sizes.
    box.Form().widthSpinBox->SetMetricValue(400.0);
    box.Form().flapFoldingCombo->setCurrentIndex(1);
    EXPECT_FLOAT_EQ(box.Width(), 400.0f);
    EXPECT_NEAR(box.TemplateModel()->BoundingBox().Size().x(), 400.0f, 0.05f);

    ka::ShipperD1Template defaults(document);
    defaults.accept();
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(document->models[0].labels.size(), 1);
    EXPECT_FLOAT_EQ(document->models[0].labels[0].GetWidth(), 551.0f);
    EXPECT_FLOAT_EQ(document->models[0].labels[0].GetHeight(), 1126.0f);
    EXPECT_EQ(document->models[0].labels[0].vertGuides, (QVector<float>{116.0f, 435.7f}));
}

TEST_F(RigidPackTemplatesTest, HorizontalShipper)
{
    ka::ShipperD2Template box(document);
    ASSERT_NE(box.TemplateModel(), nullptr);
    EXPECT_EQ(box.Form().flapPositionCombo->itemText(1), QStringLiteral("Right"));
    box.Form().flapPositionCombo->setCurrentIndex(1);
    ASSERT_NE(box.TemplateModel(), nullptr);
    Look(box, "shipper-horizontal.png");
    const float w = box.Width(), d = box.Depth();
    const QVector<DrawnLine> lines = Lines(box.LayoutScene());
    const float height = float(OutlineRect(box.LayoutScene()).height());
    for (float x : {w, w + d, 2 * w + d, 2 * w + 2 * d}) {
        bool found = false;
        for (const DrawnLine& l : lines)
            found = found || (std::fabs(l.line.x1() - x) < 0.01 && std::fabs(l.line.x2() - x) < 0.01 &&
                              std::fabs(std::fabs(l.line.dy()) - height) < 1.5);
        EXPECT_TRUE(found) << x;
    }
    box.accept();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].nodes[1].name, QStringLiteral("ShelfBase"));
}

TEST_F(RigidPackTemplatesTest, Wrapper)
{
    ka::WrapperD1Template wrapper(document, 0, {});
    ASSERT_NE(wrapper.TemplateModel(), nullptr);
    Look(wrapper, "wrapper.png");
    EXPECT_EQ(OutlineRect(wrapper.LayoutScene()), QRectF(0, 0, 1316, 355));
    EXPECT_EQ(wrapper.TextureBreaks(), (QVector<float>{0, 30, 416, 673, 1059, 1316}));
    EXPECT_TRUE(HasLine(Lines(wrapper.LayoutScene()), QLineF(673, 0, 1059, 0), QColor(255, 0, 0)));

    // A lip above the height becomes the height.
    wrapper.Form().topSealSpinBox->SetMetricValue(300.0);
    EXPECT_FLOAT_EQ(wrapper.Lip(), 231.0f);
    EXPECT_NEAR(wrapper.Form().topSealSpinBox->MetricValue(), 231.0, 1e-3);

    wrapper.Form().widthSpinBox->SetMetricValue(500.0);
    EXPECT_NEAR(wrapper.FlapBand(), 160.6f, 0.05f);
    EXPECT_NEAR(wrapper.GlueStrip(), 30.0f * 500.0f / 386.0f, 0.05f);
    wrapper.Form().widthSpinBox->SetMetricValue(386.0);
    EXPECT_NEAR(wrapper.FlapBand(), 124.0f, 1e-3f);
    const float strip = wrapper.GlueStrip();
    wrapper.Form().depthSpinBox->SetMetricValue(514.0);
    EXPECT_NEAR(wrapper.FlapBand(), 248.0f, 1e-3f);
    EXPECT_FLOAT_EQ(wrapper.GlueStrip(), strip);
    wrapper.Form().depthSpinBox->SetMetricValue(257.0);
    wrapper.Form().heightSpinBox->SetMetricValue(250.0);
    EXPECT_FLOAT_EQ(wrapper.Lip(), 250.0f) << "the lip follows the height";
    wrapper.Form().heightSpinBox->SetMetricValue(231.0);

    wrapper.accept();
    ASSERT_EQ(document->models.size(), 1);
    const ka::Label& label = document->models[0].labels[0];
    EXPECT_NEAR(label.GetWidth(), 1316.0f, 1.0f);
    EXPECT_FLOAT_EQ(label.GetHeight(), 355.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(label.vertGuides.value(i), (QVector<float>{30, 416, 673, 1059})[i], 0.05f);
    }
    EXPECT_EQ(label.horizGuides, (QVector<float>{231}));
    ExpectShelfBase(*document, QStringLiteral("ShelfBase"), 6.0f);
}

TEST_F(RigidPackTemplatesTest, BrokenTemplateFilesAreRefused)
{
    // An unreadable file and one without the nodes the dialog names: "Template File Error", no model.
    const QString tray = Groups() + QStringLiteral("/Display Tray.tpm");
    QFile::remove(tray);
    QFile broken(tray);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a model");
    broken.close();
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    {
        ka::DisplayTrayTemplate dialog(document, 0, {});
        EXPECT_EQ(dialog.TemplateModel(), nullptr);
        dialog.Form().widthSpinBox->SetMetricValue(500.0);
        dialog.accept();
    }
    ka::Model bare;
    bare.metadata.name = QStringLiteral("Pallet");
    bare.nodes.resize(1);
    ka::SaveSingleObject(Groups() + QStringLiteral("/Pallet.tpm"), bare);
    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
    {
        ka::PalletTemplate dialog(document, 0);
        EXPECT_EQ(dialog.TemplateModel(), nullptr);
        dialog.accept();
    }
    const QList<ka::MessageRequest>& messages = ScriptedPrompts::Instance().Messages();
    ASSERT_EQ(messages.size(), 2);
    for (const ka::MessageRequest& message : messages) {
        EXPECT_EQ(message.title, QStringLiteral("Template File Error"));
        EXPECT_FALSE(message.text.isEmpty());
    }
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("Pallet.tpm")));
    EXPECT_TRUE(document->models.isEmpty());
}

// A model without extent along an axis keeps it: no division by the zero extent.
TEST_F(RigidPackTemplatesTest, FlatAxisIsNotStretched)
{
    ka::Model tray;
    ka::LoadSingleObject(Groups() + QStringLiteral("/Display Tray.tpm"), tray);
    for (QVector3D& v : tray.meshes[0].vertices)
        v.setX(0.0f);
    ka::SaveSingleObject(Groups() + QStringLiteral("/Display Tray.tpm"), tray);
    ka::DisplayTrayTemplate dialog(document, 0, {});
    ASSERT_NE(dialog.TemplateModel(), nullptr);
    dialog.Form().widthSpinBox->SetMetricValue(500.0);
    dialog.Form().depthSpinBox->SetMetricValue(400.0);
    for (const QVector3D& v : dialog.TemplateModel()->meshes[0].vertices) {
        ASSERT_TRUE(std::isfinite(v.x()) && std::isfinite(v.z()));
        EXPECT_EQ(v.x(), 0.0f);
    }
    EXPECT_NEAR(dialog.TemplateModel()->BoundingBox().Size().z(), 400.0f, 0.01f);
}

TEST_F(RigidPackTemplatesTest, InstallKeepsTheUsersFiles)
{
    const QString tray = Groups() + QStringLiteral("/Display Tray.tpm");
    QFile::remove(tray);
    QFile own(tray);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    EXPECT_EQ(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 0);
    QFile check(tray);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("mine"));
    QFile::remove(Groups() + QStringLiteral("/Pallet.tpm"));
    EXPECT_EQ(ka::InstallSharedData(ka::testing::BinaryDir() + QStringLiteral("/generated")), 1);
}

} // namespace
