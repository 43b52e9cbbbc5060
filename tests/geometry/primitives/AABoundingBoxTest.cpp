/*
 * Exercises an axis-aligned box made of two corners and a valid flag: growing it from point lists,
 * joining, transforming and comparing boxes, and storing them. Most tests are tables whose rows
 * give an input and the exact flag and corners expected. The corners are compared even when the
 * flag is false, because an empty box can carry leftover corners that equality and storage
 * preserve. The storage tests write through SaveSingleObject and read back either with
 * LoadSingleObject or with a Python script that knows the byte layout.
 */
#include "geometry/primitives/AABoundingBox.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Hash.h"
#include "model/SingleObjectFile.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QStringList>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using ka::AABoundingBox;

// Comparisons with NaN are false, so a NaN coordinate must lose against the corner already held
// while the other coordinates of the same point still count.
constexpr float kBoxNaN = std::numeric_limits<float>::quiet_NaN();

struct Expected
{
    bool valid;
    QVector3D minima, maxima;
};

// Checks the members one by one instead of using the box's own equality, so a failure names the
// member that differs and does not depend on the operator under test.
void ExpectBox(const AABoundingBox& box, const Expected& e, const char* name)
{
    EXPECT_EQ(box.valid, e.valid) << name;
    EXPECT_EQ(box.minima, e.minima) << name;
    EXPECT_EQ(box.maxima, e.maxima) << name;
}

// The order matters, because the cases pick ranges by index. From index 2 to the end the points
// are (1, 2, 3), (-1, 4, -2) and (0.5, -3, 1), which span (-1, -3, -2) to (1, 4, 3).
const QVector<QVector3D> kPoints{{5, 5, 5}, {-7, 0, 0}, {1, 2, 3}, {-1, 4, -2}, {0.5f, -3, 1}};

AABoundingBox ValidBox()
{
    // The sides are 2, 3 and 4, all different, so a mix-up of axes shows in the results.
    return AABoundingBox(QVector3D(-1, -1, -1), QVector3D(1, 2, 3));
}

