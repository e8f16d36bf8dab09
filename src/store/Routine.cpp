/*
 * Shared byte and text helpers. A packed blob is a 4-byte little-endian length followed by a zlib
 * stream, and the AES helpers build on it: encipher then pack, or unpack then decipher. Hex cipher
 * texts put an 8-byte plain length before AES-ECB blocks, under a key of 16, 24 or 32 bytes. The
 * zip helpers use libzip, with unique_ptr deleters for archive and entry handles, and keep
 * unpacked data within MaxUnpackedSize. The rest makes GUID text and its MD2 hash, and trims or
 * flattens text at code units up to U+0020.
 */
#include "store/Routine.h"

#include "platform/Crypto.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>
#include <QUuid>
#include <QtEndian>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Callers pass a null error when they do not need the reason.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The first `size` bytes of the key, zero-filled when it is shorter.
QByteArray fittedKey(const QByteArray &key, qsizetype size)
{
    // Example: a 5-byte key with size 16 gets 11 zero bytes appended; a 20-byte key is cut to 16.
    QByteArray fitted = key.left(size);
    if (fitted.size() < size)
        fitted.append(size - fitted.size(), '\0');
    return fitted;
}

// Inflates a zlib stream into exactly `expected` bytes. The output grows as data
// arrives, so a lying length prefix cannot make us allocate more than the data yields.
bool inflateExactly(const QByteArray &compressed, quint32 expected, QByteArray &out, QString *error)
{
    // Zero-initialised so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        setError(error, QStringLiteral("zlib: cannot initialise the inflater"));
        return false;
    }
    // Once inflateInit has succeeded, Ender calls inflateEnd on every later return, so no early
    // exit leaks the inflater.
    struct Ender
    {
        z_stream *s;
        ~Ender() { inflateEnd(s); }
    } ender{&zs};

    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    // UnpackStream has already checked that the input fits in uInt, so this cast keeps the whole
    // size.
    zs.avail_in = uInt(compressed.size());
    constexpr qsizetype chunk = 64 * 1024;
    QByteArray result;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qsizetype used = result.size();
        // One byte of room past the declared size shows when the data runs longer.
        const qsizetype room = std::min<qsizetype>(chunk, qsizetype(expected) + 1 - used);
        // Example: expected 100 gives a first room of 101; if all 101 bytes are filled, the next
        // room is 0 and the data counts as too long.
        if (room <= 0) {
            setError(error,
                     QStringLiteral("packed data is longer than its declared length %1").arg(expected));
            return false;
        }
        // Grow by room, inflate into the new tail, then shrink back by what zlib left unused in
        // avail_out.
        result.resize(used + room);
        zs.next_out = reinterpret_cast<Bytef *>(result.data() + used);
        zs.avail_out = uInt(room);
        rc = inflate(&zs, Z_NO_FLUSH);
        result.resize(used + room - qsizetype(zs.avail_out));
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK) {
            // Z_BUF_ERROR with input left means no progress was possible: truncated data.
            const char *message = zs.msg ? zs.msg : (rc == Z_BUF_ERROR ? "unexpected end of data" : "error");
            setError(error, QStringLiteral("zlib: %1").arg(QString::fromLatin1(message)));
            return false;
        }
        // All input is used but output space remains, so the stream needs data that will never
        // arrive.
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            setError(error, QStringLiteral("zlib: unexpected end of data"));
            return false;
        }
    }
    // A stream that ends early is also rejected: declared 100 but ended at 90 reports "holds 90
    // bytes, declared 100".
    if (result.size() != qsizetype(expected)) {
        setError(error,
                 QStringLiteral("packed data holds %1 bytes, declared %2").arg(result.size()).arg(expected));
        return false;
    }
    out = std::move(result);
    return true;
}

