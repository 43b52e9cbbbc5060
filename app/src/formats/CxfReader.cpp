#include "formats/CxfReader.h"

#include "formats/SpectralConverter.h"
#include "formats/Spectrum.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <tinyxml2.h>

#include <cmath>

namespace ka {

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// The reference whites, on the scale where Y = 1.
constexpr double kCxfD65White[3] = {0.95047, 1.0, 1.08883};
constexpr double kCxfD50White[3] = {0.96422, 1.0, 0.82521};
constexpr int kCxfIntegerLimit = 1000000000;

QString CxfTr(const char* text)
{
    return QCoreApplication::translate("QApplication", text);
}

bool CxfLoad(const QString& path, XMLDocument& document)
{
    return document.LoadFile(path.toUtf8().constData()) == tinyxml2::XML_SUCCESS;
}

// The first element at the end of a chain of first children; null when a level is missing.
const XMLElement* CxfChain(const XMLElement* from, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (!from)
            return nullptr;
        from = from->FirstChildElement(name);
    }
    return from;
}

// The element or the first of its same-named following siblings whose attribute passes.
template <typename Test>
const XMLElement* CxfFindSibling(const XMLElement* first, const char* name, const char* attribute, Test test)
{
    for (const XMLElement* e = first; e; e = e->NextSiblingElement(name)) {
        const char* value = e->Attribute(attribute);
        if (value && test(QString::fromUtf8(value)))
            return e;
    }
    return nullptr;
}

// The length of the number at the start of text (after leading white space, which start
// skips): [+-]?(digits[.digits]|.digits)([eE][+-]?digits)?, 0 when there is none.
int CxfNumberLength(const QChar* text, int size, int& start)
{
    int i = 0;
    while (i < size && text[i].isSpace())
        ++i;
    start = i;
    const auto digit = [&](int at) { return at < size && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); };
    if (i < size && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const int mantissa = i;
    while (digit(i))
        ++i;
    const bool whole = i > mantissa;
    if (i < size && text[i] == QLatin1Char('.') && (whole || digit(i + 1))) {
        ++i;
        while (digit(i))
            ++i;
    }
    if (i == mantissa)
        return 0;
    if (i < size && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int e = i + 1;
        if (e < size && (text[e] == QLatin1Char('+') || text[e] == QLatin1Char('-')))
            ++e;
        if (digit(e)) {
            while (digit(e))
                ++e;
            i = e;
        }
    }
    return i - start;
}

float CxfNumber(const QChar* text, int size)
{
    int start = 0;
    const int length = CxfNumberLength(text, size, start);
    if (length == 0)
        return 0.0f;
    bool ok = false;
    const double value = QStringView(text + start, length).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 3.0e38)
        return 0.0f;
    return float(value);
}

QString CxfText(const XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

// The measurement of full tint: TintLevel as a number, so 100, "100.0" and " 100.00" all match.
bool CxfFullTint(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && value == 100.0;
}

double CxfLabF(double f)
{
    const double cube = f * f * f;
    return cube > 0.008856 ? cube : (f - 16.0 / 116.0) / 7.787;
}

void CxfLabToXyz(double l, double a, double b, const double white[3], double xyz[3])
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    xyz[0] = CxfLabF(fx) * white[0];
    xyz[1] = CxfLabF(fy) * white[1];
    xyz[2] = CxfLabF(fz) * white[2];
}

struct CxfMatrix
{
    double m[3][3];
};

CxfMatrix CxfInverse(const double a[3][3])
{
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    CxfMatrix r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cofactor of a[j][i], from the cyclic neighbours of row j and column i.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r.m[i][j] = (a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0]) / det;
        }
    }
    return r;
}

