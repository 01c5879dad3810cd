// to_cdata and xml_attribute_escape: for any bytes, well-formed XML (CDATA sections joined by
// line-feed references; an attribute value with only the five predefined or numeric references)
// that reads back as the lossy decoding of the input, with characters XML cannot carry as U+FFFD.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "reports/junit_report.h"

using namespace golden;
using namespace golden::fuzzing;

namespace {

std::u32string expected_text(std::string_view bytes) {
    std::u32string text = reference_lossy_code_points(bytes);
    for (char32_t& c : text) {
        if (!is_xml_char(c)) {
            c = kReplacement;
        }
    }
    return text;
}

bool all_xml_chars(const std::u32string& text) {
    for (const char32_t c : text) {
        if (!is_xml_char(c)) {
            return false;
        }
    }
    return true;
}

// The character data of a run of CDATA sections and "&#xA;" references, or nullopt when the
// text is anything else. Only the first and the last section may be empty, and no section holds
// "<?" (a processing instruction to a careless reader).
std::optional<std::u32string> read_cdata_run(std::string_view xml) {
    constexpr std::string_view kOpen = "<![CDATA[";
    constexpr std::string_view kClose = "]]>";
    constexpr std::string_view kLineFeed = "&#xA;";
    std::u32string text;
    std::size_t sections = 0;
    // The first and the last section are always written.
    if (!xml.starts_with(kOpen) || !xml.ends_with(kClose)) {
        return std::nullopt;
    }
    while (!xml.empty()) {
        if (xml.starts_with(kLineFeed)) {
            text += U'\n';
            xml.remove_prefix(kLineFeed.size());
            continue;
        }
        if (!xml.starts_with(kOpen)) {
            return std::nullopt;
        }
        xml.remove_prefix(kOpen.size());
        const std::size_t end = xml.find(kClose);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view content = xml.substr(0, end);
        if (content.find("<?") != std::string_view::npos) {
            return std::nullopt;
        }
        const auto points = strict_code_points(content);
        if (!points || !all_xml_chars(*points)) {
            return std::nullopt;
        }
        xml.remove_prefix(end + kClose.size());
        const bool is_first = sections == 0;
        if (content.empty() && !is_first && !xml.empty()) {
            return std::nullopt;
        }
        text += *points;
        ++sections;
    }
    return text;
}

std::optional<char32_t> read_reference(std::string_view& xml) {
    const std::size_t end = xml.find(';');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view name = xml.substr(1, end - 1);
    xml.remove_prefix(end + 1);
    if (name == "amp") {
        return U'&';
    }
    if (name == "lt") {
        return U'<';
    }
    if (name == "gt") {
        return U'>';
    }
    if (name == "quot") {
        return U'"';
    }
    if (name == "apos") {
        return U'\'';
    }
    if (name.size() < 2 || name.front() != '#') {
        return std::nullopt;
    }
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 6) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (const char c : digits) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * (hex ? 16 : 10) + digit;
    }
    if (!is_xml_char(value)) {
        return std::nullopt;
    }
    return value;
}

// The value a reader takes from the inside of a double-quoted attribute (before white-space
// normalisation), or nullopt when it is not well-formed. A line feed must come as a reference, so
// that it survives the reader's normalisation.
std::optional<std::u32string> read_attribute_value(std::string_view xml) {
    std::u32string text;
    while (!xml.empty()) {
        if (xml.front() == '&') {
            const auto c = read_reference(xml);
            if (!c) {
                return std::nullopt;
            }
            text += *c;
            continue;
        }
        const std::size_t end = xml.find('&');
        const auto points = strict_code_points(xml.substr(0, end));
        if (!points || !all_xml_chars(*points)) {
            return std::nullopt;
        }
        for (const char32_t c : *points) {
            if (c == U'<' || c == U'"' || c == U'\n') {
                return std::nullopt;
            }
        }
        text += *points;
        xml.remove_prefix(end == std::string_view::npos ? xml.size() : end);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u32string expected = expected_text(bytes);

    const std::string cdata = to_cdata(bytes);
    FUZZ_CHECK(cdata.find('\n') == std::string::npos);
    const auto cdata_text = read_cdata_run(cdata);
    FUZZ_CHECK(cdata_text.has_value());
    FUZZ_CHECK(*cdata_text == expected);

    const std::string attribute = xml_attribute_escape(bytes);
    const auto attribute_text = read_attribute_value(attribute);
    FUZZ_CHECK(attribute_text.has_value());
    FUZZ_CHECK(*attribute_text == expected);
    return 0;
}
