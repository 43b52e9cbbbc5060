// What the bag dialogs share around their controls: a missing template model, checked loading of
// bag records, the bag data file dialogs and comparing lengths as the fields show them.

#include "templates/TemplateBase.h"

#include "common/AppGlobals.h"
#include "common/SharedDataFolder.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/DoubleSpinBox.h"
#include "dialogs/prompt/Prompt.h"
#include "gl/GLFormats.h"
#include "model/core/Exception.h"
#include "model/Model.h"
#include "templates/BagTemplateFields.h"
#include "templates/BagTemplateInfo.h"
#include "view/MatPreview.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QSettings>
#include <QWidget>

#include <cmath>
#include <memory>

namespace ka {

namespace {

QString SupportText(const char* text)
{
    return QCoreApplication::translate("TemplateBase", text);
}

void DisableAllBut(QWidget* root, QWidget* keep)
{
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == keep || widget->isWindow())
            continue;
        if (keep && widget->isAncestorOf(keep))
            DisableAllBut(widget, keep);
        else
            widget->setEnabled(false);
    }
}

// Watches a template dialog's first show: the form's defaults are taken there, and the push
// buttons made in code are kept from being pressed by Enter in a field, as the forms' buttons are.
class FormDefaults : public QObject
{
public:
    explicit FormDefaults(QDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("templateFormDefaults"));
        dialog->installEventFilter(this);
    }
    static FormDefaults* Of(const QDialog* dialog)
    {
        return dialog ? dynamic_cast<FormDefaults*>(dialog->findChild<QObject*>(
                            QStringLiteral("templateFormDefaults"), Qt::FindDirectChildrenOnly))
                      : nullptr;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            for (QPushButton* button : m_dialog->findChildren<QPushButton*>()) {
                button->setAutoDefault(false);
                button->setDefault(false);
            }
            if (!m_openedWithRecord)
                Keep();
            KeepUnchanged();
        }
        return QObject::eventFilter(watched, event);
    }
    // The fields as they stand lose nothing when a file replaces them: as the dialog opened, or as
    // a data file was just loaded or saved.
    void KeepUnchanged()
    {
        m_unchanged = TemplateBase::FormValues(m_dialog);
        m_unchangedKnown = true;
    }
    // Nothing is typed into a form the dialog has not shown yet.
    bool Unchanged() const
    {
        return !m_shown || AtDefaults() || (m_unchangedKnown && TemplateBase::FormValues(m_dialog) == m_unchanged);
    }
    void Keep()
    {
        m_defaults = TemplateBase::FormValues(m_dialog);
        m_known = true;
    }
    // A record applied before the dialog shows: the form opens with values that are not its defaults.
    void RecordApplied()
    {
        if (!m_shown)
            m_openedWithRecord = true;
    }
    bool AtDefaults() const { return m_known && TemplateBase::FormValues(m_dialog) == m_defaults; }

private:
    QDialog* m_dialog;
    QStringList m_defaults;
    QStringList m_unchanged;
    bool m_known = false;
    bool m_unchangedKnown = false;
    bool m_shown = false;
    bool m_openedWithRecord = false;
};

bool Within(int value, int low, int high)
{
    return value >= low && value <= high;
}

bool Length(float value, float low, float high)
{
    return value >= low && value <= high;
}

} // namespace

bool TemplateBase::TemplateReady() const
{
    return m_model && !m_model->meshes.isEmpty() && m_layoutMaterial;
}

void TemplateBase::DisableTemplateDialog(QWidget* dialog, QWidget* keep)
{
    m_templateMissing = true;
    if (dialog)
        DisableAllBut(dialog, keep);
}

void TemplateBase::ReportMissingTemplate(QWidget* dialog, QWidget* keep, const QString& detail)
{
    DisableTemplateDialog(dialog, keep);
    Prompt::Warning(dialog, SupportText("Template File Error"),
                    TemplateFileProblem(detail.isEmpty() ? m_templateReadError : detail));
}

