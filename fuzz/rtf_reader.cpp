// The RTF reader of the document window's rich-text view.
#include "fuzz/FuzzSupport.h"
#include "fuzz/MemoryBound.h"
#include "ui/platform/DisplayText.h"
#include "ui/platform/RtfReader.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt must not see libFuzzer's flags.
    static int argc = 1;
    static char name[] = "rtf_reader";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The document's blocks and formats per byte of RTF, and Qt's own caches.
    const fuzz::MemoryBound bound(size, 512, int64_t{32} << 20);
    const QByteArray rtf(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    quint64 shape = 0;
    const bool read = RtfReader::read(rtf, document, &shape);
    if (!read && !document.isEmpty()) {
        fuzz::Finding("refused bytes left text in the document");
    }
    const QString text = document.toPlainText();
    // The same bytes coloured again keep the text; so does an RTF that does not match.
    if (read && !RtfReader::recolour(rtf, document, shape)) {
        fuzz::Finding("the RTF just read does not match its own digest");
    }
    (void)RtfReader::recolour(rtf.left(rtf.size() / 2), document, shape);
    if (document.toPlainText() != text) {
        fuzz::Finding("recolouring changed the text");
    }
    (void)ToCp1250(FromCp1250(rtf.toStdString()));
    return 0;
}
