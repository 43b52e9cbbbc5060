#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

namespace ka {

/// \brief Branding texts and pictures, read once from the compiled-in ":/oem/" folder.
///
/// Texts by index: 0 application name, 1 company name, 2 company web domain, 3 project file
/// extension, 4 second product name, 5 short application name, 6 hybrid-support flag.
/// Pictures by id: 0 splash, 1 window icon, 2 logo, 3 second splash.
class Oem
{
public:
    enum StringIndex
    {
        ApplicationName = 0,
        CompanyName = 1,
        CompanyDomain = 2,
        ProjectExtension = 3,
        ApplicationNameLite = 4,
        ApplicationNameShort = 5,
        HybridSupport = 6,
    };

    /// Reads ":/oem/strings.xml".
    Oem();
    /// Reads the branding texts from another resource or file (used to check other branding sets).
    explicit Oem(const QString& stringsPath);

    const QString& String(int index) const;
    bool IsSet(int index) const;
    QPixmap Image(int id) const;

    static const QString& NotFound();

private:
    void ReadStrings(const QString& path);

    QList<QString> m_strings;
};

} // namespace ka
