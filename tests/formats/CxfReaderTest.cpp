/*
 * Checks the CxF reader from file text to final colour. Fixtures, or texts patched or assembled
 * here and written to a temporary file, go into a CxfReader, whose warnings, name and colour are
 * then compared with fixed values. Colour maths is also compared with lcms2 and with a Python
 * script, so that a mistake in the reader's own conversion cannot confirm itself. Failed reads are
 * expected to give opaque black and an ordered warning list that ends with the generic message.
 * The static parsing helpers and the version-specific read methods are called directly where the
 * getters would hide the numbers.
 */
#include "formats/CxfReader.h"

#include "formats/CxfWarnings.h"
#include "formats/SpectralConverter.h"
#include "formats/Spectrum.h"
#include "support/HostileInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <lcms2.h>

#include <cmath>

namespace {

using ka::CxfReader;

// Closes the warning list of a failed read. It stands alone when the file is absent or is not XML,
// because then there is no more specific message to put before it.
const char* const kGeneric = "Error: The selected file does not contain valid CXF XML data";
const char* const kNoTint = "Error: Unable to locate 100% Substrate ObjectRef in this CXF file";
const char* const kNoValue = "Error: Unable to locate a first Spectrum Value within this CXF3 file";

QString Fixture(const QString& name)
{
    return ka::testing::SourceDir() + QStringLiteral("/tests/formats/data/cxf/") + name;
}

QString WriteCxf(const QString& name, const QByteArray& text)
{
    return ka::testing::WriteTempFile(name, text);
}

QByteArray FixtureText(const QString& name)
{
    QFile file(Fixture(name));
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not compile
    // in a function that returns a QByteArray.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The sRGB encoding of IEC 61966-2-1, applied by the tests to the XYZ (D65) that lcms2 gives.
QColor ReferenceSrgb(const cmsCIEXYZ& xyz)
{
    // Rows give linear red, green and blue for XYZ scaled so that white has Y = 1. The D65 white
    // (0.95047, 1, 1.08883) gives about 1 in each row, so XYZ relative to another white must be
    // adapted before it comes here.
    const double m[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                            {-0.9692660, 1.8760108, 0.0415560},
                            {0.0556434, -0.2040259, 1.0572252}};
    int channel[3];
    for (int r = 0; r < 3; ++r) {
        const double linear = m[r][0] * xyz.X + m[r][1] * xyz.Y + m[r][2] * xyz.Z;
        // Colours outside the sRGB gamut can make linear negative. They take the straight branch,
        // so pow gets no negative base, and qBound then cuts them to 0. For L = 50 the Y is
        // (66/116)^3 = 0.1842, v is 0.4663, and 0.4663 * 255 = 118.9 rounds to 119.
        const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
        channel[r] = int(std::lround(qBound(0.0, v, 1.0) * 255.0));
    }
    return QColor(channel[0], channel[1], channel[2]);
}

// Takes the Lab values as relative to D65, the white of the matrix in ReferenceSrgb, so no
// chromatic adaptation is needed. Lab stored in a file is checked this way.
QColor LcmsD65LabToSrgb(double l, double a, double b)
{
    const cmsCIEXYZ white{0.95047, 1.0, 1.08883};
    const cmsCIELab lab{l, a, b};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&white, &xyz, &lab);
    return ReferenceSrgb(xyz);
}

// Counterpart for Lab computed from a spectrum, which is relative to D50. The XYZ has to be
// adapted to D65 before the matrix is applied; without that step the D50 white would come out with
// a linear blue of about 0.72 instead of 1 and look yellow.
QColor LcmsD50LabToSrgb(const float lab[3])
{
    const cmsCIELab value{lab[0], lab[1], lab[2]};
    cmsCIEXYZ d50, d65;
    cmsLab2XYZ(cmsD50_XYZ(), &d50, &value);
    const cmsCIEXYZ white65{0.95047, 1.0, 1.08883};
    EXPECT_TRUE(cmsAdaptToIlluminant(&d65, cmsD50_XYZ(), &white65, &d50));
    return ReferenceSrgb(d65);
}

// The tolerance applies to each channel separately, in steps of 0 to 255, and alpha is not
// compared. The three EXPECT checks let one run report every channel that is off.
void ExpectNear(const QColor& actual, const QColor& expected, int tolerance, const QString& what)
{
    EXPECT_LE(std::abs(actual.red() - expected.red()), tolerance) << what.toStdString();
    EXPECT_LE(std::abs(actual.green() - expected.green()), tolerance) << what.toStdString();
    EXPECT_LE(std::abs(actual.blue() - expected.blue()), tolerance) << what.toStdString();
}

// Keeps a typing error in the test XML from passing as the missing content that a test wants to
// provoke. Without xmllint on the machine the check is skipped and the test goes on.
void ExpectXmlWellFormed(const QString& path)
{
    if (!ka::testing::HaveTool(QStringLiteral("xmllint")))
        return;
    QString output;
    EXPECT_EQ(ka::testing::RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}, &output), 0)
        << path.toStdString() << ": " << output.toStdString();
}

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

