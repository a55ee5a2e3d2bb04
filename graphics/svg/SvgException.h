#pragma once

#include <exception>
#include <memory>

namespace agg {
namespace svg {

// A parse or rendering error of an SVG document. The message is formatted printf-style
// into a buffer of 4096 bytes that the exception owns; longer messages are cut.
class exception : public std::exception {
public:
    enum { max_message_size = 4096 };

    explicit exception(const char* format, ...) __attribute__((format(printf, 2, 3)));
    exception(const exception& other);
    exception& operator=(const exception& other);
    ~exception() override = default;

    const char* msg() const noexcept { return m_message.get(); }
    const char* what() const noexcept override { return msg(); }

private:
    std::unique_ptr<char[]> m_message;
};

} // namespace svg
} // namespace agg