// zip_discard frees an archive without writing it, which is what every early return needs.
struct ZipDiscard
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The entry name for a file path: the path's folders and name without a leading '/',
// and without "." or ".." components, so extracting it cannot leave the target folder.
QString entryNameFor(const QString &filePath)
{
    QStringList parts;
    for (const QString &part : QString(filePath)
                                   .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                   .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Example: "..\a\.\b.txt" becomes "a/b.txt"; "/" or ".." alone becomes empty, which the
        // callers reject.
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace

void PackStream(QByteArray &stream)
{
    if (stream.isEmpty())
        return;
    const auto length = quint32(stream.size());
    // compressBound gives the worst-case size, so the buffer always has room; compress2 then
    // updates bound to the real size.
    uLongf bound = compressBound(uLong(stream.size()));
    QByteArray packed(qsizetype(4 + bound), Qt::Uninitialized);
    // The length header comes first: a 300-byte stream starts with the bytes 2C 01 00 00.
    qToLittleEndian<quint32>(length, packed.data());
    const int rc = compress2(reinterpret_cast<Bytef *>(packed.data() + 4), &bound,
                             reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size()),
                             Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        return; // only out of memory; the data stays as it was
    packed.resize(4 + qsizetype(bound));
    stream = std::move(packed);
}

bool UnpackStream(QByteArray &stream, QString *error)
{
    // Empty is a valid blob on both sides, since PackStream leaves an empty stream empty.
    if (stream.isEmpty())
        return true;
    if (stream.size() < 4) {
        setError(error, QStringLiteral("packed data shorter than its 4-byte length"));
        return false;
    }
    const auto expected = qFromLittleEndian<quint32>(stream.constData());
    // Checked before anything is allocated, so a corrupted header cannot ask for a huge buffer.
    if (expected > MaxUnpackedSize) {
        setError(error, QStringLiteral("declared length %1 exceeds the limit of %2 bytes")
                            .arg(expected)
                            .arg(MaxUnpackedSize));
        return false;
    }
    // zlib's avail_in is a uInt, so input beyond its range cannot be given in one call.
    if (stream.size() - 4 > qsizetype(std::numeric_limits<uInt>::max())) {
        setError(error, QStringLiteral("packed data too large"));
        return false;
    }
    QByteArray unpacked;
    // Inflates a copy of the bytes after the header; stream is only replaced on success.
    if (!inflateExactly(stream.mid(4), expected, unpacked, error))
        return false;
    stream = std::move(unpacked);
    return true;
}

void EncipherAndPack(QByteArray &stream, const QByteArray &key16)
{
    // An empty stream skips the cipher and stays empty after packing; any key length is fitted to
    // 16 bytes.
    if (!stream.isEmpty())
        stream = aesEcbEncrypt(stream, fittedKey(key16, 16));
    PackStream(stream);
}

bool UnpackAndDecipher(QByteArray &stream, const QByteArray &key16, QString *error)
{
    // Works on a copy, so neither a failed unpack nor a failed decipher changes stream.
    QByteArray data = stream;
    if (!UnpackStream(data, error))
        return false;
    // The unpacked bytes must be whole 16-byte blocks; otherwise decryption yields nullopt.
    const std::optional<QByteArray> plain = aesEcbDecrypt(data, fittedKey(key16, 16));
    if (!plain) {
        setError(error,
                 QStringLiteral("enciphered data of %1 bytes is not whole 16-byte blocks").arg(data.size()));
        return false;
    }
    stream = *plain;
    return true;
}

QByteArray LoadPackedResource(const QString &name)
{
    // Example: "data/words.bin" is opened as ":/data/words.bin".
    const QString path = name.startsWith(QLatin1String(":/")) ? name : QStringLiteral(":/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    // A failed unpack and a missing resource give the same empty result.
    if (!UnpackStream(data))
        return {};
    return data;
}

std::optional<QString> DecipherHexText(const QString &hex, const QString &key, int keySize)
{
    // keySize 0, 1 or 2 selects 16, 24 or 32 key bytes through 16 + 8 * keySize.
    if (keySize < 0 || keySize > 2 || hex.size() % 2 != 0)
        return std::nullopt;
    const QByteArray bytes = HexToStream(hex);
    // HexToStream stops at the first bad pair, so a result shorter than half the text shows a
    // non-hexadecimal pair: "0G12" gives 0 bytes, not 2.
    if (bytes.size() * 2 != hex.size() || bytes.size() < 8)
        return std::nullopt; // a non-hexadecimal pair, or no room for the length
    const std::optional<QByteArray> plain =
        aesEcbDecrypt(bytes.mid(8), fittedKey(key.toUtf8(), 16 + 8 * keySize));
    if (!plain)
        return std::nullopt;
    // The 8-byte header holds the plain length; the ciphertext after it is zero-filled to whole
    // blocks.
    const auto stored = qFromLittleEndian<quint64>(bytes.constData());
    QByteArray text = *plain;
    // Cut to the stored length only when it is smaller; then also cut at the first NUL, so a text
    // containing NUL ends there.
    if (stored < quint64(text.size()))
        text.truncate(qsizetype(stored));
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return QString::fromUtf8(text);
}

QString EncipherHexText(const QString &plain, const QString &key, int keySize)
{
    if (keySize < 0 || keySize > 2)
        return {};
    const QByteArray bytes = plain.toUtf8();
    // Example: "abc" gives an 8-byte header 03 00 00 00 00 00 00 00 plus one 16-byte block, which
    // is 48 hex digits.
    QByteArray out(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(quint64(bytes.size()), out.data());
    out += aesEcbEncrypt(bytes, fittedKey(key.toUtf8(), 16 + 8 * keySize));
    return StreamToHex(out);
}

QString StreamToHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray HexToStream(const QString &hex)
{
    // Accepts both letter cases; -1 marks a character that is not a hexadecimal digit.
    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    QByteArray out;
    out.reserve(hex.size() / 2);
    // The i + 1 bound drops a trailing odd digit: "ABC" gives the single byte 0xAB.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            break;
        out.append(char(high * 16 + low));
    }
    return out;
}

bool ZipFile(const QString &filePath, const QString &archivePath)
{
    const QFileInfo info(filePath);
    const QString entryName = entryNameFor(filePath);
    // Checked before the archive is touched, so a rejected input leaves any existing archive
    // alone.
    if (!info.isFile() || !info.isReadable() || entryName.isEmpty() || archivePath.isEmpty())
        return false;

    int errorCode = 0;
    // ZIP_TRUNCATE empties an existing archive at that path, and ZIP_CREATE makes one when none
    // exists.
    ZipHandle archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode));
    if (!archive)
        return false;
    zip_source_t *source = zip_source_file(archive.get(), QFile::encodeName(filePath).constData(), 0, 0);
    if (!source)
        return false;
    if (zip_file_add(archive.get(), entryName.toUtf8().constData(), source,
                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
        < 0) {
        // A source passed to zip_file_add is freed here only when the add fails; on success the
        // archive owns it.
        zip_source_free(source);
        return false;
    }
    // zip_close writes to a temporary file and renames it, so a failure keeps any old archive.
    if (zip_close(archive.get()) != 0)
        return false;
    (void)archive.release(); // zip_close has freed it
    return true;
}

QByteArray ZipBytes(const QByteArray &content, const QString &entryName)
{
    const QString name = entryNameFor(entryName);
    if (name.isEmpty())
        return {};
    // The error record is released right away because only the null result is checked.
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into this growing buffer source, which outlives zip_close.
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_error_fini(&error);
    if (!target)
        return {};
    // zip_source_keep adds a reference so the buffer keeps the finished archive after zip_close;
    // the scope guard drops that reference on every return.
    zip_source_keep(target);
    const auto freeTarget = qScopeGuard([target] { zip_source_free(target); });
    zip_error_init(&error);
    ZipHandle archive(zip_open_from_source(target, ZIP_TRUNCATE, &error));
    zip_error_fini(&error);
    if (!archive)
        return {};
    // The entry reads content's bytes in place, so content must stay alive until zip_close, which
    // it does here.
    zip_source_t *entry =
        zip_source_buffer(archive.get(), content.constData(), zip_uint64_t(content.size()), 0);
    if (!entry)
        return {};
    if (zip_file_add(archive.get(), name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(entry);
        return {};
    }
    if (zip_close(archive.get()) != 0)
        return {};
    (void)archive.release(); // zip_close has freed it
    // After close the target holds the archive; stat gives its size and a read copies the bytes
    // out.
    zip_stat_t stat;
    if (zip_source_stat(target, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(target) != 0)
        return {};
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(target, bytes.data(), stat.size);
    zip_source_close(target);
    if (read != zip_int64_t(stat.size))
        return {};
    return bytes;
}

void UnzipStream(QByteArray &stream)
{
    const QByteArray input = stream; // the buffer source reads from this copy
    zip_error_t error;
    zip_error_init(&error);
    // The source reads from input, which outlives the archive inside this function.
    zip_source_t *source = zip_source_buffer_create(input.constData(), zip_uint64_t(input.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return;
    }
    ZipHandle archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        // zip_open_from_source leaves the source with the caller on failure, so it is freed here.
        zip_source_free(source);
        return;
    }

    QByteArray content;
    // Entries are read in index order and their bytes joined; content is assigned to stream only
    // after all of them are read.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    char buffer[64 * 1024];
    for (zip_int64_t index = 0; index < count; ++index) {
        std::unique_ptr<zip_file_t, ZipFileClose> file(
            zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
        // An entry that cannot be opened or read leaves stream exactly as it came in.
        if (!file)
            return;
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
            if (got < 0)
                return;
            if (got == 0)
                break;
            if (content.size() + got > qsizetype(MaxUnpackedSize))
                return; // refuse archives that expand beyond what a packed blob may hold
            content.append(buffer, qsizetype(got));
        }
    }
    stream = std::move(content);
}

QString NewGuidText()
{
    const QUuid uuid = QUuid::createUuid();
    // A null UUID gives empty text; otherwise 38 characters, braces included.
    if (uuid.isNull())
        return {};
    return uuid.toString(QUuid::WithBraces).toUpper();
}

QString NewUniqueHash()
{
    // MD2 yields 16 bytes, which StreamToHex turns into 32 hex digits.
    return StreamToHex(md2(NewGuidText().toUtf8()));
}

QString DelphiTrim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every code unit up to U+0020 is trimmed at both ends, including tab, CR, LF and other
    // control characters.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString FlattenLines(const QString &text)
{
    // Trimming first removes a trailing CRLF instead of turning it into blanks; "a\r\nb" inside
    // becomes "a  b" with two blanks.
    QString flat = DelphiTrim(text);
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return flat;
}
