// wrap_description: the words come out in order and unchanged, joined by single blanks into
// lines of at most 54 characters (a longer line holds one word alone), later lines indented by
// 24 blanks; within one source line the packing is greedy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runner/help.h"

using namespace golden;

namespace {

constexpr std::size_t kWidth = 54;
constexpr std::string_view kIndent = "                        ";  // 24 blanks

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string_view> words_of(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !is_blank(text[at])) {
            ++at;
        }
        if (at > start) {
            words.push_back(text.substr(start, at - start));
        }
    }
    return words;
}

// Characters, not bytes: continuation bytes do not count.
std::size_t width_of(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) {
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view description(reinterpret_cast<const char*>(data), size);
    const std::string wrapped = wrap_description(description);

    std::vector<std::string_view> lines;
    for (std::size_t at = 0;;) {
        const std::size_t end = wrapped.find('\n', at);
        std::string_view line = std::string_view(wrapped).substr(at, end == std::string::npos ? end : end - at);
        if (!lines.empty()) {
            FUZZ_CHECK(line.starts_with(kIndent));
            line.remove_prefix(kIndent.size());
        }
        lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }

    std::vector<std::string_view> words_out;
    for (const std::string_view line : lines) {
        const auto line_words = words_of(line);
        FUZZ_CHECK(!line_words.empty() || wrapped.empty());
        // Words joined by exactly one blank, nothing around them.
        std::string joined;
        for (const std::string_view word : line_words) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += word;
        }
        FUZZ_CHECK(joined == line);
        FUZZ_CHECK(width_of(line) <= kWidth || line_words.size() == 1);
        words_out.insert(words_out.end(), line_words.begin(), line_words.end());
    }
    FUZZ_CHECK(words_out == words_of(description));

    // Without source line breaks, the next line's first word would not have fitted.
    if (description.find('\n') == std::string_view::npos) {
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
            FUZZ_CHECK(width_of(lines[i]) + 1 + width_of(words_of(lines[i + 1]).front()) > kWidth);
        }
    }
    return 0;
}