TEST(CxfReader, FixturesGiveTheirColoursAndNames)
{
    struct Case
    {
        const char* file;
        // An invalid colour, QColor(), means that no exact value is fixed and only the lcms2
        // comparison below applies.
        QColor colour;
        const char* name;
        double lab[3]; // for the lcms2 check of Lab files; NaN for others
    };
    // NaN marks "no Lab", since 0 is a real lightness that the lab_0 case needs. It must be tested
    // with std::isnan, because NaN compares unequal even to itself.
    const double none = std::nan("");
    const Case cases[] = {
        {"lab_100.cxf", QColor(255, 255, 254), "lab_100 (CXFX)", {100, 0, 0}},
        {"lab_50.cxf", QColor(118, 118, 118), "lab_50 (CXFX)", {50, 0, 0}},
        {"lab_0.cxf", QColor(0, 0, 0), "lab_0 (CXFX)", {0, 0, 0}},
        {"Red.ink.cxf", QColor(), "Red (CXFX)", {45.5, 68.25, 47.0}},
        // A spectrum whose text holds no number still counts as read: black, and no warning.
        {"no_number.cxf", QColor(0, 0, 0), "no_number (CXFX)", {none, none, none}},
    };
    for (const Case& c : cases) {
        const QString path = Fixture(QString::fromUtf8(c.file));
        ExpectXmlWellFormed(path);
        CxfReader reader(path);
        const QColor colour = reader.Colour();
        EXPECT_TRUE(reader.Warnings().isEmpty()) << c.file << ": " << reader.Warnings().join('|').toStdString();
        // The name is the file name up to its first dot, not its last: Red.ink.cxf gives "Red",
        // followed by the format mark.
        EXPECT_EQ(reader.Name(), QString::fromUtf8(c.name));
        EXPECT_EQ(colour.alpha(), 255) << c.file;
        if (c.colour.isValid()) {
            EXPECT_EQ(colour, c.colour) << c.file << " gave " << colour.name().toStdString();
        }
        // One step of tolerance is needed even for greys: for lab_50 the reader gives 118 where
        // the lcms2 route gives 119, and for lab_100 its blue is 254 where the reference gives
        // 255.
        if (!std::isnan(c.lab[0]))
            ExpectNear(colour, LcmsD65LabToSrgb(c.lab[0], c.lab[1], c.lab[2]), 1, QString::fromUtf8(c.file));
    }
}

TEST(CxfReader, FullReflectanceIsTheIlluminantsWhite)
{
    ka::SpectralConverter converter;
    float lab[3];
    // 36 samples of 1.0 from 380 in steps of 10 reach 730 nm. A surface that reflects everything
    // must measure as the white itself, L = 100 with a and b at 0, which holds only if the
    // integration is normalised by the same illuminant and range.
    converter.SpectrumToLab(ka::Spectrum(380.0f, 10.0f, QVector<float>(36, 1.0f)), lab);
    EXPECT_NEAR(lab[0], 100.0f, 1e-3f);
    EXPECT_NEAR(lab[1], 0.0f, 1e-3f);
    EXPECT_NEAR(lab[2], 0.0f, 1e-3f);
    // A spectrum with no sample inside the tables measures nothing.
    converter.SpectrumToLab(ka::Spectrum(900.0f, 10.0f, QVector<float>(5, 1.0f)), lab);
    // The array still held L = 100 from the first call, so an exact 0 shows that the converter
    // writes a result even when no sample (900 to 940 nm) can be used.
    EXPECT_EQ(lab[0], 0.0f);
}

