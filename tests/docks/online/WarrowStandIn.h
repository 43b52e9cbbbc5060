#pragma once

#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

/// The stand-in online library (tests/support/warrow_standin.py) on a loopback port of its own.
class WarrowStandIn
{
public:
    explicit WarrowStandIn(const QJsonObject& script = {}, const QString& cert = {}, const QString& key = {})
    {
        SetScript(script);
        QDir().mkpath(RecordDir());
        QStringList arguments{Script(QStringLiteral("warrow_standin.py")), QStringLiteral("--script"),
                              m_dir.filePath(QStringLiteral("script.json")), QStringLiteral("--record"), RecordDir()};
        if (!cert.isEmpty())
            arguments << QStringLiteral("--cert") << cert << QStringLiteral("--key") << key;
        m_process.start(QStringLiteral("python3"), arguments);
        if (m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
        m_scheme = cert.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    }
    ~WarrowStandIn()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    int Port() const { return m_port; }
    QString Base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_port); }
    QUrl Url(const QString& path) const { return QUrl(Base() + path); }

    void SetScript(const QJsonObject& script)
    {
        QSaveFile file(m_dir.filePath(QStringLiteral("script.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(script).toJson());
        file.commit();
    }

    QStringList Requests() const
    {
        QStringList files = QDir(RecordDir()).entryList({QStringLiteral("*.req")}, QDir::Files, QDir::Name);
        for (QString& f : files)
            f = QDir(RecordDir()).filePath(f);
        return files;
    }

    /// The form of recorded request index, read by python3's email package.
    static QJsonObject Form(const QString& requestFile)
    {
        QString out;
        const int rc = ka::testing::RunProgram(QStringLiteral("python3"),
                                               {Script(QStringLiteral("warrow_form.py")), requestFile}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).object();
    }

    static QString Script(const QString& name)
    {
        return ka::testing::SourceDir() + QStringLiteral("/tests/support/") + name;
    }

private:
    QString RecordDir() const { return m_dir.filePath(QStringLiteral("requests")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_scheme;
    int m_port = 0;
};

/// A reply of the stand-in.
inline QJsonObject StandInReply(const QByteArray& body, int status = 200)
{
    return QJsonObject{{QStringLiteral("body_hex"), QString::fromLatin1(body.toHex())},
                       {QStringLiteral("status"), status}};
}

inline QJsonObject StandInScript(const QString& path, const QJsonArray& replies)
{
    return QJsonObject{{QStringLiteral("replies"), QJsonObject{{path, replies}}}};
}
