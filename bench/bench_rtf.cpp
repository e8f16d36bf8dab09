// Reading rich text as the reading mode does, on 1 MB RTF articles:
// (a) an article as the program saves it (English paragraphs with their Chinese
//     translation, a bold word, a red word and a highlighted passage in each) read into a
//     text document, and its plain text alone;
// (b) an article whose format changes every two characters (bold on, bold off) read
//     into a text document;
// (c) the article of (a) as LibreOffice writes it (each run in its own group with
//     \loch / \dbch and the associated marks of the Chinese runs) read into a document.

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "support/BenchHarness.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr qsizetype Megabyte = 1024 * 1024;

volatile qint64 g_sink = 0;

// An article as RtfWriter writes it, grown paragraph by paragraph to about 1 MB.
QByteArray savedArticle()
{
    const QString english = QStringLiteral(
        "The committee agreed that the new library would open in the spring, although several members "
        "doubted whether the building could be finished in time. ");
    const QString chinese =
        QStringLiteral("委员会同意新图书馆将在春天开放，尽管几位成员怀疑大楼能否按时完工。");
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Times New Roman")});
    plain.setFontPointSize(14);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red = plain;
    red.setForeground(QColor(255, 0, 0));
    QTextCharFormat marked = plain;
    marked.setBackground(QColor(255, 255, 0));
    QTextCharFormat song = plain;
    song.setFontFamilies({QStringLiteral("宋体")});
    QByteArray rtf;
    for (int paragraph = 0; rtf.size() < Megabyte; ++paragraph) {
        for (int block = 0; block < 50; ++block) {
            cursor.insertText(english.left(20), plain);
            cursor.insertText(QStringLiteral("library"), bold);
            cursor.insertText(english.mid(27, 60), plain);
            cursor.insertText(QStringLiteral("members"), red);
            cursor.insertText(english.mid(94), marked);
            cursor.insertText(chinese, song);
            cursor.insertBlock();
        }
        rtf = vocamo::RtfWriter::write(document);
    }
    return rtf;
}

// About 1 MB in which every two characters change between bold and plain.
QByteArray alternatingArticle()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 Times New Roman;}}"
                     "\\uc2\\pard\\plain\\f0\\fs28 ";
    for (int i = 0; rtf.size() < Megabyte; ++i) {
        rtf += (i % 2 == 0) ? "\\b " : "\\b0 ";
        rtf += (i % 3 == 0) ? "\\u20320\\'c4\\'e3\\u22909\\'ba\\'c3" : "ab";
        if (i % 200 == 199)
            rtf += "\\par\r\n";
    }
    return rtf + "}";
}

// The article of savedArticle() in LibreOffice's manner.
QByteArray libreOfficeArticle()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0\\adeflang1025{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New "
                     "Roman;}{\\f1\\fnil\\fprq2\\fcharset0 SimSun;}}"
                     "{\\colortbl;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n";
    const QByteArray para =
        "\\pard\\plain \\s0\\rtlch\\af0\\afs24\\alang1081 \\ltrch\\lang1033\\langfe2052\\hich"
        "\\af0\\loch\\f0\\fs28\\dbch\\af1\\langfe2052\\ql\\ltrpar";
    const QByteArray chinese =
        "\\u22996\\'3f\\u21592\\'3f\\u20250\\'3f\\u21516\\'3f\\u24847\\'3f\\u26032\\'3f"
        "\\u22270\\'3f\\u20070\\'3f\\u39302\\'3f\\u23558\\'3f\\u22312\\'3f\\u26149\\'3f"
        "\\u22825\\'3f\\u24320\\'3f\\u25918\\'3f\\u65292\\'3f";
    while (rtf.size() < Megabyte) {
        rtf += para
               + "{\\loch\r\nThe committee agreed that the new }{\\loch\\b\\loch\r\nlibrary}"
                 "{\\loch\r\n would open in the spring, although several }{\\loch\\cf1\\loch\r\nmembers}"
                 "{\\loch\\chcbpat2\\loch\r\n doubted whether the building could be finished in time. }"
                 "{\\dbch\\af1\\afs28\\ab\\dbch\r\n"
               + chinese + "}\r\n\\par ";
    }
    return rtf + "}";
}

double threadCpuMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The wall-clock figures of runBench, then the median processor time of the same body:
// on a machine shared with other work the second is the one that compares with a target.
void runTimed(const char *label, int iterations, const std::function<void()> &body)
{
    runBench(label, iterations, body, 2);
    std::vector<double> times;
    for (int i = 0; i < iterations; ++i) {
        const double start = threadCpuMicroseconds();
        body();
        times.push_back(threadCpuMicroseconds() - start);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s cpu median %9.1f us   min %9.1f us\n", "", times[times.size() / 2], times.front());
}

void readIntoDocument(const QByteArray &rtf)
{
    QTextDocument document;
    vocamo::RtfReader::read(rtf, &document);
    g_sink = g_sink + document.characterCount();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QByteArray saved = savedArticle();
    const QByteArray alternating = alternatingArticle();
    const QByteArray libreOffice = libreOfficeArticle();
    std::printf("articles: saved %lld bytes, alternating %lld bytes, LibreOffice %lld bytes\n",
                static_cast<long long>(saved.size()), static_cast<long long>(alternating.size()),
                static_cast<long long>(libreOffice.size()));

    runTimed("(a) 1 MB article into a document", 15, [&] { readIntoDocument(saved); });
    runTimed("(a) 1 MB article, plain text only", 15,
             [&] { g_sink = g_sink + vocamo::RtfReader::plainText(saved).size(); });
    runTimed("(b) 1 MB, format every 2 chars, document", 15, [&] { readIntoDocument(alternating); });
    runTimed("(c) 1 MB LibreOffice article, document", 15, [&] { readIntoDocument(libreOffice); });
    runTimed("(c) 1 MB LibreOffice article, plain text", 15,
             [&] { g_sink = g_sink + vocamo::RtfReader::plainText(libreOffice).size(); });
    std::printf("targets: (a), (b) under 60 ms each, plain text under 40 ms\n");
    return 0;
}
