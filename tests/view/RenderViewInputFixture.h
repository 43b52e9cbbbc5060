#pragma once

#include "view/RenderView.h"
#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "common/LibraryDragFormat.h"
#include "common/SharedDataFolder.h"
#include "document/commands/CommandIds.h"
#include "document/Document.h"
#include "document/commands/MoveLabels.h"
#include "gl/RenderContext.h"
#include "model/Label.h"
#include "model/LabelMeshes.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "view/RenderViewPresenter.h"
#include "view/TemplateFactory.h"
#include "view/ZUNODragEvent.h"
#include "support/ScriptedPrompts.h"
#include "support/TestModels.h"
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>
#include <memory>

namespace ka::testing {

/// What a template dialog of the table was opened with.
struct OpenedDialog
{
    int kind = -1;
    ka::TemplateDialogRequest request;
};

/// A shown render view over a fresh document, with every template kind registered to a dialog
/// that records how it was opened, and the helpers to place boxes, the camera and input.
class RenderViewInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = QSharedPointer<ka::Document>::create(false);
        Undo().clear();
        // Every template kind gets a dialog that records how it was opened and closes at once;
        // the creators registered before are put back afterwards, for the suites that follow.
        for (int kind = 0; kind < 30; ++kind) {
            replaced.append(ka::TemplateFactory::Find(ka::TemplateFactory::KindNames().at(kind)));
            ka::TemplateFactory::Register(ka::TemplateFactory::KindNames().at(kind), [this, kind](const ka::TemplateDialogRequest& request) {
                opened.append({kind, request});
                auto* dialog = new QDialog(request.parent);
                QTimer::singleShot(0, dialog, &QDialog::reject);
                return dialog;
            });
        }
    }

    void TearDown() override
    {
        for (int kind = 0; kind < replaced.size(); ++kind) {
            const QString& name = ka::TemplateFactory::KindNames().at(kind);
            if (replaced.at(kind))
                ka::TemplateFactory::Register(name, replaced.at(kind));
            else
                ka::TemplateFactory::Unregister(name);
        }
        replaced.clear();
        opened.clear();
        view.reset();
        Undo().clear();
    }

    static QUndoStack& Undo() { return *ka::AppGlobals::UndoStack(); }

    void MakeView()
    {
        view = std::make_unique<RenderView>(document, 0, nullptr);
        view->resize(200, 150);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QApplication::setActiveWindow(view.get());
    }

    int AddBox(const QVector3D& size, const QVector3D& centre)
    {
        int index = -1;
        document->AddModel(ka::testing::BoxModel(size, centre, QColor(200, 120, 40), QColor(40, 40, 40)), &index);
        return index;
    }

    /// The camera on the z axis looking at target from distance.
    void LookAt(const QVector3D& target, float distance)
    {
        document->SetCameraPivot(-target);
        document->SetCameraPosition(QVector3D(0.0f, 0.0f, distance));
        document->SetCameraYaw(0.0f);
        document->SetCameraPitch(0.0f);
    }

    /// Draws a frame, so the view's matrices and label geometry are those of the scene now.
    QImage Frame()
    {
        const QImage picture = view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
        view->makeCurrent();
        return picture;
    }

    uint ModelId(int index) const { return uint(document->models[index].Id()); }
    uint RootId(int index) const { return uint(document->models[index].nodes[0].Id()); }

    /// A white label on the box's front face, upper left of its centre.
    uint AddFrontLabel(int modelIndex)
    {
        ka::Model& box = document->models[modelIndex];
        ka::Label label(QStringLiteral("Front"), 0, 9.0f, 9.0f);
        label.SetValidNodes({uint(box.nodes[0].Id())});
        label.origin = ka::Label::Origin(uint(box.nodes[0].Id()), uint(box.meshes[0].Id()), 9, 0.25f, 0.25f, 0.5f);
        label.up = QVector3D(0, 1, 0);
        label.labelFrontMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(250, 250, 250)));
        box.labels = {label};
        return box.labels[0].id;
    }

    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, modifiers);
        QApplication::sendEvent(view.get(), &event);
    }

    /// A left-button drag through the points, pressed at the first and released at the last.
    void Drag(const QVector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(QEvent::MouseButtonPress, points.first(), button, button);
        for (int i = 1; i < points.size(); ++i)
            Mouse(QEvent::MouseMove, points[i], Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, points.last(), button, Qt::NoButton);
    }

    void Wheel(int angle)
    {
        const QPoint at(100, 75);
        QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &event);
    }

    void Action(const char* name)
    {
        QAction action;
        action.setObjectName(QLatin1String(name));
        view->actionTriggered(&action);
    }

    QString TopName() const { return QString::fromLatin1(view->ActivePresenter()->Name()); }

    ka::TimeLineFrame::CameraDesc Camera() { return document->CurrentFrame().camera; }

    /// Drops mime data on the view as a drag from the library would, and waits out the timer.
    void Drop(const QMimeData* data, const QPoint& at, bool wait = true)
    {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
        EXPECT_TRUE(event.isAccepted());
        if (wait)
            QTest::qWait(400);
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<RenderView> view;
    QVector<OpenedDialog> opened;
    QVector<ka::TemplateFactory::Creator> replaced;
};

} // namespace ka::testing