TEST(AABoundingBoxTest, Widening)
{
    struct Case
    {
        const char* name;
        // Each row holds a function, so a row can run several statements on its box, and the box
        // is built when the loop reaches that row.
        std::function<AABoundingBox()> build;
        Expected expected;
    };
    // Interleaved x, y, z and two other floats per point: a stride of 20 bytes.
    static const float interleaved[] = {1, 2, 3, 99, 99, -4, 5, 0, 99, 99, 2, -6, 8, 99, 99};
    // For the vector overloads the last two arguments are first index and count, with -1 meaning
    // up to the end. The strided overload has no such meaning for -1: on an empty box it yields
    // just the first point. Flat points add z = 0 to an empty box but leave the z range of a valid
    // one alone. Inflate skips an empty box, whereas PadThinAxes moves its corners and leaves the
    // flag false. With limits 0.002 and 0.001, a y side of 0.001 is thin and grows by 0.001 at
    // both ends, to -0.001 and 0.002.
    const Case cases[] = {
        {"default", [] { return AABoundingBox(); }, {false, {}, {}}},
        {"first point", [] { AABoundingBox b; b.AddPoint(3, -2, 1); return b; }, {true, {3, -2, 1}, {3, -2, 1}}},
        {"widen", [] { AABoundingBox b = ValidBox(); b.AddPoint({4, 0, -5}); return b; },
         {true, {-1, -1, -5}, {4, 2, 3}}},
        {"nan never replaces a corner", [] { AABoundingBox b = ValidBox(); b.AddPoint({kBoxNaN, 9, kBoxNaN}); return b; },
         {true, {-1, -1, -1}, {1, 9, 3}}},
        {"count 0", [] { return AABoundingBox(kPoints, 0, 0); }, {false, {}, {}}},
        {"empty vector to end", [] { return AABoundingBox(QVector<QVector3D>(), 0, -1); }, {false, {}, {}}},
        {"all", [] { return AABoundingBox(kPoints, 0, -1); }, {true, {-7, -3, -2}, {5, 5, 5}}},
        {"from 2 to end", [] { return AABoundingBox(kPoints, 2, -1); }, {true, {-1, -3, -2}, {1, 4, 3}}},
        {"two from 1", [] { return AABoundingBox(kPoints, 1, 2); }, {true, {-7, 0, 0}, {1, 2, 3}}},
        {"translated", [] { QMatrix4x4 m; m.translate(10, 0, -1); return AABoundingBox(kPoints, m, 2, 2); },
         {true, {9, 2, -3}, {11, 4, 2}}},
        {"projective divides by w",
         [] {
             // The constructor takes the values row by row, so the last row makes w = 2 for every
             // point. (2, 4, -6) becomes (1, 2, -3), and the origin stays where it is.
             const QMatrix4x4 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
             return AABoundingBox(QVector<QVector3D>{{2, 4, -6}, {0, 0, 0}}, m, 0, -1);
         },
         {true, {0, 0, -3}, {1, 2, 0}}},
        {"2d on empty", [] { return AABoundingBox(QVector<QVector2D>{{1, 2}, {-3, 5}}, 0, -1); },
         {true, {-3, 2, 0}, {1, 5, 0}}},
        {"2d keeps z", [] { AABoundingBox b = ValidBox(); b.AddPoints(QVector<QVector2D>{{9, -9}}, 0, 1); return b; },
         {true, {-1, -9, -1}, {9, 2, 3}}},
        {"2d count 0", [] { return AABoundingBox(QVector<QVector2D>{{1, 2}}, 0, 0); }, {false, {}, {}}},
        {"qpointf narrowed", [] { return AABoundingBox(QVector<QPointF>{{0.1, 1e-3}, {-2.5, 7.25}}, 0, -1); },
         {true, {-2.5f, float(1e-3), 0}, {float(0.1), 7.25f, 0}}},
        {"strided floats", [] { return AABoundingBox(interleaved, 3, 5 * sizeof(float)); },
         {true, {-4, -6, 0}, {2, 5, 8}}},
        {"strided count 0", [] { return AABoundingBox(interleaved, 0, 5 * sizeof(float)); }, {false, {}, {}}},
        {"negative count on empty", [] { return AABoundingBox(interleaved, -1, 5 * sizeof(float)); },
         {true, {1, 2, 3}, {1, 2, 3}}},
        {"negative count on valid", [] { AABoundingBox b = ValidBox(); b.AddPoints(interleaved, -1, 20); return b; },
         {true, {-1, -1, -1}, {1, 2, 3}}},
        {"reversed corners kept", [] { return AABoundingBox(QVector3D(1, 1, 1), QVector3D(-1, 0, 2)); },
         {true, {1, 1, 1}, {-1, 0, 2}}},
        {"inflate", [] { AABoundingBox b = ValidBox(); b.Inflate(0.5f); return b; },
         {true, {-1.5f, -1.5f, -1.5f}, {1.5f, 2.5f, 3.5f}}},
        {"inflate empty", [] { AABoundingBox b; b.Inflate(0.5f); return b; }, {false, {}, {}}},
        {"pad thin axes",
         [] { AABoundingBox b({0, 0, 0}, {1, 0.001f, 0}); b.PadThinAxes(0.002f, 0.001f); return b; },
         {true, {0, -0.001f, -0.001f}, {1, 0.002f, 0.001f}}},
        {"pad empty widens all", [] { AABoundingBox b; b.PadThinAxes(0.002f, 0.001f); return b; },
         {false, {-0.001f, -0.001f, -0.001f}, {0.001f, 0.001f, 0.001f}}},
    };
    for (const Case& c : cases)
        ExpectBox(c.build(), c.expected, c.name);
}