QString TemplateBase::TemplateFileProblem(const QString& reason) const
{
    // A file that is there but damaged must not send the user looking for it.
    if (!QFileInfo::exists(m_templateFile))
        return m_templateName + SupportText(" file not found!");
    QString text = m_templateName + SupportText(" file could not be read!");
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

bool TemplateBase::ApplyBagRecord(QWidget* dialog, const std::function<bool()>& load, int kind,
                                  const QStringList& templateFiles, int fillTypes)
{
    // A record that is refused leaves the parameters as they were before it came.
    BagTemplateInfo before;
    FillBagInfo(before);
    bool applied = false;
    bool otherKind = false;
    std::unique_ptr<Exception> failure;
    try {
        applied = load();
    } catch (const Exception& e) {
        applied = false;
        failure = std::make_unique<Exception>(e);
    }
    if (applied) {
        // The record comes from a file or a project someone else may have written: it must be
        // this dialog's kind, and every choice and index it brings must be one the bag knows.
        bool finite = true;
#define ZUNO_BAG_FINITE_F(field) finite = finite && std::isfinite(field);
#define ZUNO_BAG_FINITE_I(field)
#define ZUNO_BAG_FINITE_E(field)
#define ZUNO_BAG_FINITE_B(field)
#define ZUNO_BAG_FINITE_S(field)
#define ZUNO_BAG_FINITE_U(field)
#define ZUNO_BAG_FINITE_R(field)
#define ZUNO_BAG_FINITE_H(field)
#define ZUNO_BAG_FINITE(kindCode, field, value) ZUNO_BAG_FINITE_##kindCode(field)
        ZUNO_BAG_FIELDS_EXCHANGED(ZUNO_BAG_FINITE)
#undef ZUNO_BAG_FINITE
#undef ZUNO_BAG_FINITE_F
#undef ZUNO_BAG_FINITE_I
#undef ZUNO_BAG_FINITE_E
#undef ZUNO_BAG_FINITE_B
#undef ZUNO_BAG_FINITE_S
#undef ZUNO_BAG_FINITE_U
#undef ZUNO_BAG_FINITE_R
#undef ZUNO_BAG_FINITE_H
        constexpr float kMaxLength = 5000.0f;
        constexpr int kMaxIndex = 1 << 16;
        otherKind = m_templateType != kind || !templateFiles.contains(QFileInfo(m_templateFile).fileName());
        applied = finite && !otherKind && Length(m_width, 0.01f, kMaxLength) && Length(m_height, 0.01f, kMaxLength) &&
                  Length(m_sideDepth, 0.0f, kMaxLength) && Length(m_topSealHeight, 0.0f, kMaxLength) &&
                  Length(m_bottomSealHeight, 0.0f, kMaxLength) && Length(m_rearSealWidth, 0.0f, kMaxLength) &&
                  Length(m_leftSealWidth, 0.0f, kMaxLength) && Length(m_rightSealWidth, 0.0f, kMaxLength) &&
                  Length(m_fillAmount, 0.0f, 1.0f) && Within(m_topSealStyle, 0, 4) && Within(m_bottomSealStyle, 0, 4) &&
                  Within(m_rearSealStyle, 0, 4) && Within(m_leftSealStyle, 0, 4) && Within(m_rightSealStyle, 0, 4) &&
                  Within(m_rearSealType, 0, 6) && Within(m_fillType, 0, fillTypes - 1) && Within(m_artLayout, 0, 3) &&
                  Within(m_artLayoutDirection, 0, 2) && Within(m_tearNotchLocation, 0, 3) &&
                  Within(m_tearNotchShape, 0, 2) && Within(m_pegShape, 1, 4) && Within(m_lockType, 1, 2) &&
                  Within(m_gussetCrushShape, 0, 2) && Within(m_topFlapStyle, 0, 8) && Within(m_bottomFlapStyle, 0, 8) &&
                  Within(m_pouchStyle, 0, 8) && Within(m_cornerStyle, 0, 8) && Within(m_baseMeshIndex, 0, kMaxIndex) &&
                  Within(m_tapMeshIndex, 0, kMaxIndex) && Within(m_baseMaterialIndex, 0, kMaxIndex) &&
                  Within(m_zipperFace, 0, kMaxIndex) && Within(m_midPointIndex, -1, kMaxIndex);
    }
    if (applied) {
        if (auto* defaults = FormDefaults::Of(qobject_cast<QDialog*>(dialog)))
            defaults->RecordApplied();
        return true;
    }
    ApplyBagInfo(before);
    Prompt::Warning(dialog, SupportText("Load Bag Data Failed"), BagDataFailureText(otherKind, failure.get()));
    Reset();
    return false;
}

bool TemplateBase::TakeLength(QWidget* dialog, DoubleSpinBox& box, float& value, double limit, const QString& tooLarge)
{
    if (SameLength(box, value))
        return false;
    if (BeyondLimit(box, limit)) {
        m_internalUpdate = true;
        Prompt::Warning(dialog, SupportText("Error: Value too large"), tooLarge);
        box.SetMetricValue(value);
        m_internalUpdate = false;
        return false;
    }
    value = float(box.MetricValue());
    return true;
}

QString TemplateBase::AskBagDataFile(QWidget* dialog, bool save, const QString& title, const QString& filter,
                                     const QString& settingsGroup)
{
    const QString key = settingsGroup + (save ? QStringLiteral("/lastsavefolder") : QStringLiteral("/lastopenfolder"));
    QSettings* settings = AppGlobals::Settings();
    const QString fallback = SharedDataFolder() + QStringLiteral("/Templates/Data");
    const QString folder = settings ? settings->value(key, fallback).toString() : fallback;
    const QString path = save ? Prompt::SaveFileName(dialog, title, folder, filter)
                              : Prompt::OpenFileName(dialog, title, folder, filter);
    if (!path.isEmpty() && settings)
        settings->setValue(key, QFileInfo(path).absolutePath());
    if (!save && !path.isEmpty() && !LoadAllowed(qobject_cast<QDialog*>(dialog)))
        return QString();
    return path;
}

bool TemplateBase::LoadAllowed(QDialog* dialog)
{
    const FormDefaults* defaults = FormDefaults::Of(dialog);
    if (!defaults || defaults->Unchanged())
        return true;
    return Prompt::Warning(dialog, SupportText("Data Overwrite Warning"),
                           SupportText("Loading a file will replace the values you have changed.\n\nAre you sure "
                                       "you want to continue?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No) == PromptButton::Yes;
}

void TemplateBase::KeepLoadedForm(QDialog* dialog)
{
    if (FormDefaults* defaults = FormDefaults::Of(dialog))
        defaults->KeepUnchanged();
}

QGraphicsScene* TemplateBase::ShowModelWithNewLayout(QWidget* dialog, QLayout* previewLayout, QGraphicsView* view,
                                                     QGraphicsScene* previous)
{
    if (!m_preview) {
        m_preview = new MatPreview(m_document, m_model, SurfaceFormat(false), dialog, false);
        previewLayout->addWidget(m_preview);
    } else {
        m_preview->SetModel(m_model);
    }
    auto* scene = new QGraphicsScene(dialog);
    view->setScene(scene);
    delete previous;
    return scene;
}

bool TemplateBase::IsStandardKey(const QKeyEvent* event, QKeySequence::StandardKey key)
{
    QString text;
    const Qt::KeyboardModifiers m = event->modifiers();
    if (m & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (m & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (m & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (m & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    text += QKeySequence(event->key()).toString(QKeySequence::NativeText);
    for (const QKeySequence& sequence : QKeySequence::keyBindings(key))
        if (sequence.toString(QKeySequence::NativeText) == text)
            return true;
    return false;
}

void TemplateBase::PrepareTemplateWindow(QDialog* dialog, const QString& geometryKey)
{
    PrepareDialogWindow(dialog);
    if (!FormDefaults::Of(dialog))
        new FormDefaults(dialog);
    QSettings* settings = AppGlobals::Settings();
    if (settings && !geometryKey.isEmpty())
        dialog->restoreGeometry(settings->value(geometryKey, QByteArray()).toByteArray());
    FitDialogOnScreen(dialog);
}

bool TemplateBase::ResetAllowed(QDialog* dialog, bool moreThanFields)
{
    const FormDefaults* defaults = FormDefaults::Of(dialog);
    if (!moreThanFields && defaults && defaults->AtDefaults())
        return true;
    return Prompt::Question(dialog, SupportText("Reset To Defaults"),
                            SupportText("The template's values have been changed. Reset them all to the "
                                        "defaults and lose the changes?"),
                            PromptButton::Yes | PromptButton::No, PromptButton::No) == PromptButton::Yes;
}

void TemplateBase::KeepDefaultForm(QDialog* dialog)
{
    if (FormDefaults* defaults = FormDefaults::Of(dialog))
        defaults->Keep();
}

QStringList TemplateBase::FormValues(const QWidget* dialog)
{
    QStringList values;
    for (const QWidget* field : dialog->findChildren<QWidget*>()) {
        const QWidget* parent = field->parentWidget();
        QString value;
        if (const auto* box = qobject_cast<const QAbstractSpinBox*>(field))
            value = box->text();
        else if (const auto* combo = qobject_cast<const QComboBox*>(field))
            value = QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(field); button && button->isCheckable())
            value = QLatin1String(button->isChecked() ? "on" : "off");
        else if (const auto* edit = qobject_cast<const QLineEdit*>(field);
                 edit && !qobject_cast<const QAbstractSpinBox*>(parent) && !qobject_cast<const QComboBox*>(parent))
            value = edit->text();
        else if (const auto* slider = qobject_cast<const QAbstractSlider*>(field);
                 slider && !qobject_cast<const QScrollBar*>(field))
            value = QString::number(slider->value());
        else
            continue;
        values.append(field->objectName() + QLatin1Char('=') + value);
    }
    return values;
}

void TemplateBase::StoreTemplateGeometry(const QDialog* dialog, const QString& geometryKey)
{
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(geometryKey, dialog->saveGeometry());
}

void TemplateBase::ShowInchDecimals(std::initializer_list<QDoubleSpinBox*> boxes)
{
    if (SystemUnits() != UnitInches)
        return;
    for (QDoubleSpinBox* box : boxes)
        box->setDecimals(3);
}

void TemplateBase::SaveBagDataAsked(QWidget* dialog, const QString& title, const QString& filter)
{
    const QString path = AskBagDataFile(dialog, true, title, filter);
    if (path.isEmpty())
        return;
    bool saved = false;
    try {
        saved = SaveBagInfoFile(path);
    } catch (const Exception&) {
    }
    if (!saved)
        Prompt::Warning(dialog, SupportText("Save Bag Data Failed"),
                        SupportText("Failed to save the requested bag data file."));
    else
        KeepLoadedForm(qobject_cast<QDialog*>(dialog));
}

bool TemplateBase::StoreLockActive(bool on)
{
    if (HandlersBlocked())
        return false;
    m_lockActive = on;
    if (m_lockType == 2) {
        if (on)
            UpdateZipper();
        else
            RemoveZipper();
    }
    return true;
}

bool TemplateBase::StoreLockType(int comboIndex)
{
    if (HandlersBlocked())
        return false;
    m_lockType = comboIndex + 1;
    if (m_lockType == 2)
        UpdateZipper();
    else
        RemoveZipper();
    return true;
}

bool TemplateBase::StoreLockPosition(float mm)
{
    if (HandlersBlocked())
        return false;
    m_lockPos = mm;
    UpdateZipper();
    return true;
}

bool TemplateBase::StoreLockHeight(float mm)
{
    if (HandlersBlocked())
        return false;
    // The zipper follows the lock's band.
    m_lockHeight = mm;
    UpdateZipper();
    return true;
}

double TemplateBase::LengthTolerance(const DoubleSpinBox& box)
{
    const double step = std::pow(10.0, -box.decimals()) / 2.0;
    return SystemUnits() == UnitInches ? step * double(kMillimetresPerInch) : step;
}

bool TemplateBase::SameLength(const DoubleSpinBox& box, double mm)
{
    return std::fabs(box.MetricValue() - mm) <= LengthTolerance(box);
}

bool TemplateBase::BeyondLimit(const DoubleSpinBox& box, double limit)
{
    return box.MetricValue() > limit + LengthTolerance(box);
}

QGraphicsRectItem* TemplateBase::DrawFlatWeb(QGraphicsScene& scene, float webWidth, float webLength,
                                             const QVector<float>& across, const QVector<float>& along)
{
    scene.clear();
    scene.setBackgroundBrush(QColor(240, 240, 240));
    QGraphicsRectItem* web =
        scene.addRect(QRectF(0.0, 0.0, double(webWidth), double(webLength)), QPen(Qt::black, 1.0), QBrush(Qt::white));
    web->setEnabled(false);
    web->setZValue(0.0);
    const QRectF bounds = web->boundingRect();
    const auto line = [&scene](const QLineF& l) {
        QGraphicsLineItem* item = scene.addLine(l, QPen(Qt::black));
        item->setEnabled(false);
        item->setZValue(5.0);
    };
    for (float x : across)
        line(QLineF(double(x), 0.0, double(x), bounds.height()));
    for (float y : along)
        line(QLineF(0.0, double(y), bounds.width(), double(y)));
    return web;
}

void TemplateBase::FitLayoutView(QGraphicsScene& scene, QGraphicsView& view)
{
    scene.setSceneRect(scene.itemsBoundingRect());
    view.fitInView(scene.sceneRect(), Qt::KeepAspectRatio);
}

} // namespace ka
