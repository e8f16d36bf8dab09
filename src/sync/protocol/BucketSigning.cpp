/*
 * Builds the parts of the bucket signature: HTTP dates, digests, the string to sign, the canonical
 * resource and the Authorization header. HttpDate and ParseHttpDate share the same name tables and
 * fixed layout, so a formatted date parses back to the same second. Parsing is done by character
 * position and rejects every other form. Authorization signs whatever text it is given, in UTF-8.
 */
#include "sync/protocol/BucketSigning.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTimeZone>

namespace BucketSigning {

namespace {

// Indexed by dayOfWeek() - 1 (Qt counts Monday 1 to Sunday 7) and by month() - 1.
const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString HttpDate(const QDateTime &moment)
{
    // Converted to UTC first, so a local 10:00 at UTC+2 prints as 08:00 GMT.
    const QDateTime utc = moment.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // Zero-padded fields give the fixed 29-character form ParseHttpDate expects, e.g. day 7 prints
    // as "07".
    return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 GMT")
        .arg(QLatin1String(kDays[date.dayOfWeek() - 1]))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(kMonths[date.month() - 1]))
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

QString HttpDate()
{
    return HttpDate(QDateTime::currentDateTimeUtc());
}

QDateTime ParseHttpDate(const QString &text)
{
    // "Mon, 07 Jan 2019 08:05:09 GMT": fixed widths, parsed by hand so no locale matters.
    if (text.size() != 29 || text.mid(3, 2) != QLatin1String(", ") || !text.endsWith(QLatin1String(" GMT")))
        return {};
    int month = 0;
    // An unknown or differently cased month name leaves month at 0, and the text is rejected
    // below.
    for (int i = 0; i < 12; ++i) {
        if (text.mid(8, 3) == QLatin1String(kMonths[i]))
            month = i + 1;
    }
    bool dayOk = false, yearOk = false, hourOk = false, minuteOk = false, secondOk = false;
    const int day = text.mid(5, 2).toInt(&dayOk);
    const int year = text.mid(12, 4).toInt(&yearOk);
    const int hour = text.mid(17, 2).toInt(&hourOk);
    const int minute = text.mid(20, 2).toInt(&minuteOk);
    const int second = text.mid(23, 2).toInt(&secondOk);
    if (!month || !dayOk || !yearOk || !hourOk || !minuteOk || !secondOk || text.at(16) != QLatin1Char(' ')
        || text.at(19) != QLatin1Char(':') || text.at(22) != QLatin1Char(':'))
        return {};
    // Out-of-range fields, such as 31 Feb or hour 25, make these invalid and are rejected next.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The day name must agree with the date itself. "Tue, 07 Jan 2019 ..." is refused because that
    // date is a Monday.
    if (!date.isValid() || !time.isValid() || text.left(3) != QLatin1String(kDays[date.dayOfWeek() - 1]))
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QString Md5Base64(const QByteArray &data)
{
    // Base64 text is plain ASCII, so fromLatin1 converts it exactly.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toBase64());
}

QString HmacSha1Base64(const QByteArray &text, const QByteArray &key)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(text, key, QCryptographicHash::Sha1).toBase64());
}

QString StringToSign(const QString &verb, const QString &contentMd5, const QString &date,
                     const QString &contentType)
{
    const QChar lf = QLatin1Char('\n');
    // The lines follow the header's order, not the parameter order: content type comes before
    // date. A missing value gives an empty line, e.g. "GET\n\n\nMon, 07 Jan 2019 08:05:09 GMT\n".
    return verb + lf + contentMd5 + lf + contentType + lf + date + lf;
}

QString CanonicalResource(const QString &bucket, const QString &key, const QString &subResources)
{
    // The key is taken as given, without encoding, e.g. ("b", "a/c.mp3", "uploads") gives
    // "/b/a/c.mp3?uploads".
    QString resource = QLatin1Char('/') + bucket + QLatin1Char('/') + key;
    if (!subResources.isEmpty())
        resource += QLatin1Char('?') + subResources;
    return resource;
}

QString Authorization(const QString &keyId, const QByteArray &secret, const QString &stringToSign)
{
    // The secret's bytes are the HMAC key as they are; the text is signed as UTF-8.
    return QLatin1String(Scheme) + keyId + QLatin1Char(':') + HmacSha1Base64(stringToSign.toUtf8(), secret);
}

} // namespace BucketSigning
