#pragma once

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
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

/// The stand-ins' test certificate and key for 127.0.0.1 (tests/support/tls, made by
/// openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj /CN=127.0.0.1
/// -addext subjectAltName=IP:127.0.0.1).
inline QString StandInCertificate()
{
    return WarrowStandIn::Script(QStringLiteral("tls/standin-cert.pem"));
}
inline QString StandInKey()
{
    return WarrowStandIn::Script(QStringLiteral("tls/standin-key.pem"));
}

/// This process trusts the test certificate from now on, as a desktop trusts its authorities:
/// the stand-ins speak https as the real services do, nothing else about the clients changes.
inline void TrustStandInCertificate()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(StandInCertificate());
    ASSERT_EQ(certificates.size(), 1);
    if (!configuration.caCertificates().contains(certificates.first())) {
        configuration.addCaCertificates(certificates);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
}

/// Makes a self-signed certificate for 127.0.0.1 and its key in folder, one that nothing trusts:
/// a server whose certificate the system's authorities did not sign.
inline void MakeUntrustedCertificate(const QString& folder, QString* cert, QString* key)
{
    *cert = QDir(folder).filePath(QStringLiteral("untrusted-cert.pem"));
    *key = QDir(folder).filePath(QStringLiteral("untrusted-key.pem"));
    QString out;
    ASSERT_EQ(ka::testing::RunProgram(QStringLiteral("openssl"),
                                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", *key, "-out", *cert,
                                       "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                                      &out),
              0)
        << out.toStdString();
}

/// The stand-in over TLS with the test certificate, trusted.
class TlsStandIn : public WarrowStandIn
{
public:
    explicit TlsStandIn(const QJsonObject& script = {}) : WarrowStandIn(script, StandInCertificate(), StandInKey())
    {
        TrustStandInCertificate();
    }
};

/// A loopback port that was free a moment ago and has no listener.
inline int ClosedLoopbackPort()
{
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    return server.serverPort();
}

/// A reply of the stand-in.
inline QJsonObject StandInReply(const QByteArray& body, int status = 200)
{
    return QJsonObject{{QStringLiteral("body_hex"), QString::fromLatin1(body.toHex())},
                       {QStringLiteral("status"), status}};
}

/// Headers, then body bytes without end: announced as a terabyte, or in chunks of no announced
/// total.
inline QJsonObject EndlessReply(const QByteArray& body, bool chunked = false)
{
    QJsonObject reply = StandInReply(body);
    reply[QStringLiteral("endless")] = chunked ? QJsonValue(QStringLiteral("chunked")) : QJsonValue(true);
    return reply;
}

/// Body bytes without end sent the way how names ("announced", "chunked" or "unannounced": neither
/// a length nor chunks), paceMs after each 64 KB.
inline QJsonObject PacedEndlessReply(const QByteArray& body, const QString& how, int paceMs)
{
    QJsonObject reply = StandInReply(body);
    reply[QStringLiteral("endless")] = how == QLatin1String("announced") ? QJsonValue(true) : QJsonValue(how);
    reply[QStringLiteral("pace_ms")] = paceMs;
    return reply;
}

/// Headers promising the whole body, then only its first bytes and a closed connection.
inline QJsonObject CutReply(const QByteArray& body)
{
    QJsonObject reply = StandInReply(body);
    reply[QStringLiteral("cut_after")] = 3;
    return reply;
}

/// A reply whose body comes one byte at a time, every delayMs.
inline QJsonObject TrickleReply(const QByteArray& body, int delayMs)
{
    QJsonObject reply = StandInReply(body);
    QJsonArray ones;
    for (int i = 1; i < body.size(); ++i)
        ones.append(1);
    reply[QStringLiteral("chunks")] = ones;
    reply[QStringLiteral("delay_ms")] = delayMs;
    return reply;
}

/// A redirect to target.
inline QJsonObject RedirectReply(const QString& target, int status = 302)
{
    QJsonObject reply = StandInReply("moved", status);
    reply[QStringLiteral("headers")] = QJsonObject{{QStringLiteral("Location"), target}};
    return reply;
}

inline QJsonObject StandInScript(const QString& path, const QJsonArray& replies)
{
    return QJsonObject{{QStringLiteral("replies"), QJsonObject{{path, replies}}}};
}

/// The ways a service fails that each client tells apart, with a text its message must hold.
struct ServiceFailure
{
    const char* name;
    QJsonObject reply; ///< empty: nothing listens at the service's port
    const char* says;
    bool endless = false;
};

/// The failures of a service whose good answer would be goodBody (an error page holding such an
/// answer must not pass for one).
inline QVector<ServiceFailure> ServiceFailures(const QByteArray& goodBody)
{
    return {
        {"not found", StandInReply("no such page", 404), "HTTP status 404"},
        {"server error with an answer-like body", StandInReply(goodBody, 500), "HTTP status 500"},
        {"cut connection", CutReply(goodBody + QByteArray(200, ' ')), "broke off"},
        {"closed port", {}, "cannot reach"},
        {"reply without end", EndlessReply(goodBody), "longer than", true},
        {"chunked reply without end", EndlessReply(goodBody, true), "longer than", true},
        {"redirect to http", RedirectReply(QStringLiteral("http://127.0.0.1:9/elsewhere")), "not followed"},
    };
}

/// Runs the disabled test named (Suite.DISABLED_Name) in a child of this test program whose
/// sanitizer keeps no freed blocks, so that a peak of memory counts only what was live; expects it
/// to pass.
inline void ExpectPassesWithoutQuarantine(const QString& test)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS"))
                                                           + QStringLiteral(":quarantine_size_mb=0:detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + test});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}
