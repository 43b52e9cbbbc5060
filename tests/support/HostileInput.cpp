#include "support/HostileInput.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>

namespace ka::testing {

void ExpectHostileInputBounds(const Cost& cost, const QString& what)
{
    std::printf("%s: %lld ms, %lld KB, %lld bytes written\n", qPrintable(what), qint64(cost.ms), qint64(cost.peakKb),
                qint64(cost.written));
    EXPECT_LT(cost.ms, 2000) << what.toStdString();
    EXPECT_GE(cost.peakKb, 0) << "peak memory cannot be measured here";
    EXPECT_LT(cost.peakKb, 256 * 1024) << what.toStdString();
    EXPECT_GE(cost.written, 0) << "writes cannot be measured here";
    EXPECT_LT(cost.written, qint64(64) << 20) << what.toStdString();
}

PrivateTemporaryFolder::PrivateTemporaryFolder()
    : m_previous(qgetenv("TMPDIR")), m_folder(MakeTempFolder(QStringLiteral("tmpdir")))
{
    qputenv("TMPDIR", m_folder.toLocal8Bit());
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    qputenv("TMPDIR", m_previous);
}

QString PrivateTemporaryFolder::Entries() const
{
    return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(QLatin1Char(' '));
}

} // namespace ka::testing