TEST(CxfReader, SpotInkUsesTheObjectOfTheFullTintSubstrateMeasurement)
{
    const QByteArray text = FixtureText(QStringLiteral("spot_ink.cxf"));
    ExpectXmlWellFormed(Fixture(QStringLiteral("spot_ink.cxf")));
    // The expected value uses the reader's own conversion on purpose: this test is about which
    // object gets picked, while the conversion itself is checked against lcms2 elsewhere.
    const QColor orange = CxfReader::LabToSrgb(62, 50, 70);
    struct Case
    {
        const char* tint;
        bool found;
    };
    // TintLevel is a number: 100 written any way matches (not only the text "100.0").
    for (const Case& c : {Case{"100", true}, Case{"100.0", true}, Case{" 100.00 ", true}, Case{"99.5", false},
                          Case{"1000", false}}) {
        // Each case patches its own copy, because replace edits in place. The searched text must
        // match the fixture exactly, including the attribute order; otherwise nothing is replaced
        // and every case reads the same unpatched tint.
        QByteArray variant = text;
        variant.replace("TintLevel=\"100\" ObjectRef=\"Orange 100\"",
                        QByteArray("TintLevel=\"") + c.tint + "\" ObjectRef=\"Orange 100\"");
        CxfReader reader(WriteCxf(QStringLiteral("spot.cxf"), variant));
        if (c.found) {
            EXPECT_TRUE(reader.Warnings().isEmpty()) << c.tint;
            EXPECT_EQ(reader.Colour(), orange) << c.tint << " gave " << reader.Colour().name().toStdString();
        } else {
            // 1000 must fail as 99.5 does, so a comparison of the leading characters "100" would
            // not do. The lookup adds its own message first and the generic one follows.
            EXPECT_EQ(reader.Warnings(), Texts({kNoTint, kGeneric})) << c.tint;
            EXPECT_EQ(reader.Colour(), QColor(0, 0, 0)) << c.tint;
        }
        // Checked for both outcomes: a failed read still has a name, taken from the file.
        EXPECT_EQ(reader.Name(), QStringLiteral("spot (CXFX)"));
    }
}

