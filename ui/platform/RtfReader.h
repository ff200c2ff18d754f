#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reads the RTF that the document writer produces into a QTextDocument.
//
// Character positions of the result: every shown character is one position, every
// \par one (the block separator), raw CR/LF none, and \{ \} \\ \'hh one each. So
//   {\rtf1 {\colortbl ;}\par Dobar\par dan}  ->  "", "Dobar", "dan"; "dan" starts at 7.
// Understood: text in CP1250, \par \line \tab, \pard \li \ri \fi \sb \sa (twips) \ql \qc
// \qr \qj, \plain \fs (half-points) \b \i \ul \cf \highlight \cb, \colortbl, \uN with \uc.
// Unknown control words are dropped, and so are destination groups ({\* ...}, \fonttbl,
// \stylesheet, \info, \pict and the like) with all they hold.
class RtfReader {
public:
    // Replaces the content of `document`. Returns false, leaving `document` empty, when the
    // bytes are not RTF at all (no leading "{\rtf").
    static bool read(const QByteArray& rtf, QTextDocument& document);
};
