#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QVector>

#include <memory>

namespace Ui {
class meshSplitOptionsClass;
}

namespace ka {

/// \brief "Mesh Split Options": per section of a profile split, whether a label is added for it
/// and whether its artwork is compensated for distortion.
///
/// Each section is chosen by name and shown in a preview with all sections in black and the
/// chosen one in red. The choices are written straight into the caller's two lists, which must hold
/// an entry per section while the dialog lives; a cancelled or closed dialog puts back what the
/// lists held when it opened.
class MeshSplitOptions : public QDialog
{
    Q_OBJECT
public:
    MeshSplitOptions(const QVector<QVector<QPointF>>& sections, QVector<bool>* addLabel, QVector<bool>* compensate,
                     QWidget* parent = nullptr);
    ~MeshSplitOptions() override;

    /// Builds the previews and lists one entry per section, the first selected.
    void SetSections(const QVector<QVector<QPointF>>& sections);

    /// One 150 x 150 picture per section. The pictures share one block of memory, held until the
    /// last of them goes: a caller that keeps one past the dialog keeps a copy() of it.
    const QVector<QImage>& Previews() const { return m_previews; }

public Q_SLOTS:
    void reject() override;

private Q_SLOTS:
    void on_meshComboBox_currentIndexChanged(int index);
    void on_labelCheckBox_stateChanged(int state);
    void on_distortionCheckBox_stateChanged(int state);

private:
    void BuildPreviews(const QVector<QVector<QPointF>>& sections);
    void StoreFlag(QVector<bool>* flags, int state);

    std::unique_ptr<Ui::meshSplitOptionsClass> ui;
    QVector<bool>* m_addLabel = nullptr;
    QVector<bool>* m_compensate = nullptr;
    QVector<QImage> m_previews;
    // The lists as the caller gave them, put back on cancel.
    QVector<bool> m_addLabelOnOpen;
    QVector<bool> m_compensateOnOpen;
};

} // namespace ka