TEST(CxfReader, EachMissingPieceHasItsOwnWarning)
{
    // The prefixes are bound to the short names "c" and "s", so these cases also rely on the
    // reader not insisting on particular namespace URIs.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<cc:CxF xmlns:cc=\"c\" xmlns:sic=\"s\">";
    const QByteArray tail = "</cc:CxF>\n";
    // A complete Lab object. Joined to a broken chain it makes sure that the chain causes the
    // warning, not a lack of colour data.
    const QByteArray objects = "<cc:Resources><cc:ObjectCollection><cc:Object Name=\"Ink\">"
                               "<cc:ColorValues><cc:ColorCIELab><cc:L>50</cc:L><cc:A>1</cc:A><cc:B>2</cc:B>"
                               "</cc:ColorCIELab></cc:ColorValues></cc:Object></cc:ObjectCollection></cc:Resources>";
    auto chain = [](const QByteArray& sets) {
        return "<cc:CustomResources><sic:SpotInkCharacterisation>" + sets +
               "</sic:SpotInkCharacterisation></cc:CustomResources>";
    };
    auto object = [](const QByteArray& values) {
        return "<cc:Resources><cc:ObjectCollection><cc:Object Name=\"Ink\">" + values +
               "</cc:Object></cc:ObjectCollection></cc:Resources>";
    };
    // A valid chain on its own: tint 100 on the substrate, pointing at "Ink". Used without the
    // objects it must fail one stage later, when the referenced object is looked for.
    const QByteArray full = "<sic:MeasurementSet Background=\"Substrate\"><sic:Measurement TintLevel=\"100\" "
                            "ObjectRef=\"Ink\"/></sic:MeasurementSet>";
    struct Case
    {
        QByteArray body;
        QString message;
    };
    // The first four cases break the spot ink chain one link further each time: set, measurement,
    // any object, object with the referenced name. The rest have no chain and fail on the single
    // object route. The lower-case "substrate" shows that the background is compared with regard
    // to case, and the Lab without its A value shows that an incomplete triple is not taken as a
    // colour.
    const Case cases[] = {
        {chain("<sic:MeasurementSet Background=\"substrate\"/>") + objects,
         QStringLiteral("Error: Unable to locate a sic::MeasurementSet defining the background='Substrate' within "
                        "this CXF file. \n\nUnable to continue importing this data.")},
        {chain("<sic:MeasurementSet Background=\"Substrate\"/>") + objects,
         QStringLiteral("Error: Unable to locate a first sic::Measurement element within this CXF file")},
        {chain(full), QStringLiteral("Error: Unable to locate a first cc::Object element within this CXF file")},
        {chain("<sic:MeasurementSet Background=\"Substrate\"><sic:Measurement TintLevel=\"100\" ObjectRef=\"Other\"/>"
               "</sic:MeasurementSet>") + objects,
         QStringLiteral("Error: Unable to locate K1 100% Substrate data in this CXF file")},
        {"<cc:Resources/>",
         QStringLiteral("Error: Unable to locate either a sic:MeasurementSet or single colour cc:Object to read colour "
                        "data from.\n\nThis format does not appear to currently be supported.")},
        {object(""), QStringLiteral("Error: Unable to locate Colour Values in this CXF file")},
        {object("<cc:ColorValues><cc:ReflectanceSpectrum>0.5 0.5</cc:ReflectanceSpectrum></cc:ColorValues>"),
         QStringLiteral("Error: Unable to locate cc:ColorSpecificationCollection in this CXF file")},
        {object("<cc:ColorValues><cc:ColorCIELab><cc:L>50</cc:L><cc:B>2</cc:B></cc:ColorCIELab></cc:ColorValues>"),
         QStringLiteral("Error: Unable to locate cc:ReflectanceSpectrum colour values or cc:ColorCIELab colour values "
                        "in this CXF file")},
        {object("<cc:ColorValues><cc:ColorCMYK/></cc:ColorValues>"),
         QStringLiteral("Error: Unable to locate cc:ReflectanceSpectrum in this CXF file")},
    };
    for (const Case& c : cases) {
        const QString path = WriteCxf(QStringLiteral("missing.cxf"), head + c.body + tail);
        ExpectXmlWellFormed(path);
        CxfReader reader(path);
        // Exactly two messages: the lookup stops at the first missing piece, so later gaps in the
        // same body add nothing.
        EXPECT_EQ(reader.Warnings(), QStringList({c.message, QString::fromUtf8(kGeneric)})) << c.body.toStdString();
        EXPECT_EQ(reader.Colour(), QColor(0, 0, 0, 255));
    }
}

TEST(CxfReader, OlderFilesReadTheirSampleSpectrum)
{
    const QString path = Fixture(QStringLiteral("older_sample.cxf"));
    ExpectXmlWellFormed(path);
    CxfReader reader(path);
    int start = 0, increment = 0;
    QVector<float> values;
    // Called directly because the getters do not give the start and the spacing. A repeated read
    // must leave the warning list empty, which is checked below.
    ASSERT_TRUE(reader.ReadVersion3(path, start, increment, values));
    EXPECT_EQ(start, 380);
    EXPECT_EQ(increment, 10);
    EXPECT_EQ(values.size(), 36);
    // Older files are marked "(CXF)" and current ones "(CXFX)", so the name also shows which
    // branch read the file.
    EXPECT_EQ(reader.Name(), QStringLiteral("older_sample (CXF)"));
    EXPECT_TRUE(reader.Warnings().isEmpty());
    // The same red written as a current file gives the same colour.
    EXPECT_EQ(reader.Colour(), CxfReader(Fixture(QStringLiteral("red_ink.cxf"))).Colour());
}

