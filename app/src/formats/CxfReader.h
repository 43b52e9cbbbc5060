#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ka {

class SpectralConverter;

/// \brief Reads the one colour of a colour exchange file (CxF, XML) in either dialect: "cc:CxF"
/// files (a spot-ink characterisation or a single object, as a reflectance spectrum or CIELab)
/// and the older "CXF" files (a sample's spectrum).
///
/// The whole read runs in the constructor and never throws. It shows nothing: what went wrong is
/// collected in Warnings, in the order the user is to see it (a dialect's own message, then the
/// generic one), for the caller to show (ShowCxfWarnings). A failed read leaves the colour black.
class CxfReader
{
public:
    explicit CxfReader(const QString& path);

    /// The colour read; opaque black when the read failed.
    QColor Colour();
    /// The file's base name with " (CXF)" for an older file naming its sample, else " (CXFX)".
    const QString& Name() const { return m_name; }
    const QStringList& Warnings() const { return m_warnings; }
    /// The title of the warning boxes.
    static QString WarningTitle();
    /// Values a spectrum may hold (measured spectra hold 31 to 81; 1 nm steps over 380-1380 nm
    /// are the most any instrument gives); a file with more is refused with TooManyValues.
    static constexpr int kMaxSpectrumValues = 1001;
    static QString TooManyValues();

    void Read();
    /// 4 for a "cc:CxF" root, 3 for a "CXF" root; false when the file does not parse or has
    /// another root.
    bool DetectVersion(const QString& path, int& version);
    bool ReadVersion4(const QString& path, int& start, int& increment, QVector<float>& values, bool& isLab);
    bool ReadVersion3(const QString& path, int& start, int& increment, QVector<float>& values);
    /// Appends every white-space separated number of a spectrum text; a piece without a leading
    /// number counts as 0. False, with kMaxSpectrumValues appended, for a text of more.
    static bool ParseValues(const QString& text, QVector<float>& values);
    /// Sets the colour from CIELab values (isLab, relative to D65) or a reflectance spectrum.
    void Convert(int start, int increment, const QVector<float>& values, const SpectralConverter& converter,
                 bool isLab);
    static QString DisplayName(const QString& path);

    /// Opaque sRGB of CIELab relative to the D65 white (each channel truncated to 0..255).
    static QColor LabToSrgb(double l, double a, double b);
    /// Opaque sRGB of CIELab relative to the D50 white, adapted to D65 (Bradford) first.
    static QColor D50LabToSrgb(double l, double a, double b);

    /// The leading decimal integer of a text ("380.0" gives 380, no number 0), kept within
    /// +-1e9 so that arithmetic on it cannot overflow.
    static int LeadingInteger(const QString& text);
    /// The leading decimal number of a text (leading white space skipped; no number or a value
    /// out of range gives 0).
    static float LeadingNumber(const QString& text);

private:
    void Warn(const QString& text);

    QString m_path;
    QString m_name;
    QColor m_colour;
    QStringList m_warnings;
};

} // namespace ka