TEST(AABoundingBoxTest, Extents)
{
    // An empty box has extent 0 because its default corners coincide.
    EXPECT_EQ(AABoundingBox().MaxExtent(), 0.0f);
    EXPECT_EQ(ValidBox().MaxExtent(), 4.0f);
    EXPECT_EQ(ValidBox().Centre(), QVector3D(0, 0.5f, 1));
    EXPECT_EQ(ValidBox().Size(), QVector3D(2, 3, 4));
}

TEST(AABoundingBoxTest, Union)
{
    // The two empty boxes get different leftover corners, so the result shows which operand was
    // returned. When both are empty it is the left one, corners included.
    AABoundingBox emptyA;
    emptyA.minima = {1, 1, 1};
    AABoundingBox emptyB;
    emptyB.maxima = {2, 2, 2};
    const AABoundingBox other({0, -5, 0}, {0.5f, 0, 9});
    // Its minima exceed its maxima. The union takes the smaller minimum and the larger maximum on
    // each axis without sorting first: against (2, 5, 5) and (1, -4, -4) it gives minima (2, 3, 3)
    // and maxima (1, -3, -3), still reversed on every axis.
    const AABoundingBox reversed({3, 3, 3}, {-3, -3, -3});
    struct Case
    {
        const char* name;
        AABoundingBox a, b;
        Expected expected;
    };
    const Case cases[] = {
        {"valid, valid", ValidBox(), other, {true, {-1, -5, -1}, {1, 2, 9}}},
        {"valid, empty", ValidBox(), emptyB, {true, {-1, -1, -1}, {1, 2, 3}}},
        {"empty, valid", emptyA, other, {true, {0, -5, 0}, {0.5f, 0, 9}}},
        {"empty, empty keeps this", emptyA, emptyB, {false, {1, 1, 1}, {0, 0, 0}}},
        {"reversed with ordered", reversed, ValidBox(), {true, {-1, -1, -1}, {1, 2, 3}}},
        {"reversed stay unordered", reversed, AABoundingBox({2, 5, 5}, {1, -4, -4}), {true, {2, 3, 3}, {1, -3, -3}}},
    };
    for (const Case& c : cases)
        ExpectBox(c.a.United(c.b), c.expected, c.name);
}

TEST(AABoundingBoxTest, Transform)
{
    // The turn maps (x, y) to (-y, x), so a box of 1 by 2 by 3 at the origin comes to span x from
    // -2 to 0 and y from 0 to 1.
    QMatrix4x4 quarterTurn;
    quarterTurn.rotate(90, 0, 0, 1);
    QMatrix4x4 scaled;
    // QMatrix4x4 multiplies each new step on the right, so points are translated first and scaled
    // afterwards. The x range 0 to 1 becomes 1 to 2 and then 2 to 4; the other order would give 1
    // to 3.
    scaled.scale(2, -1, 1);
    scaled.translate(1, 0, 0);
    // Transforming an empty box must not carry these corners over: the result is empty with zero
    // corners.
    AABoundingBox emptyWithCorners;
    emptyWithCorners.minima = {4, 4, 4};
    emptyWithCorners.maxima = {5, 5, 5};
    const AABoundingBox box({0, 0, 0}, {1, 2, 3});
    struct Case
    {
        const char* name;
        QMatrix4x4 matrix;
        AABoundingBox box;
        Expected expected;
    };
    const Case cases[] = {
        {"identity", QMatrix4x4(), box, {true, {0, 0, 0}, {1, 2, 3}}},
        {"quarter turn", quarterTurn, box, {true, {-2, 0, 0}, {0, 1, 3}}},
        {"scale and translate", scaled, box, {true, {2, -2, 0}, {4, 0, 3}}},
        {"empty gives zero corners", quarterTurn, emptyWithCorners, {false, {}, {}}},
    };
    for (const Case& c : cases) {
        // The operator and the constructor take the same operands in opposite order and must
        // agree, so both results go through the same checks.
        AABoundingBox viaOperator = c.matrix * c.box;
        AABoundingBox viaConstructor(c.box, c.matrix);
        for (AABoundingBox* b : {&viaOperator, &viaConstructor}) {
            // A rotation by 90 degrees leaves rounding dust of about 1e-7 in the corners.
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(b->minima[axis], c.expected.minima[axis], 1e-6f) << c.name;
                EXPECT_NEAR(b->maxima[axis], c.expected.maxima[axis], 1e-6f) << c.name;
            }
            EXPECT_EQ(b->valid, c.expected.valid) << c.name;
        }
    }
}

