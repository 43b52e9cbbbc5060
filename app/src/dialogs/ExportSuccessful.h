#pragma once

#include <QDialog>

#include <memory>

class Ui_ExportSuccessful;

namespace ka {

/// \brief Tells the user that an export ("PDF", "3D PDF") was written, names the file, and offers
/// to open it.
class ExportSuccessful : public QDialog
{
    Q_OBJECT
public:
    ExportSuccessful(const QString& kind, QWidget* parent, const QString& path = QString());
    ~ExportSuccessful() override;

    /// Asks; true unless the user answered Yes (No, Escape and closing the window decline).
    static bool ViewDeclined(const QString& kind, QWidget* parent, const QString& path = QString());
    /// Asks, and on Yes opens the file with the desktop's program for it.
    static void OfferToView(const QString& kind, const QString& path, QWidget* parent);

private:
    std::unique_ptr<Ui_ExportSuccessful> m_ui;
};

} // namespace ka
