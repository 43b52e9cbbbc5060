#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class saveAsClass;
}

namespace ka {

/// \brief "Save As": asks for a name and a library category (a sub-folder of a library folder);
/// without a proposed category it asks for the name only. The caller does the saving.
class SaveAs : public QDialog
{
    Q_OBJECT
public:
    SaveAs(const QString& name, const QString& category, const QStringList& categories, QWidget* parent);
    ~SaveAs() override;

    const QString& Name() const { return m_name; }
    const QString& Category() const { return m_category; }

    /// The category row (label and box), for callers that hide it themselves as well.
    QWidget* CategoryBox() const;

private Q_SLOTS:
    /// Takes the typed name and the category ("General" when empty), then accepts; a name or
    /// category that cannot be a file or folder name in the library is refused with a message.
    void accept() override;

private:
    std::unique_ptr<Ui::saveAsClass> ui;
    QStringList m_categories;
    QString m_name;
    QString m_category;
};

} // namespace ka
