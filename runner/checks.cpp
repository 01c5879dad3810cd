#include "runner/checks.h"

#include "runner/failure_report.h"

namespace golden {

std::string format_bytes(std::string_view bytes) {
    std::string text = "[";
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index > 0) {
            text += ", ";
        }
        text += std::to_string(static_cast<unsigned char>(bytes[index]));
    }
    text += ']';
    return text;
}

std::string equality_failure_message(std::string_view left, std::string_view right,
                                     std::optional<std::string_view> message) {
    std::string text = "assertion `left == right` failed";
    if (message) {
        text += ": ";
        text += *message;
    }
    text += "\n  left: ";
    text += left;
    text += "\n right: ";
    text += right;
    return text;
}

void fail_equal(std::int64_t left, std::int64_t right, std::optional<std::string_view> message,
                const SourcePosition& position) {
    fail_case(equality_failure_message(std::to_string(left), std::to_string(right), message), position);
}

void fail_equal_bytes(std::string_view left, std::string_view right, std::optional<std::string_view> message,
                      const SourcePosition& position) {
    fail_case(equality_failure_message(format_bytes(left), format_bytes(right), message), position);
}

void fail_check(std::string_view message, const SourcePosition& position) { fail_case(std::string(message), position); }

}  // namespace golden
