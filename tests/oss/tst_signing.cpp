/*
 * Checks the request-signing helpers for bucket storage against fixed expectations. It covers the
 * extension-to-MIME table, extension extraction, HTTP dates in both directions, MD5 and HMAC-SHA1
 * digests in Base64, and the string to sign with its canonical resource. It also covers the
 * Authorization header, the case-insensitive option list, the multipart completion XML, ETag
 * comparison and upload-id extraction. Most cases are table driven: each name_data slot declares
 * columns and rows, and the matching slot reads one row at a time with QFETCH. The helpers are
 * pure functions, so the only shared state is the process locale, which one test changes and
 * restores.
 */
#include "oss/CloudOss.h"
#include "oss/MimeTable.h"
#include "sync/protocol/BucketSigning.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include <clocale>

using namespace BucketSigning;

class TestSigning : public QObject
{
    Q_OBJECT

private slots:
    void mimeTableHoldsItsEntriesInOrder()
    {
        // The table order is part of the contract: the first, second and last entries are pinned,
        // a set built from the list must still hold all 177 entries (so no extension appears
        // twice), and each extension must map to a type containing a slash.
        const QStringList extensions = MimeExtensions();
        QCOMPARE(extensions.size(), 177);
        QCOMPARE(extensions.first(), QStringLiteral("apk"));
        QCOMPARE(extensions.at(1), QStringLiteral("3gp"));
        QCOMPARE(extensions.last(), QStringLiteral("zip"));
        QCOMPARE(QSet<QString>(extensions.begin(), extensions.end()).size(), 177);
        for (const QString &extension : extensions)
            QVERIFY2(MimeTypeOf(extension).contains(QLatin1Char('/')), qPrintable(extension));
    }

    // Rows cover lookup in lower and upper case, several extensions sharing one type, and two
    // misses, an extension absent from the table and an empty string, both of which must give an
    // empty type.
    void mimeTypes_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("type");
        QTest::newRow("zip") << "zip"
                             << "application/zip";
        QTest::newRow("ZIP in capitals") << "ZIP"
                                         << "application/zip";
        QTest::newRow("xml") << "xml"
                             << "application/xml";
        QTest::newRow("xsl") << "xsl"
                             << "application/xml";
        QTest::newRow("txt") << "txt"
                             << "text/plain";
        QTest::newRow("asc") << "asc"
                             << "text/plain";
        QTest::newRow("rtf") << "rtf"
                             << "text/rtf";
        QTest::newRow("htm") << "htm"
                             << "text/html";
        QTest::newRow("wav") << "wav"
                             << "audio/x-wav";
        QTest::newRow("mpga") << "mpga"
                              << "audio/mpeg";
        QTest::newRow("jpe") << "jpe"
                             << "image/jpeg";
        QTest::newRow("doc") << "doc"
                             << "application/msword";
        QTest::newRow("xls") << "xls"
                             << "application/vnd.ms-excel";
        QTest::newRow("ppt") << "ppt"
                             << "application/vnd.ms-powerpoint";
        QTest::newRow("so") << "so"
                            << "application/octet-stream";
        QTest::newRow("apk") << "apk"
                             << "application/vnd.android.package-archive";
        QTest::newRow("ogv") << "ogv"
                             << "video/ogv";
        QTest::newRow("3gp") << "3gp"
                             << "video/3gpp";
        QTest::newRow("wmv") << "wmv"
                             << "video/x-ms-wmv";
        QTest::newRow("ico") << "ico"
                             << "image/x-icon";
        QTest::newRow("svg") << "svg"
                             << "image/svg+xml";
        QTest::newRow("swf") << "swf"
                             << "application/x-shockwave-flash";
        QTest::newRow("js") << "js"
                            << "application/x-javascript";
        QTest::newRow("css") << "css"
                             << "text/css";
        QTest::newRow("dat is not in the table") << "dat"
                                                 << "";
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void mimeTypes()
    {
        QFETCH(QString, extension);
        QFETCH(QString, type);
        QCOMPARE(MimeTypeOf(extension), type);
    }

