#include "templates/ShrinkPreview.h"

#include "document/Document.h"
#include "view/MatPreview.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSurfaceFormat>
#include <QTextEdit>

namespace ka {

namespace {

bool TakesText(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

} // namespace

MatPreview* CreateShrinkPreview(QWidget* dialog, const QSharedPointer<Document>& document,
                                const QVector<int>& modelIndices, Shrinkwrap* film, QBoxLayout* layout)
{
    auto* preview = new MatPreview(document, document ? document->models.data() : nullptr, modelIndices,
                                   QSurfaceFormat::defaultFormat(), dialog, false);
    preview->clearColour = QColor(128, 128, 128, 255);
    preview->diffuseBrightness = 0.5f;
    preview->contrast = 1.0f;
    preview->brightness = 0.0f;
    preview->wheelZoomEnabled = true;
    preview->panEnabled = true;
    preview->fitBox = AABoundingBox();
    preview->refitPending = true;
    preview->shrinkWrap = film;
    // The dialog shows at once; the packs and the film follow in the preview.
    preview->SetDrawAfterFirstPaint(true);
    layout->addWidget(preview);
    return preview;
}

bool TurnPreviewByKey(const QWidget* dialog, MatPreview* preview, QEvent* event)
{
    if (!preview || event->type() != QEvent::KeyPress || QApplication::activeWindow() != dialog ||
        TakesText(QApplication::focusWidget()))
        return false;
    struct View
    {
        int key;
        float tilt;
        float turn;
    };
    static const View views[] = {{Qt::Key_F, 0, 0},  {Qt::Key_K, 0, 180}, {Qt::Key_L, 0, -90},
                                 {Qt::Key_R, 0, 90}, {Qt::Key_T, 90, 0},  {Qt::Key_B, -90, 0}};
    const int key = static_cast<QKeyEvent*>(event)->key();
    for (const View& v : views) {
        if (v.key == key) {
            preview->SetViewAngles(v.tilt, v.turn);
            preview->update();
            event->accept();
            return true;
        }
    }
    return false;
}

} // namespace ka
