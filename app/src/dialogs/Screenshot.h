#pragma once

#include <QDialog>
#include <QImage>
#include <QStringList>
#include <QVector>

#include <memory>

class Ui_screenshotClass;

namespace ka {

/// \brief Writes a rendered picture (rows in OpenGL order, bottom first) to an image file the user
/// chooses, with an ICC profile of the shared data folder's "ICCProfiles" embedded when one is
/// chosen. The dialog stays open until a file was written or the user cancels.
class Screenshot : public QDialog
{
    Q_OBJECT
public:
    Screenshot(const QImage& picture, QWidget* parent);
    ~Screenshot() override;

    /// The profile names found, in list order (after the no-profile entry).
    const QStringList& ProfileNames() const { return m_profileNames; }
    /// The file written by the last accepted save.
    const QString& FileName() const { return m_fileName; }

private Q_SLOTS:
    /// Asks for the file, writes it and remembers the choices; on a failed write says so and stays open.
    void accept() override;

private:
    void Initialise();
    void UpdateProfiles();
    /// Appends the profiles found in folder and below, in name order ignoring case.
    void FindProfiles(const QString& folder);
    QByteArray ChosenProfile() const;

    std::unique_ptr<Ui_screenshotClass> m_ui;
    QImage m_image;
    QString m_fileName;
    QString m_profileFolder;
    QString m_noProfileText;
    QStringList m_profileNames;
    // Where each listed profile was found: names come from subfolders too, and a name is the part
    // of the file name before its first dot, so the file cannot be rebuilt from the name.
    QStringList m_profilePaths;
};

} // namespace ka
