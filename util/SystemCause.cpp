/*
 * Turns the system's wording for a failed open into a Croatian sentence, by comparing it with the
 * messages the same system gives for a few known error codes.
 */
#include "util/SystemCause.h"

#include <cerrno>
#include <system_error>

namespace util {

std::string CroatianCause(const std::string& systemCause) {
    const struct {
        std::string system;
        const char* croatian;
    } causes[] = {
        {std::generic_category().message(ENOENT), "Datoteka ne postoji."},
        {std::generic_category().message(EACCES), "Pristup datoteci nije dopušten."},
        {std::generic_category().message(EISDIR), "Na tom je mjestu mapa, a ne datoteka."},
        {kNotARegularFile, "To nije obična datoteka."},
    };
    for (const auto& c : causes) {
        // Compared at the end of the text, so a leading file name such as "x.xml: " does not
        // matter.
        if (systemCause.size() >= c.system.size() &&
            systemCause.compare(systemCause.size() - c.system.size(), c.system.size(), c.system) ==
                0) {
            return c.croatian;
        }
    }
    return {};
}

} // namespace util
