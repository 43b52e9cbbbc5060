/*
 * Gives the effect editors settings access that works without a settings store, a lit preview, a
 * view fit and the hand-over to the material editor. Whether a material editor exists is asked
 * twice, when the export button is set up and again at the hand-over, and both cases show the same
 * text.
 */
#include "materials/editors/EffectEditorSupport.h"

#include "common/AppGlobals.h"
#include "dialogs/MainStatusBar.h"
#include "dialogs/prompt/Prompt.h"
#include "document/Document.h"
#include "gl/GLFormats.h"
#include "materials/MaterialEditorRunner.h"
#include "model/Material.h"
#include "view/MatPreview.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QSettings>

namespace ka::fresnel {

namespace {

// Translations are looked up under this context name, so changing it would lose them.
QString Tr(const char* text)
{
    return QCoreApplication::translate("EffectEditorSupport", text);
}

QString UnavailableText()
{
    return Tr("Export to Material Editor is not available: the material editor is missing.");
}

void ShowStatus(const QString& text)
{
    if (MainStatusBar* status = AppGlobals::StatusChannel())
        status->SetMessage(text, 0);
}

} // namespace

QVariant Setting(const char* key, const QVariant& fallback)
{
    const QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(QLatin1String(key), fallback) : fallback;
}

QString SettingsFolder(const char* key, const QString& fallback)
{
    // An empty stored string counts as no folder, so the fallback applies to it too.
    const QString folder = Setting(key, QString()).toString();
    return folder.isEmpty() ? fallback : folder;
}

void StoreSetting(const char* key, const QVariant& value)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(QLatin1String(key), value);
}

// The preview receives the model as a plain pointer, so the caller must keep the model alive for
// as long as the preview exists.
MatPreview* NewEffectPreview(const QSharedPointer<Document>& document, Model* model, QWidget* parent)
{
    auto* preview = new MatPreview(document, model, SurfaceFormat(false), parent, false);
    preview->clearColour = QColor(128, 128, 128, 255);
    // The preview's own lighting terms: half the diffuse light, neutral contrast and brightness.
    preview->diffuseBrightness = 0.5f;
    preview->contrast = 1.0f;
    preview->brightness = 0.0f;
    preview->wheelZoomEnabled = true;
    preview->panEnabled = true;
    preview->setToolTip(Tr("Use LMB to rotate\nUse RMB to pan\nUse Wheel to zoom\nDouble Click to Fit to screen"));
    return preview;
}

void FitViewToItems(QGraphicsView* view)
{
    // The margin also gives an empty scene an area: its null rectangle becomes 20 x 20 around the
    // origin, where fitInView would ignore an empty one.
    const QRectF r = view->scene()->itemsBoundingRect().adjusted(-10.0, -10.0, 10.0, 10.0);
    view->setSceneRect(r);
    view->fitInView(r, Qt::KeepAspectRatio);
}

void DisableExportWithoutEditor(QPushButton* button)
{
    if (HasMaterialEditor())
        return;
    button->setEnabled(false);
    button->setStatusTip(UnavailableText());
    button->setToolTip(UnavailableText());
    ShowStatus(UnavailableText());
}

void ShowExportNotice(QWidget* parent)
{
    Prompt::Information(parent, Tr("Export to Material Editor"),
                        Tr("The material Editor will now open with the generated material.\n\nPlease make any "
                           "necessary adjustments and save as required."));
}

// The material is taken by value, so the editor works on this function's copy and the caller's
// material stays unchanged.
void HandToMaterialEditor(QWidget* parent, const QSharedPointer<Document>& document, Material material,
                          const QString& materialsFolder)
{
    if (!HasMaterialEditor()) {
        ShowStatus(UnavailableText());
        return;
    }
    RunMaterialEditor(document, &material, materialsFolder, parent);
    // Whatever the editor's result, Save As may have written into the library before it closed.
    if (document)
        Q_EMIT document->updateMaterialLibrary();
}

} // namespace ka::fresnel
