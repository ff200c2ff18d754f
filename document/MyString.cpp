/*
 * Keeps a private, terminated copy of the bytes for each string, and preserves the difference
 * between having no buffer and having an empty one through copying and trimming.
 */
#include "document/MyString.h"

#include "text/StringUtils.h"

#include <cstring>
#include <limits>

MyString::MyString(const char* text) : MyString(text, text ? std::strlen(text) : 0) {}

MyString::MyString(const char* text, std::size_t length) {
    if (!text) {
        return;
    }
    // Caps the length so that it fits the int32_t size; longer input is cut.
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        length = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    }
    buffer.reset(new char[length + 1]);
    std::memcpy(buffer.get(), text, length);
    buffer[length] = '\0';
    size = static_cast<int32_t>(length);
}

MyString::MyString(const MyString& other) {
    if (other.buffer) {
        *this = MyString(other.buffer.get(), static_cast<std::size_t>(other.size));
    }
}

MyString& MyString::operator=(const MyString& other) {
    if (this != &other) {
        // Copying first means a failed allocation leaves this string unchanged.
        MyString copy(other);
        buffer = std::move(copy.buffer);
        size = copy.size;
    }
    return *this;
}

bool MyString::equalsIgnoreCase(const MyString& other) const {
    // Two strings without buffers are unequal too.
    if (!buffer || !other.buffer || size != other.size) {
        return false;
    }
    for (int32_t i = 0; i < size; ++i) {
        if (CStringUtils::isoLower[static_cast<unsigned char>(buffer[i])] !=
            CStringUtils::isoLower[static_cast<unsigned char>(other.buffer[i])]) {
            return false;
        }
    }
    return true;
}

MyString MyString::trim(const char* chars) const {
    if (!buffer) {
        return MyString();
    }
    int32_t from = 0;
    int32_t to = size;
    // strchr also matches the terminator of `chars`, so NUL bytes are excluded explicitly.
    auto strip = [chars](char c) { return c != '\0' && std::strchr(chars, c) != nullptr; };
    while (from < to && strip(buffer[from])) {
        ++from;
    }
    while (to > from && strip(buffer[to - 1])) {
        --to;
    }
    // Trimming spaces from "  12 " gives from 2, to 4 and a length of 2. If everything is
    // stripped, the result is empty but has a buffer.
    return MyString(buffer.get() + from, static_cast<std::size_t>(to - from));
}
