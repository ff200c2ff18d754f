#pragma once

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>

class QTextDocument;

// Reads the RTF that the document writer produces into a QTextDocument.
//
// Character positions of the result: every shown character is one position, every
// \par one (the block separator), raw CR/LF none, and \{ \} \\ \'hh one each. So
//   {\rtf1 {\colortbl ;}\par Dobar\par dan}  ->  "", "Dobar", "dan"; "dan" starts at 7.
// Understood: text in CP1250, \par \line \tab, \pard \li \ri \fi \sb \sa (twips) \ql \qc
// \qr \qj, \plain \fs (half-points) \b \i \ul \cf \highlight \cb, \colortbl, \uN with \uc.
// Unknown control words are dropped, and so are destination groups ({\* ...}, \fonttbl,
// \stylesheet, \info, \pict and the like) with all they hold. A paragraph, line-feed or
// carriage-return character reached through \'hh or \uN breaks the paragraph as \par does.
//
// Text colour and highlight (\cf, \highlight, \cb) change at nearly every word of the
// writer's marked-up modes, and a document holding a piece for each change is slow to build.
// They are therefore laid over each block (QTextBlock::layout()->formats(), relative to the
// block) and drawn from there, while the document's own character formats carry the rest
// (size, bold, italic, underline, strike). formatAt() gives the two merged.
class RtfReader {
public:
    // Replaces the content of `document`. Returns false, leaving `document` empty, when the
    // bytes are not RTF at all (no leading "{\rtf").
    // `shape`, when given, receives a digest of the text, its blocks and their shapes (all but
    // the colours) for recolour().
    static bool read(const QByteArray& rtf, QTextDocument& document, quint64* shape = nullptr);

    // Lays the colours of `rtf` over `document` in place of the ones it has, when `rtf` holds
    // the same text in the same blocks and shapes as the RTF that read() gave `shape` for: a
    // display mode that only colours the text again keeps the document and the lines of every
    // block whose colours stay. False, leaving `document` as it was, otherwise.
    static bool recolour(const QByteArray& rtf, QTextDocument& document, quint64 shape);

    // The format the character at `position` is shown with: its character format with the
    // colour and highlight laid over its block. Empty outside the text.
    static QTextCharFormat formatAt(const QTextDocument& document, int position);
};
