#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// An owned NUL-terminated byte string with its length. A default-constructed MyString has no
// buffer: it reads as "" but never equals anything under equalsIgnoreCase.
class MyString {
public:
    MyString() = default;
    MyString(const char* text);
    MyString(const char* text, std::size_t length);
    MyString(const MyString& other);
    MyString& operator=(const MyString& other);
    MyString(MyString&&) noexcept = default;
    MyString& operator=(MyString&&) noexcept = default;

    const char* c_str() const { return buffer ? buffer.get() : ""; }
    int32_t length() const { return size; }
    bool hasBuffer() const { return buffer != nullptr; }

    // Same length and equal after lower-casing each byte as ISO-8859-2.
    bool equalsIgnoreCase(const MyString& other) const;
    // A copy without the leading and trailing bytes that occur in `chars`.
    MyString trim(const char* chars) const;

private:
    std::unique_ptr<char[]> buffer;
    int32_t size = 0;
};