TEST(AABoundingBoxTest, EqualityIsExact)
{
    AABoundingBox emptyWithCorners;
    emptyWithCorners.maxima = {0, 1, 0};
    AABoundingBox nudged = ValidBox();
    // The next float above 3 is the smallest possible change, so a comparison with a tolerance
    // would wrongly call the boxes equal.
    nudged.maxima[2] = std::nextafter(3.0f, 4.0f);
    AABoundingBox withNaN = ValidBox();
    withNaN.minima[0] = kBoxNaN;
    AABoundingBox assigned;
    assigned = ValidBox();
    // Going through a reference assigns the box to itself, which must leave it unchanged.
    AABoundingBox& self = assigned;
    assigned = self;

    EXPECT_TRUE(AABoundingBox() == AABoundingBox());
    EXPECT_TRUE(assigned == ValidBox());
    EXPECT_TRUE(AABoundingBox(ValidBox()) == ValidBox());
    EXPECT_TRUE(AABoundingBox() != emptyWithCorners);
    EXPECT_TRUE(nudged != ValidBox());
    // NaN differs from itself, so a box holding one is not equal even to itself.
    EXPECT_TRUE(withNaN != withNaN);
    AABoundingBox flagOnly = ValidBox();
    flagOnly.valid = false;
    EXPECT_FALSE(flagOnly == ValidBox());
}

// Writes just the box keys it is told to, as a file from a writer that left some out would hold.
class PartialBoxRecord : public ka::Serialise
{
public:
    // The record is only ever saved here, and the stored keys are then read into a real box, so
    // reading has nothing to do.
    void Read(ka::DocumentReader&) override {}
    // The fields go out in a fixed order whatever the order of the key list, and the flag is
    // written as true whenever it is written.
    void Write(ka::DocumentWriter& writer) const override
    {
        if (keys.contains(QStringLiteral("valid")))
            writer.WriteValue(QStringLiteral("valid"), true);
        if (keys.contains(QStringLiteral("minima")))
            writer.WriteValue(QStringLiteral("minima"), QVector3D(-1, -2, -3));
        if (keys.contains(QStringLiteral("maxima")))
            writer.WriteValue(QStringLiteral("maxima"), QVector3D(4, 5, 6));
    }

    QStringList keys;
};

TEST(AABoundingBoxTest, ArchiveRoundTrip)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("box"));
    AABoundingBox emptyWithCorners;
    emptyWithCorners.minima = {7, 8, 9};
    // Besides ordinary boxes the list has an empty one with a leftover corner, one with reversed
    // corners and a valid one of zero size. Storage must neither sort the corners nor work out the
    // flag from them.
    const AABoundingBox cases[] = {ValidBox(), AABoundingBox(), emptyWithCorners,
                                   AABoundingBox(QVector3D(1, 1, 1), QVector3D(-1, 0.5f, 1e30f)),
                                   AABoundingBox(QVector3D(), QVector3D())};
    int n = 0;
    for (const AABoundingBox& box : cases) {
        const QString path = folder + QStringLiteral("/box%1.dat").arg(n++);
        ka::SaveSingleObject(path, box);
        // The target starts valid with corners that no case uses, so a member that loading failed
        // to set would show up as a difference.
        AABoundingBox read(QVector3D(5, 5, 5), QVector3D(6, 6, 6));
        ka::LoadSingleObject(path, read);
        EXPECT_TRUE(read == box) << n;
    }
    // A list of boxes, each element a nested record of its own.
    const QVector<AABoundingBox> boxes{ValidBox(), AABoundingBox(), AABoundingBox(QVector3D(2, 2, 2), QVector3D(3, 3, 3))};
    const QString listPath = folder + QStringLiteral("/boxes.dat");
    ka::SaveSingleObject(listPath, boxes);
    QVector<AABoundingBox> readBoxes;
    ka::LoadSingleObject(listPath, readBoxes);
    EXPECT_EQ(readBoxes, boxes);
}