TEST(CxfReader, FailuresShowTheirBoxesInOrder)
{
    // One value has no spacing: M11 then the generic box, and no division by zero.
    CxfReader single(Fixture(QStringLiteral("older_one_value.cxf")));
    EXPECT_EQ(single.Warnings(), Texts({kNoValue, kGeneric}));
    EXPECT_EQ(single.Colour(), QColor(0, 0, 0, 255));
    EXPECT_EQ(single.Name(), QStringLiteral("older_one_value (CXF)"));

    // Neither broken XML nor an absent file reaches a lookup that could name a missing element, so
    // the generic message is alone. The name still gets the mark of the current format.
    CxfReader notXml(Fixture(QStringLiteral("not_xml.cxf")));
    EXPECT_EQ(notXml.Warnings(), Texts({kGeneric}));
    EXPECT_EQ(notXml.Name(), QStringLiteral("not_xml (CXFX)"));
    CxfReader missing(Fixture(QStringLiteral("absent.cxf")));
    EXPECT_EQ(missing.Warnings(), Texts({kGeneric}));

    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    // One answer for each of the two warnings, queued before the call that shows the boxes.
    prompts.AnswerMessage(ka::PromptButton::Ok);
    prompts.AnswerMessage(ka::PromptButton::Ok);
    ka::ShowCxfWarnings(single);
    // ASSERT, because the loop below indexes both messages and must not run on a shorter list.
    ASSERT_EQ(prompts.Messages().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(prompts.Messages()[i].title, QStringLiteral("CXF Parse Error"));
        EXPECT_EQ(prompts.Messages()[i].parent, nullptr);
        EXPECT_EQ(prompts.Messages()[i].buttons, ka::PromptButtons(ka::PromptButton::Ok));
        EXPECT_EQ(prompts.Messages()[i].icon, ka::PromptIcon::Warning);
        EXPECT_EQ(prompts.Messages()[i].text, single.Warnings()[i]);
    }
}

TEST(CxfReader, SpectrumTextsSplitOnAnyWhiteSpace)
{
    struct Case
    {
        const char* text;
        QVector<float> values;
    };
    // A word that is not a number becomes 0 instead of being dropped. A sample's wavelength
    // follows from its position, so dropping "x" would move 2, 0.3 and -0.5 one step down. An
    // empty text gives no values at all.
    const Case cases[] = {
        {"0.25 0.5 0.75", {0.25f, 0.5f, 0.75f}},
        {"\n          0.25\n          0.5\n          0.75\n        ", {0.25f, 0.5f, 0.75f}},
        {"0 1 0.5", {0.0f, 1.0f, 0.5f}},
        {"\t1\t\t2 \r\n", {1.0f, 2.0f}},
        {"x 2 3e-1 -.5", {0.0f, 2.0f, 0.3f, -0.5f}},
        {"", {}},
    };
    for (const Case& c : cases) {
        QVector<float> values;
        CxfReader::ParseValues(QString::fromUtf8(c.text), values);
        EXPECT_EQ(values, c.values) << c.text;
    }
    EXPECT_EQ(CxfReader::LeadingInteger(QStringLiteral("380.0")), 380);
    // The number is limited to 1000000000, which fits an int, where plain accumulation of these 20
    // digits would overflow.
    EXPECT_EQ(CxfReader::LeadingInteger(QStringLiteral("99999999999999999999")), 1000000000);
    // A number too large for a float counts as 0, so no infinity can spread through the
    // integration.
    EXPECT_EQ(CxfReader::LeadingNumber(QStringLiteral("1e999")), 0.0f);
}

TEST(CxfReader, SpectraBeyondTheTablesAreClipped)
{
    const QString path = Fixture(QStringLiteral("wide_spectrum.cxf"));
    CxfReader reader(path);
    int start = 0, increment = 0;
    QVector<float> values;
    bool isLab = true;
    ASSERT_TRUE(reader.ReadVersion4(path, start, increment, values, isLab));
    // The size and the start are fixed first, since the slice below relies on them: 61 samples
    // from 300 nm in steps of 10 end at 900 nm, and index 4 is 300 + 4 * 10 = 340 nm.
    ASSERT_EQ(values.size(), 61);
    EXPECT_EQ(start, 300);
    float wide[3], inside[3];
    ka::SpectralConverter converter;
    converter.SpectrumToLab(ka::Spectrum(300.0f, 10.0f, values), wide);
    // Samples 4 to 53 are 340 to 830 nm; the 5.0 outside them must not count.
    converter.SpectrumToLab(ka::Spectrum(340.0f, 10.0f, values.mid(4, 50)), inside);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(wide[i], inside[i], 1e-3f);
    EXPECT_GT(reader.Colour().red(), 200);
}

