#include "util/SystemCause.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

std::string System(int code) {
    return std::generic_category().message(code);
}

// The cause as util's readers give it, with or without the file's name before it.
TEST(SystemCause, TheCausesAUserCanActOnAreSaidInCroatian) {
    const struct {
        std::string cause;
        const char* croatian;
    } cases[] = {
        {"x.xml: " + System(ENOENT), "Datoteka ne postoji."},
        {System(ENOENT), "Datoteka ne postoji."},
        {"/a/b.xml.gz: " + System(EACCES), "Pristup datoteci nije dopušten."},
        {"mapa: " + System(EISDIR), "Na tom je mjestu mapa, a ne datoteka."},
        {std::string("pipe.xml: ") + util::kNotARegularFile, "To nije obična datoteka."},
        // Others stay unsaid rather than guessed.
        {"x.xml: " + System(ELOOP), ""},
        {"x.xml: cannot be opened", ""},
        {"", ""},
        // Only the end is the cause: a file named like one is not.
        {System(ENOENT) + ": " + System(ELOOP), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(util::CroatianCause(c.cause), c.croatian) << c.cause;
    }
}

} // namespace
