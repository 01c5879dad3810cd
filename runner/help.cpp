/*
 * Builds the help text from a usage line, one row for each option that is not hidden, and two
 * fixed blocks of prose. A row holds the option's flags, padded to a fixed column, and then its
 * description. The description is split into words, packed into lines of limited width and
 * indented so that later lines start under the first.
 */
#include "runner/help.h"

#include <string>
#include <vector>

#include "runner/option_table.h"

namespace golden {

namespace {

// Used both to pad the flags and to indent later description lines; the two must agree for the
// text to line up. With the width below, packed lines end by column 24 + 54 = 78.
constexpr std::size_t kDescriptionColumn = 24;
constexpr std::size_t kDescriptionWidth = 54;

// Printed as it stands, without going through the wrapping, so its line breaks have to be kept by
// hand.
constexpr std::string_view kExplanations =
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n";

// Laid out by hand: the explanations line up under one another, so they are not wrapped.
constexpr std::string_view kTestAttributes =
    "Test Attributes:\n"
    "\n"
    "    `GOLDEN_CASE`           - Indicates a function is a test to be run. This function\n"
    "                              takes no arguments.\n"
    "    `GOLDEN_BENCH`          - Indicates a function is a benchmark to be run. This\n"
    "                              function takes one argument (golden::Bencher&).\n"
    "    `GOLDEN_EXPECT_FAILURE` - This function (also labeled with `GOLDEN_CASE`) will only pass if\n"
    "                              the code fails (a failed check or a thrown CaseFailure)\n"
    "                              A message may be provided, which the failure string must\n"
    "                              contain: GOLDEN_EXPECT_FAILURE(\"foo\").\n"
    "    `GOLDEN_IGNORE`         - When applied to a function which is already attributed as a\n"
    "                              test, then the test runner will ignore these tests during\n"
    "                              normal test runs. Running with --ignored or --include-ignored will run\n"
    "                              these tests.\n";

// A fixed ASCII set, independent of the locale. Bytes of multi-byte UTF-8 characters are never in
// it, so a word is not split inside a character.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }

// Widths count characters, not bytes, so a description with non-ASCII text still lines up.
std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. The two bytes C3 A9
        // count once: C3 masks to C0, A9 to 80.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// The result is a view into the caller's text, and is empty when the text is all blanks.
std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // Runs one step past the end so that a last word with no blank after it is still closed.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || is_blank(line[i])) {
            // False between adjacent blanks, which is how runs of them fold: "a  bc" gives just
            // "a" and "bc".
            if (i > start) {
                words.push_back(line.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return words;
}

// Packs one source line's words into output lines; an empty source line gives none.
void pack_words(std::string_view source_line, std::vector<std::string>& output_lines) {
    std::string line;
    for (std::string_view word : words_of(source_line)) {
        // The first word of a line is taken whatever its length, so a word longer than the width
        // stands alone, unbroken. Otherwise the joining space counts too: after 50 characters a
        // word of 3 still fits (50 + 1 + 3 = 54), one of 4 does not.
        if (line.empty()) {
            line = word;
        } else if (character_count(line) + 1 + character_count(word) <= kDescriptionWidth) {
            line += ' ';
            line += word;
        } else {
            output_lines.push_back(std::move(line));
            line = word;
        }
    }
    if (!line.empty()) {
        output_lines.push_back(std::move(line));
    }
}

// With the letter h, the name help and no value, the row starts with 4 + 4 + 7 = 15 characters and
// gets 9 spaces of padding.
std::string option_row(const OptionRow& option) {
    std::string row = "    ";
    if (option.letter != '\0') {
        row += '-';
        row += option.letter;
        row += option.long_name.empty() ? " " : ", ";
    } else {
        // Takes the width of "-h, ", so long names line up whether or not there is a letter.
        row += "    ";
    }
    if (!option.long_name.empty()) {
        row += "--";
        row += option.long_name;
        row += ' ';
    }
    if (option.takes_value) {
        row += option.hint;
    }
    // Flags of 24 bytes or more push the description to the next line, so at least one blank
    // stands before it. The size is in bytes, so the alignment relies on ASCII names and hints.
    if (row.size() < kDescriptionColumn) {
        row.append(kDescriptionColumn - row.size(), ' ');
    } else {
        row += '\n';
        row.append(kDescriptionColumn, ' ');
    }
    row += wrap_description(option.description);
    return row;
}

}  // namespace

std::string wrap_description(std::string_view description) {
    std::vector<std::string> output_lines;
    std::string_view rest = trim(description);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        pack_words(rest.substr(0, end), output_lines);
        // Without a further line break the rest becomes empty and the loop ends. Each source line
        // is packed separately, so its words never join those of the next one.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }

    std::string text;
    for (const std::string& line : output_lines) {
        // Tells the first line from later ones, which works because pack_words never gives an
        // empty line. The first gets no indent, as option_row has already reached the column.
        if (!text.empty()) {
            text += '\n';
            text.append(kDescriptionColumn, ' ');
        }
        text += line;
    }
    return text;
}

std::string help_text(std::string_view program) {
    std::string text = "Usage: ";
    text += program;
    text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
    // Rows appear in table order.
    for (const OptionRow& option : kOptionTable) {
        if (!option.hidden) {
            text += option_row(option);
            text += '\n';
        }
    }
    text += "\n\n";
    text += kExplanations;
    text += '\n';
    text += kTestAttributes;
    return text;
}

}  // namespace golden