    // ExtensionOf lowercases and keeps what follows the last dot, so "/x/y.tar.gz" gives "gz"; a
    // name with no dot comes back whole, path included, in lower case.
    void extensions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("extension");
        QTest::newRow("a.DAT") << "/tmp/a.DAT"
                               << "dat";
        QTest::newRow("b.ZIP") << "b.ZIP"
                               << "zip";
        QTest::newRow("last dot") << "/x/y.tar.gz"
                                  << "gz";
        QTest::newRow("no dot: the whole name") << "/x/README"
                                                << "/x/readme";
    }
    void extensions()
    {
        QFETCH(QString, file);
        QFETCH(QString, extension);
        QCOMPARE(ExtensionOf(file), extension);
    }

    // Each row is checked both ways: the moment must format to the text and the text must parse
    // back to an equal QDateTime. The last row is 08:00 in a zone 8 hours east of UTC, so
    // formatting must convert it to 00:00 GMT; the parsed UTC value compares equal because
    // QDateTime equality compares instants.
    void httpDates_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("example") << QDateTime(QDate(2019, 1, 7), QTime(8, 5, 9), QTimeZone::utc())
                                 << "Mon, 07 Jan 2019 08:05:09 GMT";
        QTest::newRow("sunday in december")
            << QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59), QTimeZone::utc())
            << "Sun, 13 Dec 2026 23:59:59 GMT";
        QTest::newRow("from another zone")
            << QDateTime(QDate(2020, 2, 29), QTime(8, 0, 0), QTimeZone(8 * 3600))
            << "Sat, 29 Feb 2020 00:00:00 GMT";
    }
    void httpDates()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(HttpDate(moment), text);
        QCOMPARE(ParseHttpDate(text), moment);
    }

    // Day and month names stay English under a Chinese locale.
    void httpDateUnderChineseLocale()
    {
        // The Qt default locale and the C library locale are both switched, and both are restored
        // before any QCOMPARE, because a failing comparison returns from the slot at once and
        // would leave later tests running under the Chinese locale.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        std::setlocale(LC_ALL, "zh_CN.UTF-8");
        const QString text = HttpDate(QDateTime(QDate(2019, 1, 7), QTime(8, 5, 9), QTimeZone::utc()));
        // HttpDate with no argument formats the current time; it is checked only by parsing it
        // back and requiring it to lie within 5 seconds of the UTC clock.
        const QString now = HttpDate();
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
        QCOMPARE(text, QStringLiteral("Mon, 07 Jan 2019 08:05:09 GMT"));
        QVERIFY(ParseHttpDate(now).isValid());
        QVERIFY(qAbs(ParseHttpDate(now).secsTo(QDateTime::currentDateTimeUtc())) < 5);
    }

    // Each text must parse to an invalid QDateTime. The rows are a day name that disagrees with
    // the date (the example row fixes 7 Jan 2019 as a Monday), a non-English month, a zone other
    // than GMT, 31 February and hour 25.
    void malformedDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("wrong day name") << "Tue, 07 Jan 2019 08:05:09 GMT";
        QTest::newRow("Chinese month") << "Mon, 07 1月 2019 08:05:09 GMT";
        QTest::newRow("no zone") << "Mon, 07 Jan 2019 08:05:09 UTC";
        QTest::newRow("no such day") << "Thu, 31 Feb 2019 08:05:09 GMT";
        QTest::newRow("hour 25") << "Mon, 07 Jan 2019 25:05:09 GMT";
    }
    void malformedDates()
    {
        QFETCH(QString, text);
        QVERIFY(!ParseHttpDate(text).isValid());
    }

    // Md5Base64 hashes the text alone, while HmacSha1Base64 keys HMAC-SHA1 with the key column;
    // both return the binary digest in Base64, hence 24 and 28 characters for 16 and 20 bytes.
    void digests_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("hmac");
        // RFC 1321 and RFC 2202 vectors, as Base64.
        QTest::newRow("empty") << QByteArray() << QByteArray("key") << "1B2M2Y8AsgTpgAmY7PhCfg=="
                               << "9Cuw7rAY671Fl65yE3EexgdghD8=";
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("Jefe") << "kAFQmDzST7DWlj99KOF/cg=="
                             << "H4HkwPQl2TYj35Wg61ZyVVYSq7s=";
        QTest::newRow("RFC 2202 case 2")
            << QByteArray("what do ya want for nothing?") << QByteArray("Jefe") << "0Dy2Wcv5GS3NBmJyJJ+EEg=="
            << "7/zfauXrL6LSdBbV8YTfnCWafHk=";
    }
    void digests()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(QString, md5);
        QFETCH(QString, hmac);
        QCOMPARE(Md5Base64(text), md5);
        QCOMPARE(HmacSha1Base64(text, key), hmac);
    }

    // The expected text shows the layout: verb, Content-MD5, Content-Type and date each end with a
    // newline, then "/bucket/key", with "?sub" appended only when a sub-resource is given. An
    // empty MD5 or type still leaves its empty line, as in "PUT\n\n\n" for a.DAT, whose extension
    // has no MIME type.
    void stringsToSign_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("expected");
        const QString date = QStringLiteral("Mon, 07 Jan 2019 08:05:09 GMT");
        QTest::newRow("a.DAT: an empty Content-Type line") << "PUT"
                                                           << ""
                                                           << ""
                                                           << "a.DAT"
                                                           << ""
                                                           << "PUT\n\n\n" + date + "\n/vocamo/a.DAT";
        QTest::newRow("b.ZIP") << "PUT"
                               << ""
                               << "application/zip"
                               << "b.ZIP"
                               << ""
                               << "PUT\n\napplication/zip\n" + date + "\n/vocamo/b.ZIP";
        // The key goes into the resource as given, non-ASCII characters included, without
        // percent-encoding.
        QTest::newRow("GET") << "GET"
                             << ""
                             << "application/x-www-form-urlencoded"
                             << "articles/第一课.rtf"
                             << ""
                             << "GET\n\napplication/x-www-form-urlencoded\n" + date
                                    + "\n/vocamo/articles/第一课.rtf";
        QTest::newRow("completion") << "POST"
                                    << "XrY7u+Ae7tCTyyK7j1rNww=="
                                    << "application/xml"
                                    << "k"
                                    << "uploadId=abc"
                                    << "POST\nXrY7u+Ae7tCTyyK7j1rNww==\napplication/xml\n" + date
                                           + "\n/vocamo/k?uploadId=abc";
    }
    void stringsToSign()
    {
        QFETCH(QString, verb);
        QFETCH(QString, md5);
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QString, sub);
        QFETCH(QString, expected);
        const QString date = QStringLiteral("Mon, 07 Jan 2019 08:05:09 GMT");
        QCOMPARE(StringToSign(verb, md5, date, type) + CanonicalResource(QStringLiteral("vocamo"), key, sub),
                 expected);
    }

    // The header is "OSS id:" followed by HmacSha1Base64 of the text under the secret, so the
    // signature equals the "RFC 2202 case 2" row of digests_data.
    void authorizationHeader()
    {
        QCOMPARE(Authorization(QStringLiteral("ID"), "Jefe", QStringLiteral("what do ya want for nothing?")),
                 QStringLiteral("OSS ID:7/zfauXrL6LSdBbV8YTfnCWafHk="));
    }

    // Names match case-insensitively. A later SetValue under another spelling replaces the value
    // but keeps the first spelling ("Date" survives "DATE"). A name set to an empty QString still
    // counts as present. SortedNames orders ignoring case, which puts "Content-Md5" before
    // "content-type" before "Date".
    void optionList()
    {
        TCloudOssOption options;
        options.SetValue(QStringLiteral("Date"), QStringLiteral("d"));
        options.SetValue(QStringLiteral("Content-Md5"), QString());
        options.SetValue(QStringLiteral("Host"), QStringLiteral("h"));
        options.SetValue(QStringLiteral("content-type"), QStringLiteral("t"));
        QVERIFY(options.Has(QStringLiteral("content-md5")));
        QCOMPARE(options.Value(QStringLiteral("Content-Md5")), QString());
        QCOMPARE(options.Value(QStringLiteral("CONTENT-TYPE")), QStringLiteral("t"));
        QVERIFY(!options.Has(QStringLiteral("seekTo")));
        options.SetValue(QStringLiteral("DATE"), QStringLiteral("e"));
        QCOMPARE(options.Value(QStringLiteral("date")), QStringLiteral("e"));
        QCOMPARE(options.SortedNames(),
                 (QStringList{QStringLiteral("Content-Md5"), QStringLiteral("content-type"),
                              QStringLiteral("Date"), QStringLiteral("Host")}));
    }

    // With parts 2, 1 and 3 finished in that order, the completion lists 1, 2, 3.
    void completionListsPartsInOrder()
    {
        // PartTag writes the number zero-padded to five digits, then "=" and the ETag as given.
        // The tags are passed in finishing order, and the XML must still list parts by number with
        // each quote escaped as &quot;.
        const QStringList tags{PartTag(2, QStringLiteral("\"B\"")), PartTag(1, QStringLiteral("\"A\"")),
                               PartTag(3, QStringLiteral("\"C\""))};
        QCOMPARE(tags.first(), QStringLiteral("00002=\"B\""));
        const QByteArray xml = CompleteMultipartXml(tags);
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><CompleteMultipartUpload>"));
        QVERIFY(xml.endsWith("</CompleteMultipartUpload>"));
        const qsizetype one = xml.indexOf("<PartNumber>1</PartNumber><ETag>&quot;A&quot;</ETag>");
        const qsizetype two = xml.indexOf("<PartNumber>2</PartNumber><ETag>&quot;B&quot;</ETag>");
        const qsizetype three = xml.indexOf("<PartNumber>3</PartNumber><ETag>&quot;C&quot;</ETag>");
        QVERIFY2(one > 0 && one < two && two < three, xml.constData());
        // Ten and more sort by number, not as text.
        const QByteArray many =
            CompleteMultipartXml({PartTag(10, QStringLiteral("x")), PartTag(9, QStringLiteral("y"))});
        QVERIFY(many.indexOf("<PartNumber>9</PartNumber>") < many.indexOf("<PartNumber>10</PartNumber>"));
    }

    // EtagMatches compares an ETag header with a binary MD5 digest. Surrounding quotes and hex
    // letter case do not matter, an absent ETag or empty quotes fail, and a value that is not a
    // hex digest, such as the "-3" form, is accepted.
    void etagOfAPart_data()
    {
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<bool>("matches");
        const QByteArray hex = QCryptographicHash::hash("part", QCryptographicHash::Md5).toHex();
        QTest::newRow("quoted, upper case") << "\"" + hex.toUpper() + "\"" << true;
        QTest::newRow("bare, lower case") << hex << true;
        QTest::newRow("another digest") << QByteArray("\"00000000000000000000000000000000\"") << false;
        QTest::newRow("not a digest") << QByteArray("\"abc-3\"") << true;
        QTest::newRow("none") << QByteArray() << false;
        QTest::newRow("empty quotes") << QByteArray("\"\"") << false;
    }
    void etagOfAPart()
    {
        QFETCH(QByteArray, etag);
        QFETCH(bool, matches);
        QCOMPARE(EtagMatches(etag, QCryptographicHash::hash("part", QCryptographicHash::Md5)), matches);
    }

    // UploadIdOf returns the text of the UploadId element of an initiation response, and an empty
    // QString for an error body lacking that element or for text that is not XML.
    void uploadIdOfAnInitiation()
    {
        QCOMPARE(
            UploadIdOf(
                "<?xml version=\"1.0\"?><InitiateMultipartUploadResult><Bucket>vocamo</Bucket><Key>k</Key>"
                "<UploadId>0123abcd</UploadId></InitiateMultipartUploadResult>"),
            QStringLiteral("0123abcd"));
        QCOMPARE(UploadIdOf("<Error><Code>AccessDenied</Code></Error>"), QString());
        QCOMPARE(UploadIdOf("not xml"), QString());
    }
};

// The macro builds a main that runs every private slot under a QCoreApplication; the .moc include
// supplies meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSigning)
#include "tst_signing.moc"