void CxfMultiply(const double m[3][3], const double v[3], double out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

// Bradford: to cone responses, scale by the ratio of the whites' responses, back to XYZ.
void CxfBradford(const double from[3], const double to[3], double xyz[3])
{
    static const double cone[3][3] = {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    static const CxfMatrix inverse = CxfInverse(cone);
    double coneFrom[3], coneTo[3], response[3];
    CxfMultiply(cone, from, coneFrom);
    CxfMultiply(cone, to, coneTo);
    CxfMultiply(cone, xyz, response);
    for (int i = 0; i < 3; ++i)
        response[i] *= coneTo[i] / coneFrom[i];
    CxfMultiply(inverse.m, response, xyz);
}

int CxfChannel(double linear)
{
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    const double scaled = v * 255.0;
    if (!(scaled > 0.0)) // also a non-finite value from a damaged file
        return 0;
    return scaled >= 255.0 ? 255 : int(scaled);
}

QColor CxfXyzToSrgb(const double xyz[3])
{
    static const double toLinear[3][3] = {
        {3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}};
    double rgb[3];
    CxfMultiply(toLinear, xyz, rgb);
    return QColor(CxfChannel(rgb[0]), CxfChannel(rgb[1]), CxfChannel(rgb[2]), 255);
}

} // namespace

CxfReader::CxfReader(const QString& path) : m_path(path)
{
    Read();
}

QColor CxfReader::Colour()
{
    if (!m_colour.isValid())
        m_colour = QColor(0, 0, 0, 255);
    return m_colour;
}

QString CxfReader::WarningTitle()
{
    return CxfTr("CXF Parse Error");
}

QString CxfReader::TooManyValues()
{
    return CxfTr("Error: The spectrum of this CXF file has more than %1 values").arg(kMaxSpectrumValues);
}

void CxfReader::Warn(const QString& text)
{
    m_warnings.append(text);
}

void CxfReader::Read()
{
    int version = 0;
    int start = 0;
    int increment = 0;
    QVector<float> values;
    bool isLab = false;
    bool ok = DetectVersion(m_path, version);
    if (ok)
        ok = version == 4 ? ReadVersion4(m_path, start, increment, values, isLab)
                          : ReadVersion3(m_path, start, increment, values);
    if (ok)
        Convert(start, increment, values, SpectralConverter(), isLab);
    else
        Warn(CxfTr("Error: The selected file does not contain valid CXF XML data"));
    m_name = DisplayName(m_path);
}

bool CxfReader::DetectVersion(const QString& path, int& version)
{
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!CxfLoad(path, document))
        return false;
    if (document.FirstChildElement("cc:CxF"))
        version = 4;
    else if (document.FirstChildElement("CXF"))
        version = 3;
    else
        return false;
    return true;
}

bool CxfReader::ReadVersion4(const QString& path, int& start, int& increment, QVector<float>& values, bool& isLab)
{
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!CxfLoad(path, document))
        return false;
    const XMLElement* root = document.FirstChildElement("cc:CxF");
    if (!root)
        return false;

    const XMLElement* firstObject = CxfChain(root, {"cc:Resources", "cc:ObjectCollection", "cc:Object"});
    const XMLElement* object = nullptr;
    if (const XMLElement* sets = CxfChain(root, {"cc:CustomResources", "sic:SpotInkCharacterisation",
                                                 "sic:MeasurementSet"})) {
        const XMLElement* substrate = CxfFindSibling(sets, "sic:MeasurementSet", "Background",
                                                     [](const QString& v) { return v == QLatin1String("Substrate"); });
        if (!substrate) {
            Warn(CxfTr("Error: Unable to locate a sic::MeasurementSet defining the background='Substrate' within "
                       "this CXF file. ") +
                 QStringLiteral("\n\n") + CxfTr("Unable to continue importing this data."));
            return false;
        }
        const XMLElement* first = substrate->FirstChildElement("sic:Measurement");
        if (!first) {
            Warn(CxfTr("Error: Unable to locate a first sic::Measurement element within this CXF file"));
            return false;
        }
        const XMLElement* full = CxfFindSibling(first, "sic:Measurement", "TintLevel", CxfFullTint);
        if (!full) {
            Warn(CxfTr("Error: Unable to locate 100% Substrate ObjectRef in this CXF file"));
            return false;
        }
        if (!firstObject) {
            Warn(CxfTr("Error: Unable to locate a first cc::Object element within this CXF file"));
            return false;
        }
        // A measurement without ObjectRef names no object.
        const char* ref = full->Attribute("ObjectRef");
        const QString objectRef = ref ? QString::fromUtf8(ref) : QString();
        object = ref ? CxfFindSibling(firstObject, "cc:Object", "Name",
                                      [&objectRef](const QString& v) { return v == objectRef; })
                     : nullptr;
        if (!object) {
            Warn(CxfTr("Error: Unable to locate K1 100% Substrate data in this CXF file"));
            return false;
        }
    } else {
        object = firstObject;
        if (!object) {
            Warn(CxfTr("Error: Unable to locate either a sic:MeasurementSet or single colour cc:Object to read "
                       "colour data from.") +
                 QStringLiteral("\n\n") + CxfTr("This format does not appear to currently be supported."));
            return false;
        }
    }

    const XMLElement* colourValues = object->FirstChildElement("cc:ColorValues");
    if (!colourValues) {
        Warn(CxfTr("Error: Unable to locate Colour Values in this CXF file"));
        return false;
    }
    if (const XMLElement* spectrum = colourValues->FirstChildElement("cc:ReflectanceSpectrum")) {
        if (!ParseValues(CxfText(spectrum), values)) {
            values.clear();
            Warn(TooManyValues());
            return false;
        }
        const XMLElement* range = CxfChain(root, {"cc:Resources", "cc:ColorSpecificationCollection",
                                                  "cc:ColorSpecification", "cc:MeasurementSpec", "cc:WavelengthRange"});
        const char* startText = range ? range->Attribute("StartWL") : nullptr;
        const char* incrementText = range ? range->Attribute("Increment") : nullptr;
        if (!startText || !incrementText) {
            Warn(CxfTr("Error: Unable to locate cc:ColorSpecificationCollection in this CXF file"));
            return false;
        }
        start = LeadingInteger(QString::fromUtf8(startText));
        increment = LeadingInteger(QString::fromUtf8(incrementText));
        isLab = false;
        return true;
    }
    if (const XMLElement* lab = colourValues->FirstChildElement("cc:ColorCIELab")) {
        int found = 0;
        for (const char* name : {"cc:L", "cc:A", "cc:B"}) {
            if (const XMLElement* e = lab->FirstChildElement(name)) {
                values.append(LeadingNumber(CxfText(e)));
                ++found;
            }
        }
        if (found == 3) {
            isLab = true;
            return true;
        }
        Warn(CxfTr("Error: Unable to locate cc:ReflectanceSpectrum colour values or cc:ColorCIELab colour values in "
                   "this CXF file"));
        return false;
    }
    Warn(CxfTr("Error: Unable to locate cc:ReflectanceSpectrum in this CXF file"));
    return false;
}

