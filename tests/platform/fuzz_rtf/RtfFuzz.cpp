#include "RtfFuzz.h"

#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <cstdlib>

namespace rtffuzz {

namespace {

QByteArray pngHex()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toHex();
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    pw::RichTextBox box;
    const pw::rtf::ReadResult result = pw::rtf::read(input, box.document());

    // Read one paragraph at a time, the input reads the same.
    QTextDocument stepped;
    pw::rtf::ReadInSteps reading;
    pw::rtf::ReadResult steppedResult = reading.start(input, stepped, 1);
    while (steppedResult == pw::rtf::ReadResult::Ok && !reading.done()) steppedResult = reading.readOn(1);
    if (steppedResult != result) std::abort();
    if (result != pw::rtf::ReadResult::Ok) return;
    if (pw::rtf::write(stepped) != pw::rtf::write(box.document())) std::abort();

    // What was read writes as ASCII RTF that reads back with the same text.
    const QByteArray written = pw::rtf::write(box.document());
    for (char c : written)
        if (uchar(c) >= 0x80) std::abort();
    QTextDocument again;
    if (pw::rtf::read(written, again) != pw::rtf::ReadResult::Ok) std::abort();
    if (again.toPlainText() != box.document().toPlainText()) std::abort();

    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    pw::renderRichText(box, painter, image.size(), 2, 3, 50, 40);
}

std::vector<QByteArray> seeds()
{
    return {
        "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
        "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\qc\\lang2052\\f0\\fs18 \\'c4\\'e3\\'ba\\'c3\\f1\\b  bold\\b0\\cf1  red\\cf0\\par\r\n"
        "\\pard\\li720\\fi-360\\tx720 a\\tab b\\line c\\u8364?\\par\r\n}\r\n",
        "{\\rtf1\\ansi\\uc2{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 h1;}{\\*\\cs10\\i em;}}{\\info{\\title t}}"
        "\\pard\\s1 Title\\par\\pard\\s0 x{\\cs10 y}\\u20320\\'c4\\'e3{\\*\\bkmkstart k}{\\field{\\*\\fldinst "
        "HYPERLINK x}{\\fldrslt link}}\\par}",
        "{\\rtf1 Before\\par\\trowd\\cellx1440\\cellx2880\\pard\\intbl A\\cell B\\cell\\row\\trowd\\cellx1440"
        "\\pard\\intbl C\\cell\\row\\pard After{\\object\\objemb{\\*\\objdata 0102}{\\result x}}{\\*\\b\\bin2 "
        "{}}\\par}",
        "{\\rtf1 A{\\pict\\pngblip\\picwgoal300\\pichgoal150\\picscalex50 " + pngHex() + "}B}",
    };
}

}  // namespace rtffuzz
