/*
 * Defines one record type whose fields cover the archive's value kinds, with a helper that fills
 * it and two that build and compare images. AllKinds pairs keys with fields in a single place,
 * Visit, and both directions run through it: Writers turns the pairs into stored write calls,
 * which Write runs in order, and Read turns them into read steps that it can run backwards. Four
 * fields that need a named reader or writer call are added by hand on both sides, so their keys
 * must be kept equal there.
 */
#pragma once

// A record holding every value kind the keyed archive stores, shared by the archive tests and
// the fuzz target. Its Read can take the keys in reverse order to prove reads are by key.

#include "lighting/image/FloatImage.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Serialise.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QLineF>
#include <QMap>
#include <QMatrix4x4>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QVector2D>
#include <QVector3D>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace ka::testing {

/// A small nested record: the element of the record lists and the "meta" record.
struct Leaf : public Serialise
{
    qint32 number = 0;
    QString name;

    Leaf() = default;
    Leaf(qint32 n, const QString& s) : number(n), name(s) {}

    void Read(DocumentReader& reader) override
    {
        reader.ReadValue(QStringLiteral("number"), number);
        reader.ReadValue(QStringLiteral("name"), name);
    }
    void Write(DocumentWriter& writer) const override
    {
        writer.WriteValue(QStringLiteral("number"), number);
        writer.WriteValue(QStringLiteral("name"), name);
    }
    // QString's == treats a null and an empty string as equal, so this does not tell the two apart
    // in name.
    bool operator==(const Leaf& o) const { return number == o.number && name == o.name; }
};

// Dark is 7 and not 2, so storing an enumerator's place in the list instead of its value would
// show.
enum class Shade { None = 0, Light = 1, Dark = 7 };

// Two null images are equal, and a null one never equals one with pixels. Otherwise the pixels are
// compared as raw bits, which makes 0.0 and -0.0 differ. Size and channels are checked first
// because memcmp takes its length from a alone; size_t comes first in that product to keep it out
// of int arithmetic.
inline bool SameFloatImage(const FloatImage& a, const FloatImage& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull();
    return a.Size() == b.Size() && a.Channels() == b.Channels() && a.Tag() == b.Tag()
           && std::memcmp(a.ConstBits(), b.ConstBits(), size_t(a.Width()) * a.Height() * a.Channels() * 4) == 0;
}

// Red rises from 0 to 255 across the width and green down the height: with w = 40, x = 39 gives 39
// * 255 / 39 = 255. max(1, ...) avoids dividing by zero for a picture one pixel wide or high.
// Alpha stays within 128 to 255, so no pixel is fully transparent.
inline QImage TestPicture(int w, int h, bool alpha)
{
    // QImage leaves its pixels uninitialised here, so the loops must set each one.
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), (x + y) % 256,
                                       alpha ? 128 + (x % 128) : 255));
    return image;
}

struct AllKinds : public Serialise
{
    Leaf meta{7, QStringLiteral("meta of the record")};
    bool flag = false;
    qint8 i8 = 0;
    quint8 u8 = 0;
    qint16 i16 = 0;
    quint16 u16 = 0;
    qint32 i32 = 0;
    quint32 u32 = 0;
    qint64 i64 = 0;
    quint64 u64 = 0;
    double real = 0.0;
    float single = 0.0f;
    Shade shade = Shade::None;
    QString text;
    QString nullText;
    QByteArray bytes;
    QColor colour;
    QPointF point;
    QRectF rect;
    QLineF line;
    QVector2D v2;
    QVector3D v3;
    QMatrix4x4 matrix;
    QIcon icon;
    QImage picture;             // general form (PNG)
    QImage jpeg;                // JPEG form
    QImage nullJpeg;            // JPEG form, null
    QVector<QImage> jpegs;      // list of JPEG images
    QVector<unsigned char> raw; // raw bytes
    FloatImage hdr;
    QVector<FloatImage> hdrs;
    Leaf leaf;
    QVector<int> ints;
    QVector<uint> uints;
    QVector<float> floats;
    QVector<QString> texts;
    QList<QVector3D> points;
    QVector<QVector<int>> intLists;
    QVector<QVector<uint>> uintLists;
    QVector<QVector<QLineF>> lineLists;
    QVector<QSet<int>> sets;
    QMap<QString, QColor> colours;
    QMap<int, QVector<int>> intMap;
    QVector<Leaf> leaves;
    // Owned by the record: the elements must come from new, and the destructor deletes them. A
    // copy would delete them a second time, which is why copying is disabled.
    QVector<Leaf*> leafPointers;

