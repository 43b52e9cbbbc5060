#include "dialogs/MeshSplitOptions.h"

#include "ui_MeshSplitOptions.h"

#include "dialogs/DialogWindow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ka {

namespace {

constexpr int kSplitPreviewSize = 150;
constexpr int kSplitPreviewFit = 144;
constexpr qreal kSplitPreviewScale = 10.0;
constexpr qreal kSplitPreviewMargin = 3.0;

} // namespace

MeshSplitOptions::MeshSplitOptions(const QVector<QVector<QPointF>>& sections, QVector<bool>* addLabel,
                                   QVector<bool>* compensate, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::meshSplitOptionsClass>())
    , m_addLabel(addLabel)
    , m_compensate(compensate)
{
    if (m_addLabel)
        m_addLabelOnOpen = *m_addLabel;
    if (m_compensate)
        m_compensateOnOpen = *m_compensate;
    ui->setupUi(this);
    PrepareDialogWindow(this);
    SetSections(sections);
}

MeshSplitOptions::~MeshSplitOptions() = default;

void MeshSplitOptions::SetSections(const QVector<QVector<QPointF>>& sections)
{
    BuildPreviews(sections);
    for (int i = 0; i < sections.size(); ++i)
        ui->meshComboBox->addItem(QStringLiteral("Mesh Section #%1").arg(i + 1));
    ui->meshComboBox->setCurrentIndex(0);
}

void MeshSplitOptions::BuildPreviews(const QVector<QVector<QPointF>>& sections)
{
    QVector<QPainterPath> paths;
    QRectF bounds;
    for (const QVector<QPointF>& section : sections) {
        QPainterPath path;
        for (int i = 0; i < section.size(); ++i) {
            const QPointF p = section[i] * kSplitPreviewScale;
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        bounds = bounds.united(path.boundingRect());
        paths.append(path);
    }
    for (QPainterPath& path : paths)
        path.translate(kSplitPreviewMargin - bounds.left(), kSplitPreviewMargin - bounds.top());

    const QSize drawingSize(int(bounds.width() + 2 * kSplitPreviewMargin),
                            int(bounds.height() + 2 * kSplitPreviewMargin));
    m_previews.clear();
    for (int k = 0; k < paths.size(); ++k) {
        QImage preview(kSplitPreviewSize, kSplitPreviewSize, QImage::Format_ARGB32);
        preview.fill(Qt::white);

        QImage drawing(drawingSize, QImage::Format_ARGB32);
        drawing.fill(Qt::white);
        {
            QPainter painter(&drawing);
            painter.setRenderHint(QPainter::Antialiasing);
            for (int i = 0; i < paths.size(); ++i) {
                QPen pen(i == k ? QColor(255, 0, 0, 255) : QColor(0, 0, 0, 255), 0, Qt::SolidLine, Qt::SquareCap,
                         Qt::BevelJoin);
                pen.setCosmetic(true);
                painter.setPen(pen);
                painter.drawPath(paths[i]);
            }
        }
        const QImage fitted =
            drawing.scaled(kSplitPreviewFit, kSplitPreviewFit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        {
            QPainter painter(&preview);
            painter.drawImage((kSplitPreviewSize - fitted.width()) / 2, (kSplitPreviewSize - fitted.height()) / 2,
                              fitted);
        }
        m_previews.append(preview.mirrored(false, true));
    }
}

void MeshSplitOptions::on_meshComboBox_currentIndexChanged(int index)
{
    if (index < 0 || index >= m_previews.size())
        return;
    ui->previewLabel->setPixmap(QPixmap::fromImage(m_previews[index]));
    if (m_addLabel && index < m_addLabel->size())
        ui->labelCheckBox->setChecked(m_addLabel->at(index));
    if (m_compensate && index < m_compensate->size())
        ui->distortionCheckBox->setChecked(m_compensate->at(index));
}

void MeshSplitOptions::on_labelCheckBox_stateChanged(int state)
{
    StoreFlag(m_addLabel, state);
}

void MeshSplitOptions::on_distortionCheckBox_stateChanged(int state)
{
    StoreFlag(m_compensate, state);
}

void MeshSplitOptions::StoreFlag(QVector<bool>* flags, int state)
{
    const int index = ui->meshComboBox->currentIndex();
    if (!flags || index < 0 || index >= flags->size())
        return;
    (*flags)[index] = state == Qt::Checked;
}

void MeshSplitOptions::reject()
{
    // Cancel means none of the choices made here.
    if (m_addLabel)
        *m_addLabel = m_addLabelOnOpen;
    if (m_compensate)
        *m_compensate = m_compensateOnOpen;
    QDialog::reject();
}

} // namespace ka