TEST(AABoundingBoxTest, AbsentKeysLeaveMembers)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("partial"));
    const AABoundingBox before(QVector3D(9, 9, 9), QVector3D(10, 10, 10));
    AABoundingBox emptyBefore;
    emptyBefore.maxima = {3, 3, 3};
    struct Case
    {
        const char* name;
        QStringList keys;
        // The state of the box before loading. Members whose key is absent must keep these values,
        // so a new box that receives both corners but no flag stays empty.
        AABoundingBox into;
        Expected expected;
    };
    const Case cases[] = {
        {"all", {"valid", "minima", "maxima"}, emptyBefore, {true, {-1, -2, -3}, {4, 5, 6}}},
        {"no valid: a new box stays empty", {"minima", "maxima"}, AABoundingBox(), {false, {-1, -2, -3}, {4, 5, 6}}},
        {"no minima", {"valid", "maxima"}, before, {true, {9, 9, 9}, {4, 5, 6}}},
        {"no maxima", {"minima"}, emptyBefore, {false, {-1, -2, -3}, {3, 3, 3}}},
        {"nothing", {}, before, {true, {9, 9, 9}, {10, 10, 10}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        PartialBoxRecord record;
        record.keys = c.keys;
        const QString path = folder + QStringLiteral("/partial%1.dat").arg(n++);
        ka::SaveSingleObject(path, record);
        // The table is constant, so loading works on a copy.
        AABoundingBox box = c.into;
        ka::LoadSingleObject(path, box);
        ExpectBox(box, c.expected, c.name);
    }
}

// The bytes of a stored box, read back with Python's zlib and struct: the three fields in order,
// a bool as one byte and each corner as three big-endian doubles.
TEST(AABoundingBoxTest, StoredFieldsSeenFromOutside)
{
    if (!ka::testing::HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 not found";
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("bytes")) + QStringLiteral("/box.dat");
    // The coordinates are exact in binary, so they survive the widening to double and Python
    // prints them in their short form, such as -1.5.
    ka::SaveSingleObject(path, AABoundingBox(QVector3D(-1.5f, 2, 0.25f), QVector3D(3, 4, 5)));
    // The script text starts at column 0 because Python gives meaning to indentation. After four
    // marker bytes and four skipped ones comes a zlib stream of fields, each a 4-byte key, a
    // 4-byte length and that many bytes. The single-element unpackings fail unless the root and
    // the object inside it each occur exactly once. A value of one byte is printed as a number,
    // and one of 24 bytes as three doubles.
    const char* script = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'!PAK', data[:4]
payload = zlib.decompress(data[8:])
def fields(buf):
    out, i = [], 0
    while i < len(buf):
        key, length = struct.unpack('>II', buf[i:i + 8])
        out.append((key, buf[i + 8:i + 8 + length]))
        i += 8 + length
    return out
(root, body), = fields(payload)
(single, record), = fields(body)
for key, value in fields(record):
    if len(value) == 1:
        print(key, value[0])
    else:
        print(key, ' '.join(repr(v) for v in struct.unpack('>3d', value)))
)";
    QString output;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path},
                                      &output),
              0)
        << output.toStdString();
    // The stored keys are hashes of the member names, so the expected text needs the same hash in
    // decimal, as Python prints it.
    auto key = [](const char* name) { return QString::number(ka::HashString(QString::fromLatin1(name))); };
    EXPECT_EQ(output.trimmed().split(QLatin1Char('\n')),
              (QStringList{key("valid") + QStringLiteral(" 1"), key("minima") + QStringLiteral(" -1.5 2.0 0.25"),
                           key("maxima") + QStringLiteral(" 3.0 4.0 5.0")}));
}

} // namespace