bool CxfReader::ReadVersion3(const QString& path, int& start, int& increment, QVector<float>& values)
{
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const QString missing = CxfTr("Error: Unable to locate a first Spectrum Value within this CXF3 file");
    const XMLElement* first = nullptr;
    if (CxfLoad(path, document))
        first = CxfChain(document.FirstChildElement("CXF"), {"SampleSet", "Sample", "SampleAttribute", "Spectrum", "Value"});
    if (!first) {
        Warn(missing);
        return false;
    }
    QStringList names;
    for (const XMLElement* e = first; e; e = e->NextSiblingElement("Value")) {
        if (values.size() == kMaxSpectrumValues) {
            values.clear();
            Warn(TooManyValues());
            return false;
        }
        const char* name = e->Attribute("Name");
        names.append(name ? QString::fromUtf8(name) : QString());
        values.append(LeadingNumber(CxfText(e)));
    }
    // One value has no spacing to derive an increment from.
    if (values.size() < 2) {
        values.clear();
        Warn(missing);
        return false;
    }
    start = LeadingInteger(names.first());
    increment = int((qint64(LeadingInteger(names.last())) - start) / (values.size() - 1));
    return true;
}

bool CxfReader::ParseValues(const QString& text, QVector<float>& values)
{
    const QChar* c = text.constData();
    const int size = text.size();
    for (int i = 0; i < size;) {
        while (i < size && c[i].isSpace())
            ++i;
        int end = i;
        while (end < size && !c[end].isSpace())
            ++end;
        if (end == i)
            break;
        if (values.size() == kMaxSpectrumValues)
            return false;
        values.append(CxfNumber(c + i, end - i));
        i = end;
    }
    return true;
}

void CxfReader::Convert(int start, int increment, const QVector<float>& values, const SpectralConverter& converter,
                        bool isLab)
{
    m_colour = QColor(0, 0, 0, 255);
    if (isLab) {
        if (values.size() >= 3)
            m_colour = LabToSrgb(values[0], values[1], values[2]);
        return;
    }
    float lab[3];
    converter.SpectrumToLab(Spectrum(float(start), float(increment), values), lab);
    m_colour = D50LabToSrgb(lab[0], lab[1], lab[2]);
}

QColor CxfReader::LabToSrgb(double l, double a, double b)
{
    double xyz[3];
    CxfLabToXyz(l, a, b, kCxfD65White, xyz);
    return CxfXyzToSrgb(xyz);
}

QColor CxfReader::D50LabToSrgb(double l, double a, double b)
{
    double xyz[3];
    CxfLabToXyz(l, a, b, kCxfD50White, xyz);
    CxfBradford(kCxfD50White, kCxfD65White, xyz);
    return CxfXyzToSrgb(xyz);
}

QString CxfReader::DisplayName(const QString& path)
{
    XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const bool older = CxfLoad(path, document) &&
                       CxfChain(document.FirstChildElement("CXF"), {"SampleSet", "Sample", "Name"});
    return QFileInfo(path).baseName() + (older ? QStringLiteral(" (CXF)") : QStringLiteral(" (CXFX)"));
}

int CxfReader::LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = qMin<qint64>(value * 10 + (text[i].unicode() - '0'), kCxfIntegerLimit);
    return int(negative ? -value : value);
}

float CxfReader::LeadingNumber(const QString& text)
{
    return CxfNumber(text.constData(), text.size());
}

} // namespace ka
