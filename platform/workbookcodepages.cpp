// The code pages of Excel 5 texts, decoded by Qt's converters, which take ICU's tables: the
// workbook files hand the bytes over, so that the reader stays free of Qt and carries no
// tables of its own.
#include <QStringDecoder>

#include "platform/workbook.h"

namespace {

// The converter Qt knows each page by. Pages missing here, such as Johab (1361) and Mac
// Icelandic (10079), which ICU does not carry, are refused rather than guessed.
const char* converterName(unsigned codePage) {
    switch (codePage) {
    case 367: return "US-ASCII";
    case 437: return "IBM437";
    case 720: return "ibm-720";
    case 737: return "ibm-737";
    case 775: return "IBM775";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 855: return "IBM855";
    case 857: return "IBM857";
    case 858: return "IBM00858";
    case 860: return "IBM860";
    case 861: return "IBM861";
    case 862: return "IBM862";
    case 863: return "IBM863";
    case 864: return "IBM864";
    case 865: return "IBM865";
    case 866: return "IBM866";
    case 869: return "IBM869";
    case 874: return "windows-874";  // "cp874" is TIS-620, without the euro sign
    case 932: return "windows-932";
    case 936: return "windows-936";
    case 949: return "windows-949";
    case 950: return "windows-950";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252:
    case 32769: return "windows-1252";  // 32769: Windows Latin 1 in old workbooks
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000:
    case 32768: return "macintosh";  // 32768: Mac Roman in old workbooks
    case 10006: return "x-mac-greek";
    case 10007: return "x-mac-cyrillic";
    case 10029: return "x-mac-centraleurroman";
    case 10081: return "x-mac-turkish";
    default: return nullptr;
    }
}

}  // namespace

bool DecodeCodePage(unsigned codePage, const std::string& bytes, std::string& utf8) {
    const char* name = converterName(codePage);
    if (!name) return false;
    QStringDecoder decoder(name);
    if (!decoder.isValid()) return false;  // a Qt built without ICU knows only a few
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    utf8 = text.toStdString();
    return true;
}
