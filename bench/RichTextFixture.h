#pragma once
// The rich-text benchmarks' document: 200 KB of RTF (Chinese text as code
// page 936 bytes, bold, coloured and sized runs, alternating alignment) and
// the same text and formats as HTML.

#include <QByteArray>
#include <QString>

namespace bench {

inline constexpr qsizetype kDocumentBytes = 200 << 10;

struct Sources {
    QByteArray rtf;
    QString html;
};

// The same paragraphs twice over: Chinese text as code page 936 bytes in RTF,
// bold, coloured and sized runs, alternating alignment.
inline const Sources& sources()
{
    static const Sources s = [] {
        Sources out;
        out.rtf =
            "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
            "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            "\\viewkind4\\uc1";
        out.html = QStringLiteral("<html><body>");
        const char* chinese = "\\'d6\\'d0\\'ce\\'c4\\'ce\\'c4\\'b1\\'be\\'b2\\'e2\\'ca\\'d4";  // 中文文本测试
        const QString chineseText = QStringLiteral("中文文本测试");
        for (int n = 0; out.rtf.size() < kDocumentBytes; ++n) {
            const bool centered = n % 3 == 0;
            out.rtf += centered ? "\\pard\\qc" : "\\pard";
            out.rtf += "\\f0\\fs21 ";
            out.rtf += chinese;
            out.rtf += "\\f1  The quick brown fox \\b jumps\\b0  over \\cf1 the lazy\\cf0  dog, \\fs28 again\\fs21  ";
            out.rtf += QByteArray::number(n);
            out.rtf += " and once more with a longer tail of plain words to wrap the line.\\par\r\n";
            out.html += centered ? QStringLiteral("<p align=\"center\">") : QStringLiteral("<p>");
            out.html += QStringLiteral(
                            "<span style=\"font-family:'宋体'; font-size:10.5pt\">%1</span><span "
                            "style=\"font-family:Arial; font-size:10.5pt\"> The quick brown fox <b>jumps</b> over "
                            "<span style=\"color:#ff0000\">the lazy</span> dog, <span style=\"font-size:14pt\">"
                            "again</span> %2 and once more with a longer tail of plain words to wrap the line."
                            "</span></p>")
                            .arg(chineseText)
                            .arg(n);
        }
        out.rtf += "}\r\n";
        out.html += QStringLiteral("</body></html>");
        return out;
    }();
    return s;
}

}  // namespace bench
