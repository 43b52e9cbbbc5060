#pragma once

// Table-driven reading cases for the scene records, and an independent decoder of their files.

#include "model/RecordTestUtil.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <functional>
#include <vector>

namespace ka::testing {

/// A 32-bit ARGB picture of one colour.
inline QImage FilledPicture(Qt::GlobalColor colour, int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

/// The fields of the record in a single-object file as record_fields.py decodes them: "key=value"
/// lines in file order. keyTypes names every key the record may hold as "key:type".
inline QStringList DecodedFields(const QString& path, const QStringList& keyTypes)
{
    QString output;
    const int rc = RunProgram(QStringLiteral("python3"),
                              QStringList{SourceDir() + QStringLiteral("/tests/scene/record_fields.py"), path} + keyTypes,
                              &output);
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (rc != 0)
        lines.prepend(QStringLiteral("exit %1").arg(rc));
    return lines;
}

/// record's file decodes independently to exactly the lines expected (keys in write order).
template <typename T>
void ExpectDecodedFields(const T& record, const QStringList& keyTypes, const QStringList& expected)
{
    if (!HaveTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 is missing";
    EXPECT_EQ(DecodedFields(SaveRecordFile(record), keyTypes).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

/// One reading case: a file, the record it is read into, and what that record must hold after.
template <typename T>
struct ReadCase
{
    const char* name;
    std::function<QString()> file;
    T start;
    T expected;
};

/// The file a record writes, for a case.
template <typename T>
std::function<QString()> FileOf(const T& record)
{
    return [record] { return SaveRecordFile(record); };
}

/// A file of hand-written fields, for a case.
inline std::function<QString()> FileWritten(const std::function<void(DocumentWriter&)>& write)
{
    return [write] { return SaveWrittenFile(write); };
}

/// Reads each case's file into a copy of its start record, which must then store the same bytes as
/// the expected record; a mismatch shows both as decoded fields.
template <typename T>
void ExpectReadCases(const std::vector<ReadCase<T>>& cases, const QStringList& keyTypes)
{
    for (const ReadCase<T>& c : cases) {
        T record = c.start;
        LoadSingleObject(c.file(), record);
        if (StoredBytes(record) == StoredBytes(c.expected))
            continue;
        ADD_FAILURE() << c.name << "\nread:\n"
                      << DecodedFields(SaveRecordFile(record), keyTypes).join(QLatin1Char('\n')).toStdString()
                      << "\nexpected:\n"
                      << DecodedFields(SaveRecordFile(c.expected), keyTypes).join(QLatin1Char('\n')).toStdString();
    }
}

/// A file whose single record holds key as a list field claiming count elements but no data:
/// readers must refuse it before they allocate.
inline QString FileWithListCount(const QString& key, qint32 count)
{
    return SaveWrittenFile([key, count](DocumentWriter& writer) {
        qint64 start = 0;
        writer.BeginField(key, start);
        writer.Stream() << count;
        writer.EndField(start);
    });
}

} // namespace ka::testing
