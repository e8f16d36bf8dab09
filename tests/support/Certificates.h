#pragma once

#include <QString>

// A self-signed certificate for 127.0.0.1 (CN and subjectAltName IP:127.0.0.1, RSA 2048,
// valid two days) and its unencrypted key, made by the openssl program.
struct TTestCertificate
{
    QString Cert;  // PEM certificate file
    QString Key;   // PEM key file
    QString Error; // empty when both files were written

    bool ok() const { return Error.isEmpty(); }
};

// Writes cert.pem and key.pem into folder (which must exist).
TTestCertificate MakeSelfSignedCertificate(const QString &folder, int timeoutMs = 60000);
