/*
 * Maps a system error number to a Croatian message: related codes share one text, 0 gets the
 * general text without a number, and an unlisted code is quoted, as in "(greška sustava 5)".
 */
#include "ui/platform/WriteError.h"

#include <cerrno>

QString WriteErrorText(int code) {
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Nema dopuštenja za pisanje u tu mapu.");
    case ENOSPC:
        return QStringLiteral("Na disku nema dovoljno mjesta.");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Mapa ne postoji.");
    case EISDIR:
        return QStringLiteral("Pod tim imenom već postoji mapa.");
    case 0:
        return QStringLiteral("Datoteka se ne može zapisati.");
    default:
        return QStringLiteral("Datoteka se ne može zapisati (greška sustava %1).").arg(code);
    }
}
