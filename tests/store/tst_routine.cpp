/*
 * Tests the Routine helpers: packing (a 4-byte little-endian unpacked size followed by a zlib
 * stream), AES-ECB enciphering combined with packing, hex conversion, hex-text encryption with key
 * sizes 0 to 2, zipping files and buffers, GUID and hash generation, trimming and line flattening.
 * Expected values are built or checked with zlib, libzip and aesEcbEncrypt directly, so each
 * result is compared with an independent route and not only with its own inverse. Every rejection
 * test also checks that the input buffer is left unchanged.
 */
#include "platform/Crypto.h"
#include "store/Routine.h"

#include <QLibraryInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zip.h>
#include <zlib.h>

namespace {

// A fixed seed gives the same bytes on every run, so data rows are repeatable.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// Builds the 4-byte little-endian size prefix that packed streams start with.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Compresses at level 6, a level other than the 9 that PackStream uses.
QByteArray zlibOf(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), 6);
    out.resize(qsizetype(size));
    return out;
}

// Hexadecimal cipher text built directly from the primitives: length + AES-ECB.
QString handMadeHexCipher(const QByteArray &plain, const QByteArray &key)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(plain.size()), bytes.data());
    bytes += aesEcbEncrypt(plain, key);
    return QString::fromLatin1(bytes.toHex());
}

// 16 bytes, an AES-128 key.
const QByteArray key16("K3y-0f-sixteen16");

} // namespace

