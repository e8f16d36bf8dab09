/*
 * Makes a self-signed certificate and unencrypted key for tests by running the openssl program,
 * waiting for it to finish, and reporting any failure as text in the result's Error field.
 */
#include "support/Certificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

TTestCertificate MakeSelfSignedCertificate(const QString &folder, int timeoutMs)
{
    TTestCertificate made;
    // Both paths are filled before openssl runs, so the result names them even when it fails.
    made.Cert = QDir(folder).filePath(QStringLiteral("cert.pem"));
    made.Key = QDir(folder).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), made.Key, QStringLiteral("-out"), made.Cert});
    // waitForFinished is false both on timeout and when the program could not be started;
    // errorString tells which.
    if (!openssl.waitForFinished(timeoutMs)) {
        made.Error = QStringLiteral("openssl did not finish: %1").arg(openssl.errorString());
        return made;
    }
    // A crash or a nonzero exit both count as failure; openssl's standard error carries its
    // reason.
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        made.Error = QStringLiteral("openssl failed (%1): %2")
                         .arg(openssl.exitCode())
                         .arg(QString::fromLocal8Bit(openssl.readAllStandardError()));
        return made;
    }
    // This catches a normal exit that still left either file missing.
    if (!QFile::exists(made.Cert) || !QFile::exists(made.Key))
        made.Error = QStringLiteral("openssl wrote no certificate or key into %1").arg(folder);
    return made;
}