    bool readReversed = false; // not stored: reads the keys in the opposite order

    AllKinds() = default;
    AllKinds(const AllKinds&) = delete;
    AllKinds& operator=(const AllKinds&) = delete;
    ~AllKinds() { qDeleteAll(leafPointers); }

    /// Fills every member with distinct, non-default values.
    void Fill()
    {
        flag = true;
        i8 = -100;
        // Above the signed maximum of 127: read back as signed, 200 would become -56. u16, u32 and
        // u64 exceed their signed ranges in the same way.
        u8 = 200;
        i16 = -30000;
        u16 = 60000;
        i32 = -2000000000;
        u32 = 4000000000u;
        i64 = -9000000000000000000LL;
        u64 = 18000000000000000000ULL;
        real = 3.141592653589793;
        single = 0.1f;
        shade = Shade::Dark;
        // The literal is split before the "e" because a hex escape takes every hex digit that
        // follows, so \x9fe would be one escape. The last character lies outside the 16-bit range
        // and takes two QChars.
        text = QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac and \xf0\x9f\x93\xa6");
        // The length is given because the data starts with a zero byte, where a search for the
        // terminator would stop at once.
        bytes = QByteArray("\x00\x01\xfe\xff binary", 11);
        colour = QColor(10, 20, 30, 40);
        point = QPointF(1.25, -2.5);
        rect = QRectF(0.5, 1.5, 100.25, 200.75);
        line = QLineF(1, 2, 3, 4);
        v2 = QVector2D(0.1f, 0.2f);
        v3 = QVector3D(1.5f, -2.25f, 1e-3f);
        matrix.rotate(33.0f, 0.3f, 0.5f, 0.8f);
        matrix.translate(1, 2, 3);
        // QPixmap needs a running QGuiApplication, so Fill does too.
        icon.addPixmap(QPixmap::fromImage(TestPicture(16, 16, true)));
        icon.addPixmap(QPixmap::fromImage(TestPicture(32, 32, true)));
        picture = TestPicture(40, 30, true);
        // No alpha, since JPEG cannot hold it. JPEG is also lossy, so pixels read back need not
        // match exactly.
        jpeg = TestPicture(64, 48, false);
        // The null image sits in the middle, so dropping it would shift the one after it.
        jpegs = {TestPicture(16, 16, false), QImage(), TestPicture(24, 8, false)};
        // The product wraps at 256: i = 37 gives 259, stored as 3. As 7 and 256 share no factor,
        // the first 256 entries hold each byte value once.
        for (int i = 0; i < 300; ++i)
            raw.append(uchar(i * 7));
        hdr = FloatImage(5, 3, 3, FloatImage::Tags::Colour);
        // The values run from -2 to about 14.28, so clamping them to 0..1 would show.
        for (int i = 0; i < 5 * 3 * 3; ++i)
            hdr.Bits()[i] = float(i) * 0.37f - 2.0f;
        FloatImage normals(2, 2, 2, FloatImage::Tags::Vector);
        normals.Fill(-0.5f);
        hdrs = {normals, FloatImage()};
        leaf = Leaf(42, QStringLiteral("nested"));
        ints = {3, -1, 0, 2147483647};
        uints = {0u, 1u, 4294967295u};
        floats = {0.5f, -1.25f, 1e10f};
        // A null and an empty string side by side; == finds them equal, so only isNull() can tell
        // whether the difference was kept.
        texts = {QStringLiteral("one"), QString(), QStringLiteral("")};
        points = {QVector3D(1, 2, 3), QVector3D(-4, 5.5f, 6)};
        intLists = {{1, 2}, {}, {3}};
        uintLists = {{7u}, {8u, 9u}};
        lineLists = {{QLineF(0, 0, 1, 1)}, {}, {QLineF(2, 3, 4, 5), QLineF(6, 7, 8, 9)}};
        // The order of {1, 2, 3} can change from run to run, so ArchiveBytesTest puts sets of at
        // most one element here before comparing bytes.
        sets = {QSet<int>{1, 2, 3}, QSet<int>{}};
        colours = {{QStringLiteral("red"), QColor(Qt::red)}, {QStringLiteral("blue"), QColor(Qt::blue)}};
        // Given out of order on purpose of the type: QMap iterates by key, so 1 comes before 2 and
        // 3.
        intMap = {{3, {30}}, {1, {10, 11}}, {2, {}}};
        leaves = {Leaf(1, QStringLiteral("a")), Leaf(2, QStringLiteral("b")), Leaf(3, QStringLiteral("c"))};
        leafPointers = {new Leaf(10, QStringLiteral("x")), new Leaf(20, QStringLiteral("y"))};
    }

