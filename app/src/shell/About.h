#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <memory>

class Ui_aboutClass;

namespace ka {

/// \brief The About dialog: the branding picture, the notice line and the version. Shift shows the
/// build stamp while held; releasing S with Shift, Control and Alt swaps in the version picture.
class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget* parent);
    ~About() override;

    /// Shows picture in place of the branding picture; the dialog's height follows it.
    void SetPicture(const QPixmap& picture);

    QString VersionText() const { return m_versionText; }
    QString BuildText() const { return m_buildText; }
    const Ui_aboutClass& Form() const { return *m_ui; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private Q_SLOTS:
    void on_creditsButton_clicked();

private:
    static constexpr int kFormPictureHeight = 175;

    std::unique_ptr<Ui_aboutClass> m_ui;
    QString m_versionText;
    QString m_buildText;
    bool m_showingVersionPicture = false;
    int m_pictureHeight = 0;
    int m_dialogHeight = 356;
};

} // namespace ka
