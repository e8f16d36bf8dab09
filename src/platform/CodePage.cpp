/*
 * Holds one pair of iconv handles for a Windows code page number. The constructor maps the number
 * to an iconv name and opens both directions. decode and encode reset those handles and reuse
 * them, and Handles closes whichever of them opened. A direction iconv cannot open stays at the
 * error value: decode then falls back to Latin-1 and encode returns empty. isLeadByte and
 * fromCharset are fixed tables that never touch iconv.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace vocamo {

namespace {

QByteArray iconvName(int codePage)
{
    switch (codePage) {
    case 936: return "CP936";
    case 10000: return "MACINTOSH";
    case 20936: return "GB2312";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    // Numbers without a special case become "CP<n>", so 1252 becomes "CP1252"; whether iconv
    // accepts that name decides if the handles are valid.
    default: return "CP" + QByteArray::number(codePage);
    }
}

// What iconv_open answers for a conversion it cannot make.
iconv_t noHandle()
{
    return reinterpret_cast<iconv_t>(-1); // NOLINT(performance-no-int-to-ptr): iconv's error value
}

iconv_t openOrNone(const char *to, const char *from)
{
    return iconv_open(to, from);
}

bool valid(iconv_t handle)
{
    return handle != noHandle();
}

} // namespace

struct CodePage::Handles
{
    // Both handles start at the error value, so the destructor closes only the ones iconv_open
    // actually returned.
    iconv_t toUtf8 = noHandle();
    iconv_t fromUtf8 = noHandle();
    ~Handles()
    {
        if (valid(toUtf8))
            iconv_close(toUtf8);
        if (valid(fromUtf8))
            iconv_close(fromUtf8);
    }
};

CodePage::CodePage(int codePage) : m_number(codePage), m_handles(std::make_unique<Handles>())
{
    const QByteArray name = iconvName(codePage);
    m_handles->toUtf8 = openOrNone("UTF-8", name.constData());
    m_handles->fromUtf8 = openOrNone(name.constData(), "UTF-8");
}

CodePage::~CodePage() = default;

QString CodePage::decode(const QByteArray &bytes) const
{
    if (bytes.isEmpty())
        return {};
    if (!valid(m_handles->toUtf8))
        return QString::fromLatin1(bytes);

    // Resets the shift state so that bytes from an earlier call cannot affect this conversion.
    iconv(m_handles->toUtf8, nullptr, nullptr, nullptr, nullptr);
    // Each input byte yields at most one replacement (3 bytes) or a character of at most 4 UTF-8
    // bytes, plus slack; for example 10 input bytes get a 56-byte buffer.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    static constexpr std::array<char, 3> replacement = {'\xEF', '\xBF', '\xBD'}; // U+FFFD in UTF-8
    while (inLeft > 0) {
        if (iconv(m_handles->toUtf8, &in, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: four output bytes per input byte always suffice
        // EILSEQ or EINVAL (a truncated character at the end): replace one byte.
        if (outLeft < 3)
            break;
        std::copy(replacement.begin(), replacement.end(), outPtr);
        outPtr += 3;
        outLeft -= 3;
        ++in;
        --inLeft;
        // Reset again after skipping a byte, since the failed conversion may have left the handle
        // mid-sequence.
        iconv(m_handles->toUtf8, nullptr, nullptr, nullptr, nullptr);
    }
    // Keeps only the bytes iconv actually wrote; the rest of the oversized buffer is dropped.
    out.truncate(int(outPtr - out.data()));
    return QString::fromUtf8(out);
}

QByteArray CodePage::encode(QStringView character) const
{
    if (!valid(m_handles->fromUtf8) || character.isEmpty())
        return {};
    // The whole view is converted at once, so a surrogate pair arrives at iconv as one UTF-8
    // sequence.
    QByteArray utf8 = character.toUtf8();
    iconv(m_handles->fromUtf8, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char *out = buffer;
    size_t outLeft = sizeof buffer;
    // A character with no encoding in this code page, or output longer than 16 bytes, gives empty.
    if (iconv(m_handles->fromUtf8, &in, &inLeft, &out, &outLeft) == size_t(-1))
        return {};
    // The flush call with null input writes any closing shift sequence a stateful encoding needs.
    if (iconv(m_handles->fromUtf8, nullptr, nullptr, &out, &outLeft) == size_t(-1))
        return {};
    return QByteArray(buffer, int(out - buffer));
}

bool CodePage::isLeadByte(unsigned char byte) const
{
    switch (m_number) {
    case 936:
    case 949:
    case 950:
    // These four double-byte pages share one lead range, so 0x81 and 0xFE both lead and 0x80 does
    // not. Page 932 has two separate ranges. Every other page reports no lead bytes.
    case 54936: return byte >= 0x81 && byte <= 0xFE;
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    default: return false;
    }
}

// Unknown charset numbers fall through to 0, which tells the caller to use the document's own code
// page.
int CodePage::fromCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;    // ANSI
    case 2: return kSymbol; // pictures, not letters: the caller maps them
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437; // OEM
    default: return 0;    // the default set and unknown sets follow the document
    }
}

} // namespace vocamo
