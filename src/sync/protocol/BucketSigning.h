#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The signature of bucket requests, shared by the program's client and the reference
// server's bucket: an "Authorization: OSS <key id>:<signature>" header, the signature being
// Base64 of HMAC-SHA1(secret, string to sign). The string to sign is the verb, Content-MD5,
// Content-Type and Date lines (each ending in one line feed, an absent value an empty line)
// followed by the canonical resource "/" + bucket + "/" + key and the signed sub-resources.
namespace BucketSigning {

// The sub-resources that are signed, in the order they are signed (by name).
inline constexpr const char *PartNumber = "partNumber";
inline constexpr const char *UploadId = "uploadId";
inline constexpr const char *Uploads = "uploads";
// The Date header may differ from the server's clock by at most this much.
inline constexpr qint64 MaxSkewSeconds = 15 * 60;
// The one scheme of the Authorization header.
inline constexpr const char *Scheme = "OSS ";

// "ddd, dd mmm yyyy hh:nn:ss GMT" of the moment in UTC, with English day and month names
// whatever the locale.
QString HttpDate(const QDateTime &moment);
// The current time as HttpDate.
QString HttpDate();
// The moment an HttpDate text names; invalid for any other text.
QDateTime ParseHttpDate(const QString &text);

// Base64 of the MD5 digest of the bytes.
QString Md5Base64(const QByteArray &data);
// Base64 of HMAC-SHA1(key, text).
QString HmacSha1Base64(const QByteArray &text, const QByteArray &key);

// verb "\n" contentMd5 "\n" contentType "\n" date "\n".
QString StringToSign(const QString &verb, const QString &contentMd5, const QString &date,
                     const QString &contentType);
// "/" + bucket + "/" + key, then "?" and the sub-resources given (already in name order,
// "name" or "name=value" joined by "&"), when there are any.
QString CanonicalResource(const QString &bucket, const QString &key, const QString &subResources = {});
// "OSS " + keyId + ":" + HmacSha1Base64(stringToSign, secret).
QString Authorization(const QString &keyId, const QByteArray &secret, const QString &stringToSign);

} // namespace BucketSigning