class TestRoutine : public QObject
{
    Q_OBJECT

private slots:
    void packRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("text") << QByteArray("The quick brown fox 敏捷的狐狸");
        // 1 << 20 = 1048576 zero bytes, far larger than the compressed result.
        QTest::newRow("zeros 1 MiB") << QByteArray(1 << 20, '\0');
        QTest::newRow("random 200 KiB") << randomBytes(200 * 1024, 7);
        QTest::newRow("random 65536") << randomBytes(65536, 8);
    }
    void packRoundTrip()
    {
        QFETCH(QByteArray, data);
        QByteArray stream = data;
        PackStream(stream);
        QVERIFY(stream != data);
        // The first 4 bytes hold the unpacked size.
        QCOMPARE(qFromLittleEndian<quint32>(stream.constData()), quint32(data.size()));
        // Behind the length sits a plain zlib stream.
        QByteArray inflated(data.size(), Qt::Uninitialized);
        // The output buffer is exactly the original size, so uncompress succeeds only if the
        // stream inflates to that many bytes.
        uLongf size = uLongf(data.size());
        QCOMPARE(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &size,
                            reinterpret_cast<const Bytef *>(stream.constData() + 4),
                            uLong(stream.size() - 4)),
                 Z_OK);
        QCOMPARE(inflated, data);

        QString error;
        QVERIFY(UnpackStream(stream, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(stream, data);
    }

    void packUsesMaximumCompression()
    {
        // A 19-byte pattern repeated 5000 times (95000 bytes) plus 3000 random bytes, so the data
        // has both compressible and incompressible parts.
        const QByteArray data = QByteArray("abcabcabd0123456789").repeated(5000) + randomBytes(3000, 3);
        QByteArray stream = data;
        PackStream(stream);
        uLongf size = compressBound(uLong(data.size()));
        QByteArray best(qsizetype(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(best.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9);
        best.resize(qsizetype(size));
        // The bytes after the prefix must equal compress2 at level 9 exactly.
        QCOMPARE(stream.mid(4), best);
    }

    void unpackAcceptsOtherLevels()
    {
        QByteArray stream = le32(5) + zlibOf("hello");
        // Inflating does not depend on the level used, so level-6 data unpacks as well.
        QVERIFY(UnpackStream(stream));
        QCOMPARE(stream, QByteArray("hello"));
    }

    void emptyStaysEmpty()
    {
        QByteArray stream;
        // Empty input stays empty rather than gaining a 4-byte zero prefix.
        PackStream(stream);
        QVERIFY(stream.isEmpty());
        QVERIFY(UnpackStream(stream));
        QVERIFY(stream.isEmpty());
        EncipherAndPack(stream, key16);
        QVERIFY(stream.isEmpty());
        QVERIFY(UnpackAndDecipher(stream, key16));
        QVERIFY(stream.isEmpty());
    }

    void unpackRejects_data()
    {
        QTest::addColumn<QByteArray>("stream");
        // A valid packed stream of the 11 bytes "hello world", which the rows below damage.
        const QByteArray packed = le32(11) + zlibOf("hello world");
        // Fewer than the 4 bytes of the size prefix.
        QTest::newRow("3 bytes") << QByteArray("\x05\x00\x00", 3);
        QTest::newRow("length only") << le32(5);
        QTest::newRow("not zlib") << le32(5) + QByteArray("hello, plain text");
        // Dropping the last 6 bytes removes the 4-byte Adler-32 trailer and 2 bytes of compressed
        // data.
        QTest::newRow("truncated") << packed.left(packed.size() - 6);
        // The prefix must match the inflated size exactly: 12 and 10 both fail against the 11 real
        // bytes.
        QTest::newRow("prefix larger than data") << le32(12) + zlibOf("hello world");
        QTest::newRow("prefix smaller than data") << le32(10) + zlibOf("hello world");
        // 3u << 30 = 3221225472, above MaxUnpackedSize, as is the row with MaxUnpackedSize + 1.
        QTest::newRow("prefix 3 GiB") << le32(3u << 30) + zlibOf("hello world");
        QTest::newRow("prefix just over the cap") << le32(MaxUnpackedSize + 1) + zlibOf("hello world");
        QTest::newRow("corrupt checksum") << [&] {
            QByteArray bad = packed;
            // XOR with 0x55 changes the last byte of the Adler-32 checksum.
            bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x55);
            return bad;
        }();
    }
    void unpackRejects()
    {
        QFETCH(QByteArray, stream);
        const QByteArray before = stream;
        QString error;
        QVERIFY(!UnpackStream(stream, &error));
        QVERIFY(!error.isEmpty());
        // A failed unpack leaves the stream as it was.
        QCOMPARE(stream, before);
        QVERIFY(!UnpackStream(stream)); // no error sink is fine too
    }

    void encipherAndPackZeroFills()
    {
        // The 20 bytes are enciphered to 32 (two 16-byte blocks), and the prefix records those 32
        // cipher bytes, not the 20 plain bytes.
        const QByteArray data = randomBytes(20, 11);
        QByteArray stream = data;
        EncipherAndPack(stream, key16);
        QCOMPARE(qFromLittleEndian<quint32>(stream.constData()), 32u);
        QByteArray inner = stream;
        QVERIFY(UnpackStream(inner));
        // Unpacking alone gives the raw AES-ECB cipher.
        QCOMPARE(inner, aesEcbEncrypt(data, key16));

        QVERIFY(UnpackAndDecipher(stream, key16));
        QCOMPARE(stream.size(), 32);
        QCOMPARE(stream.left(20), data);
        // The plain length is not stored, so after deciphering the 12 zero-fill bytes remain after
        // the 20 data bytes.
        QCOMPARE(stream.mid(20), QByteArray(12, '\0'));
    }

    void unpackAndDecipherRejectsPartialBlocks()
    {
        // "not a whole block" is 17 bytes, not a multiple of 16.
        QByteArray stream = QByteArray("not a whole block");
        PackStream(stream);
        const QByteArray before = stream;
        QString error;
        QVERIFY(!UnpackAndDecipher(stream, key16, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(stream, before);
    }

    void loadPackedResource()
    {
        // rcc is looked up in Qt's library executables folder; without it the test is skipped.
        const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
        if (!QFileInfo::exists(rcc))
            QSKIP("rcc not available");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray content = QByteArray("packed resource ").repeated(100);
        QByteArray packed = content;
        PackStream(packed);
        auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write(QStringLiteral("good.dat"), packed);
        write(QStringLiteral("empty.dat"), {});
        // bad.dat claims 100 unpacked bytes but holds plain text.
        write(QStringLiteral("bad.dat"), le32(100) + "garbage");
        write(QStringLiteral("test.qrc"), "<RCC><qresource prefix=\"/routine-test\">"
                                          "<file>good.dat</file><file>empty.dat</file><file>bad.dat</file>"
                                          "</qresource></RCC>");
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(rcc, {QStringLiteral("--binary"), QStringLiteral("test.qrc"), QStringLiteral("-o"),
                            QStringLiteral("test.rcc")});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 0);
        // The binary .rcc file is registered at run time.
        QVERIFY(QResource::registerResource(dir.filePath(QStringLiteral("test.rcc"))));

        // A path with or without the ":/" prefix finds the same resource.
        QCOMPARE(LoadPackedResource(QStringLiteral("routine-test/good.dat")), content);
        QCOMPARE(LoadPackedResource(QStringLiteral(":/routine-test/good.dat")), content);
        // An empty file, a file that fails to unpack and a missing name all give an empty result.
        QVERIFY(LoadPackedResource(QStringLiteral("routine-test/empty.dat")).isEmpty());
        QVERIFY(LoadPackedResource(QStringLiteral("routine-test/bad.dat")).isEmpty());
        QVERIFY(LoadPackedResource(QStringLiteral("routine-test/missing.dat")).isEmpty());
        QResource::unregisterResource(dir.filePath(QStringLiteral("test.rcc")));
    }

    void hexRoundTrip()
    {
        const QByteArray bytes("\x0A\xFF", 2);
        // StreamToHex writes upper-case digits.
        QCOMPARE(StreamToHex(bytes), QStringLiteral("0AFF"));
        QCOMPARE(HexToStream(QStringLiteral("0AFF")), bytes);
        const QByteArray all = [] {
            QByteArray b(256, Qt::Uninitialized);
            for (int i = 0; i < 256; ++i)
                b[i] = char(i);
            return b;
        }();
        QCOMPARE(HexToStream(StreamToHex(all)), all);
        QVERIFY(StreamToHex({}).isEmpty());
    }

    void hexToStream_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("lower case") << QStringLiteral("0aff") << QByteArray("\x0A\xFF", 2);
        // A single trailing digit is dropped: "0AF" gives only 0x0A.
        QTest::newRow("odd digit ignored") << QStringLiteral("0AF") << QByteArray("\x0A", 1);
        // Decoding stops at the first bad pair and keeps the bytes before it.
        QTest::newRow("stops at bad pair") << QStringLiteral("0AZZ11") << QByteArray("\x0A", 1);
        QTest::newRow("bad low digit") << QStringLiteral("410G41") << QByteArray("A");
        // A blank is not a digit, so the pair " 4" stops decoding after "41".
        QTest::newRow("blank") << QStringLiteral("41 42") << QByteArray("A");
        // A full-width digit is not accepted, so the first pair already fails and nothing is
        // decoded.
        QTest::newRow("full-width digit") << QStringLiteral("4１") << QByteArray();
    }
    void hexToStream()
    {
        QFETCH(QString, hex);
        QFETCH(QByteArray, bytes);
        QCOMPARE(HexToStream(hex), bytes);
    }

    void hexTextRoundTrip_data()
    {
        QTest::addColumn<int>("keySize");
        QTest::addColumn<QString>("plain");
        for (int keySize = 0; keySize <= 2; ++keySize) {
            // Row labels give the key length in bits: 128, 192 or 256 for key sizes 0, 1 and 2.
            const QByteArray size = QByteArray::number(128 + 64 * keySize);
            QTest::newRow((size + " ascii").constData()) << keySize << QStringLiteral("abandon");
            QTest::newRow((size + " chinese").constData())
                << keySize << QStringLiteral("v. 放弃；抛弃 [例] He abandoned his car.");
            QTest::newRow((size + " 16 bytes").constData()) << keySize << QStringLiteral("0123456789abcdef");
            QTest::newRow((size + " empty").constData()) << keySize << QString();
        }
    }
    void hexTextRoundTrip()
    {
        QFETCH(int, keySize);
        QFETCH(QString, plain);
        const QString key = QStringLiteral("a word-column key that is long enough");
        const QString hex = EncipherHexText(plain, key, keySize);
        QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(hex).hasMatch());
        const int plainBytes = int(plain.toUtf8().size());
        // The hex holds 2 digits per byte of the 8-byte length plus the UTF-8 text rounded up to
        // 16. For example, "abandon" has 7 bytes, giving 8 + 16 = 24 bytes and 48 digits, and the
        // empty text gives 8 bytes and 16 digits.
        QCOMPARE(hex.size(), 2 * (8 + (plainBytes + 15) / 16 * 16));
        // The first 8 bytes store the UTF-8 length of the plain text.
        QCOMPARE(qFromLittleEndian<quint64>(HexToStream(hex).constData()), quint64(plainBytes));
        QCOMPARE(DecipherHexText(hex, key, keySize), std::optional<QString>(plain));
        // Lower-case digits decode as well.
        QCOMPARE(DecipherHexText(hex.toLower(), key, keySize), std::optional<QString>(plain));
        if (!plain.isEmpty()) {
            // A key that differs inside the used bytes does not give the text back.
            QString other = key;
            // Changing the first character alters a key byte that every key size uses.
            other[0] = QLatin1Char('b');
            QVERIFY(DecipherHexText(hex, other, keySize) != std::optional<QString>(plain));
            // The same text and key under another key size give a different cipher.
            QVERIFY(EncipherHexText(plain, key, (keySize + 1) % 3) != hex);
        }
    }

    void hexTextKeyRule_data()
    {
        QTest::addColumn<int>("keySize");
        QTest::newRow("128") << 0;
        QTest::newRow("192") << 1;
        QTest::newRow("256") << 2;
    }
    void hexTextKeyRule()
    {
        QFETCH(int, keySize);
        // Key sizes 0, 1 and 2 use 16, 24 and 32 key bytes.
        const int keyBytes = 16 + 8 * keySize;
        const QByteArray plain("the quick brown fox");
        // A short key is zero-filled to the key size.
        const QByteArray shortKey("shortkey");
        QByteArray filled = shortKey;
        // "shortkey" has 8 bytes, so 8, 16 or 24 zero bytes are appended.
        filled.append(keyBytes - shortKey.size(), '\0');
        QCOMPARE(DecipherHexText(handMadeHexCipher(plain, filled), QString::fromLatin1(shortKey), keySize),
                 std::optional<QString>(QString::fromLatin1(plain)));
        // A long key is cut to the key size.
        const QByteArray longKey("0123456789abcdefghijklmnopqrstuvwxyz!@#$");
        // The 40-character key is cut to its first 16, 24 or 32 bytes.
        QCOMPARE(DecipherHexText(handMadeHexCipher(plain, longKey.left(keyBytes)),
                                 QString::fromLatin1(longKey), keySize),
                 std::optional<QString>(QString::fromLatin1(plain)));
    }

    void hexTextStopsAtNul()
    {
        // Deciphered data ends at the first NUL even when the stored length says more.
        const QByteArray key = QByteArray("0123456789ABCDEF");
        QByteArray bytes(8, Qt::Uninitialized);
        // The stored length of 32 exceeds the 10 real bytes.
        qToLittleEndian<quint64>(32, bytes.data());
        bytes += aesEcbEncrypt(QByteArray("left\0right", 10), key);
        QCOMPARE(DecipherHexText(StreamToHex(bytes), QString::fromLatin1(key), 0),
                 std::optional<QString>(QStringLiteral("left")));
    }

    void hexTextRejects_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("keySize");
        // "word" is 4 bytes, so the hex is 2 × (8 + 16) = 48 digits; position 20 falls inside the
        // 8-byte length field.
        const QString good = EncipherHexText(QStringLiteral("word"), QStringLiteral("k"), 0);
        QTest::newRow("non-hex pair") << QString(good).replace(20, 2, QStringLiteral("G1")) << 0;
        QTest::newRow("odd length") << good.left(good.size() - 1) << 0;
        // "0102" gives 2 bytes, too few for the 8-byte length field.
        QTest::newRow("shorter than the length") << QStringLiteral("0102") << 0;
        // Dropping two digits leaves 15 cipher bytes, not a whole block.
        QTest::newRow("partial block") << good.left(good.size() - 2) << 0;
        // Key sizes outside 0 to 2 give no value.
        QTest::newRow("key size 3") << good << 3;
        QTest::newRow("key size -1") << good << -1;
    }
    void hexTextRejects()
    {
        QFETCH(QString, hex);
        QFETCH(int, keySize);
        QVERIFY(!DecipherHexText(hex, QStringLiteral("k"), keySize).has_value());
    }

    void zipRoundTrip()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString filePath = dir.filePath(QStringLiteral("marovek.txt"));
        const QByteArray content = "<doc>标记 marked copy</doc>\n" + randomBytes(5000, 5);
        {
            QFile file(filePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString archivePath = dir.filePath(QStringLiteral("marovek.dat"));
        QVERIFY(ZipFile(filePath, archivePath));

        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &error);
        QVERIFY(archive);
        QCOMPARE(zip_get_num_entries(archive, 0), zip_int64_t(1));
        // The entry is named after the full source path minus its first character.
        QCOMPARE(QString::fromUtf8(zip_get_name(archive, 0, 0)), filePath.mid(1));
        zip_discard(archive);

        QFile file(archivePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray stream = file.readAll();
        // UnzipStream replaces the buffer with the archive's contents.
        UnzipStream(stream);
        QCOMPARE(stream, content);

        // Zipping again replaces the archive rather than adding to it.
        {
            // The source is truncated and rewritten, so the second archive must hold only
            // "second".
            QFile source(filePath);
            QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
            source.write("second");
        }
        QVERIFY(ZipFile(filePath, archivePath));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        stream = file.readAll();
        UnzipStream(stream);
        QCOMPARE(stream, QByteArray("second"));
    }

    void zipBytesRoundTrip()
    {
        const QByteArray content = "{\\rtf1 \\u26631?marked}" + randomBytes(70000, 9);
        // The stored entry name loses its leading "../", as the name check below shows.
        const QByteArray archive = ZipBytes(content, QStringLiteral("../Reading/ABC.rtf"));
        QVERIFY(archive.startsWith("PK"));
        // The content is mostly random, so an archive under 200 bytes larger shows little
        // overhead.
        QVERIFY(archive.size() < content.size() + 200);

        zip_error_t error;
        zip_error_init(&error);
        // A freep argument of 0 tells libzip not to free the buffer, which stays owned by archive.
        zip_source_t *source =
            zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
        zip_t *opened = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        QVERIFY(opened);
        QCOMPARE(zip_get_num_entries(opened, 0), zip_int64_t(1));
        QCOMPARE(QString::fromUtf8(zip_get_name(opened, 0, 0)), QStringLiteral("Reading/ABC.rtf"));
        zip_discard(opened);

        QByteArray stream = archive;
        UnzipStream(stream);
        QCOMPARE(stream, content);
        // A name of "/.." leaves no usable entry name, and the result is empty.
        QVERIFY(ZipBytes(content, QStringLiteral("/..")).isEmpty());
        // Empty content still gives a non-empty archive, which unzips back to empty.
        QByteArray empty = ZipBytes({}, QStringLiteral("empty.rtf"));
        QVERIFY(!empty.isEmpty());
        UnzipStream(empty);
        QVERIFY(empty.isEmpty());
    }

    void zipFileFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString archivePath = dir.filePath(QStringLiteral("out.zip"));
        QVERIFY(!ZipFile(dir.filePath(QStringLiteral("missing.txt")), archivePath));
        // A failed zip must not leave an archive file behind.
        QVERIFY(!QFile::exists(archivePath));
        QVERIFY(!ZipFile(dir.path(), archivePath)); // a folder is not a file
        QFile source(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("a");
        source.close();
        // The destination folder does not exist, so the archive cannot be written.
        QVERIFY(!ZipFile(source.fileName(), dir.filePath(QStringLiteral("no/such/folder/out.zip"))));
    }

    void unzipConcatenatesEntries()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString archivePath = dir.filePath(QStringLiteral("multi.zip"));
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE, &error);
        QVERIFY(archive);
        static const char first[] = "first part;";
        static const char second[] = "second part";
        // A folder entry and two file entries; unzipping joins the file contents in archive order
        // with no separator.
        zip_dir_add(archive, "folder", ZIP_FL_ENC_UTF_8);
        zip_file_add(archive, "folder/one.txt", zip_source_buffer(archive, first, sizeof first - 1, 0), 0);
        zip_file_add(archive, "two.txt", zip_source_buffer(archive, second, sizeof second - 1, 0), 0);
        QCOMPARE(zip_close(archive), 0);

        QFile file(archivePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray stream = file.readAll();
        UnzipStream(stream);
        QCOMPARE(stream, QByteArray("first part;second part"));
    }

    void unzipLeavesNonArchives_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("<xml>not an archive</xml>");
        // The zip signature followed by junk is not an archive, so the buffer is left alone.
        QTest::newRow("zip magic only") << QByteArray("PK\x03\x04garbage", 11);
        QTest::newRow("random") << randomBytes(4096, 9);
    }
    void unzipLeavesNonArchives()
    {
        QFETCH(QByteArray, stream);
        const QByteArray before = stream;
        UnzipStream(stream);
        QCOMPARE(stream, before);
    }

    void guidAndHash()
    {
        const QRegularExpression guidShape(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        // A GUID in braces with upper-case hex digits.
        QVERIFY(guidShape.match(NewGuidText()).hasMatch());
        const QRegularExpression hashShape(QStringLiteral("^[0-9A-F]{32}$"));
        QSet<QString> seen;
        // 1000 hashes must all have 32 upper-case hex digits and all be different.
        for (int i = 0; i < 1000; ++i) {
            const QString hash = NewUniqueHash();
            QVERIFY2(hashShape.match(hash).hasMatch(), qPrintable(hash));
            seen.insert(hash);
        }
        QCOMPARE(seen.size(), 1000);
    }

    void delphiTrim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << QStringLiteral(" \t\r\n ") << QString();
        // Control characters and blanks at both ends are trimmed, while U+007F, U+3000 and U+00A0
        // are kept.
        QTest::newRow("control chars") << QStringLiteral("\x01\x1f word \x7f") << QStringLiteral("word \x7f");
        QTest::newRow("inner kept") << QStringLiteral("  a  b  ") << QStringLiteral("a  b");
        QTest::newRow("ideographic space kept")
            << QStringLiteral("\u3000词\u3000") << QStringLiteral("\u3000词\u3000");
        QTest::newRow("no-break space kept")
            << QStringLiteral("\u00a0x\u00a0") << QStringLiteral("\u00a0x\u00a0");
    }
    void delphiTrim()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(DelphiTrim(text), trimmed);
    }

    void flattenLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flat");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one line") << QStringLiteral("word") << QStringLiteral("word");
        // CR and LF each become one blank, so CRLF gives two; breaks at the ends are trimmed,
        // while tabs and U+3000 stay.
        QTest::newRow("CRLF gives two blanks") << QStringLiteral("a\r\nb") << QStringLiteral("a  b");
        QTest::newRow("LF") << QStringLiteral("a\nb\nc") << QStringLiteral("a b c");
        QTest::newRow("CR") << QStringLiteral("a\rb") << QStringLiteral("a b");
        // "\r\n a\nb \r\n" becomes "   a b   " and trims to "a b".
        QTest::newRow("outer breaks trimmed") << QStringLiteral("\r\n a\nb \r\n") << QStringLiteral("a b");
        QTest::newRow("U+3000 kept") << QStringLiteral("\u3000中\n文\u3000")
                                     << QStringLiteral("\u3000中 文\u3000");
        QTest::newRow("tab inside kept") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    }
    void flattenLines()
    {
        QFETCH(QString, text);
        QFETCH(QString, flat);
        QCOMPARE(FlattenLines(text), flat);
    }
};

QTEST_GUILESS_MAIN(TestRoutine)
#include "tst_routine.moc"
