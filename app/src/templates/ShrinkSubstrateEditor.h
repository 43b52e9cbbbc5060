#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class shrinkSubstrateClass;
}

namespace ka {

class ShrinkSubstrate;

/// \brief "Shrink Substrate": edits one shrink film material and saves it as a substrate file.
///
/// The caller passes the record and its name and reads both back after exec(): the record holds
/// what was saved, Name() the name it was saved under (plain, as the user knows it; only the file
/// name is escaped). The dialog is accepted only after a file was written.
class ShrinkSubstrateEditor : public QDialog
{
    Q_OBJECT
public:
    /// folder: where the substrate's file is (empty: the shared substrate folder).
    ShrinkSubstrateEditor(ShrinkSubstrate* substrate, const QString& name, bool allowSave,
                          const QString& folder = QString());
    ~ShrinkSubstrateEditor() override;

    const QString& Name() const { return m_name; }
    /// The file a substrate of this name is stored in.
    QString SubstratePath(const QString& name) const;
    /// Writes the shown values under name; with ask, an existing file is replaced only when the
    /// user agrees. True when the file was written.
    bool WriteSubstrate(const QString& name, bool ask);

public Q_SLOTS:
    void on_saveButton_clicked();
    void on_saveAsButton_clicked();
    void on_horizontalShrinkSlider_valueChanged(int value);
    void on_verticalShrinkSlider_valueChanged(int value);
    void on_horizontalShrinkSpin_valueChanged(double value);
    void on_verticalShrinkSpin_valueChanged(double value);

private:
    std::unique_ptr<Ui::shrinkSubstrateClass> ui;
    ShrinkSubstrate* m_substrate = nullptr;
    bool m_allowSave = false;
    QString m_name;
    QString m_substrateFolder;
};

} // namespace ka