// Splits the route in two, so that a failure shows its half: the Lab values are compared with the
// Python script, then the reader's colour is compared with lcms2 applied to that same Lab.
TEST(CxfReader, SpectralLabMatchesAnIndependentIntegration)
{
    if (!ka::testing::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    const QStringList files{Fixture(QStringLiteral("white_card.cxf")), Fixture(QStringLiteral("red_ink.cxf")),
                            Fixture(QStringLiteral("cyan_ink.cxf")), Fixture(QStringLiteral("wide_spectrum.cxf"))};
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("/usr/bin/python3"),
                                      QStringList{ka::testing::SourceDir() + QStringLiteral("/tests/formats/spectral_reference.py")} +
                                          files,
                                      &output),
              0)
        << output.toStdString();
    // The script is expected to print one line for each file, in the order of the arguments, with
    // L, a and b separated by single blanks. The size checks stop the test before a bad index if
    // it prints anything else.
    const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), files.size()) << output.toStdString();
    for (int f = 0; f < files.size(); ++f) {
        const QStringList reference = lines[f].split(QLatin1Char(' '));
        ASSERT_EQ(reference.size(), 3);
        CxfReader reader(files[f]);
        int start = 0, increment = 0;
        QVector<float> values;
        // Starts as true so that the EXPECT_FALSE below proves that the read sets it for a
        // spectrum.
        bool isLab = true;
        ASSERT_TRUE(reader.ReadVersion4(files[f], start, increment, values, isLab));
        EXPECT_FALSE(isLab);
        float lab[3];
        ka::SpectralConverter().SpectrumToLab(ka::Spectrum(float(start), float(increment), values), lab);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(lab[i], reference[i].toDouble(), 0.01) << files[f].toStdString() << " channel " << i;
        ExpectNear(reader.Colour(), LcmsD50LabToSrgb(lab), 1, files[f]);
    }
}

} // namespace

TEST(CxfReader, SpectraLongerThanInstrumentsMeasureAreRefusedQuickly)
{
    QString failure;
    const QString fixtures = ka::testing::MakeScriptFixtures(
        ka::testing::SourceDir() + QStringLiteral("/tests/formats/hostile_cxf.py"), QStringLiteral("cxf"), &failure);
    // An empty path means that the generating script failed; failure then holds its output for the
    // message.
    ASSERT_FALSE(fixtures.isEmpty()) << failure.toStdString();
    const QStringList refused = {CxfReader::TooManyValues(), QString::fromUtf8(kGeneric)};
    // The list above takes its text from the reader itself, so the wording and the limit of 1001
    // have to be fixed here separately.
    EXPECT_EQ(refused.first().toStdString(), "Error: The spectrum of this CXF file has more than 1001 values");
    const struct
    {
        const char* file;
        bool reads;
    } cases[] = {{"spectrum.cxf", false}, {"values.cxf", false}, {"ok.cxf", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ka::testing::PrivateTemporaryFolder temporary;
        // Declared outside the lambda so that the results outlive the reader, and the checks on
        // them stay out of the measured cost.
        QStringList warnings;
        QColor colour;
        const ka::testing::Cost cost = ka::testing::Measure([&] {
            CxfReader reader(fixtures + QLatin1Char('/') + QLatin1String(c.file));
            warnings = reader.Warnings();
            colour = reader.Colour();
        });
        if (c.reads) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
            EXPECT_GT(colour.red(), 150); // a red ink
            EXPECT_LT(colour.green(), 100);
        } else {
            EXPECT_EQ(warnings, refused);
            EXPECT_EQ(colour, QColor(0, 0, 0));
        }
        ka::testing::ExpectHostileInputBounds(cost, QString::fromUtf8(c.file));
        // The reader was destroyed when the lambda ended, so an entry listed here would be a
        // temporary file it left behind.
        EXPECT_EQ(temporary.Entries(), QString());
    }
}