    // Every key with the call that stores it and the call that reads it.
    std::vector<std::function<void(DocumentWriter&)>> Writers() const
    {
        std::vector<std::function<void(DocumentWriter&)>> w;
        Visit(*this, [&w](const char* key, const auto& member) {
            w.push_back([key, &member](DocumentWriter& writer) { writer.WriteValue(QString::fromLatin1(key), member); });
        });
        // These fields share the type of picture or of its lists, so the type alone could not
        // select the JPEG form; the call has to name it.
        w.push_back([this](DocumentWriter& writer) { writer.WriteJpegImage(QStringLiteral("jpeg"), jpeg); });
        w.push_back([this](DocumentWriter& writer) { writer.WriteJpegImage(QStringLiteral("nullJpeg"), nullJpeg); });
        w.push_back([this](DocumentWriter& writer) { writer.WriteJpegImages(QStringLiteral("jpegs"), jpegs); });
        w.push_back([this](DocumentWriter& writer) { writer.WriteRawBytes(QStringLiteral("raw"), raw); });
        return w;
    }

    void Write(DocumentWriter& writer) const override
    {
        for (const auto& write : Writers())
            write(writer);
    }

    void Read(DocumentReader& reader) override
    {
        // The steps are collected first and run afterwards, so that the whole order, hand-added
        // steps included, can be turned round: raw is then read first and meta last.
        std::vector<std::function<void()>> steps;
        Visit(*this, [&steps, &reader](const char* key, auto& member) {
            steps.push_back([key, &member, &reader]() { reader.ReadValue(QString::fromLatin1(key), member); });
        });
        steps.push_back([this, &reader]() { reader.ReadEncodedImage(QStringLiteral("jpeg"), jpeg); });
        steps.push_back([this, &reader]() { reader.ReadEncodedImage(QStringLiteral("nullJpeg"), nullJpeg); });
        steps.push_back([this, &reader]() { reader.ReadEncodedImages(QStringLiteral("jpegs"), jpegs); });
        steps.push_back([this, &reader]() { reader.ReadRawBytes(QStringLiteral("raw"), raw); });
        if (readReversed)
            std::reverse(steps.begin(), steps.end());
        for (const auto& step : steps)
            step();
    }

    // Self is deduced as const from Writers and as non-const from Read, so one list serves both.
    // The order of the lines is the order of writing, and ArchiveBytesTest compares the result
    // with stored files, so moving or renaming a key changes what it sees.
    template <typename Self, typename F>
    static void Visit(Self& s, F&& field)
    {
        field("meta", s.meta); // first, for metadata-only reading
        field("flag", s.flag);
        field("i8", s.i8);
        field("u8", s.u8);
        field("i16", s.i16);
        field("u16", s.u16);
        field("i32", s.i32);
        field("u32", s.u32);
        field("i64", s.i64);
        field("u64", s.u64);
        field("real", s.real);
        // The key differs from the member's name because float is a keyword.
        field("float", s.single);
        field("shade", s.shade);
        field("text", s.text);
        field("nullText", s.nullText);
        field("bytes", s.bytes);
        field("colour", s.colour);
        field("point", s.point);
        field("rect", s.rect);
        field("line", s.line);
        field("v2", s.v2);
        field("v3", s.v3);
        field("matrix", s.matrix);
        field("icon", s.icon);
        field("picture", s.picture);
        field("hdr", s.hdr);
        field("hdrs", s.hdrs);
        field("leaf", s.leaf);
        field("ints", s.ints);
        field("uints", s.uints);
        field("floats", s.floats);
        field("texts", s.texts);
        field("points", s.points);
        field("intLists", s.intLists);
        field("uintLists", s.uintLists);
        field("lineLists", s.lineLists);
        field("sets", s.sets);
        field("colours", s.colours);
        field("intMap", s.intMap);
        field("leaves", s.leaves);
        field("leafPointers", s.leafPointers);
    }
};

} // namespace ka::testing
