#include "harness/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/utf8.h"

namespace golden {

namespace {

constexpr std::size_t kContextLines = 3;

// Past these, the diff shows a block replace instead of searching for the fewest changes: the
// search keeps one row of state per change (so the edit bound caps its memory at about
// edit_bound^2 integers), and walks common runs once per change (which the step budget caps).
constexpr std::size_t kLineBound = 1'000'000;
constexpr std::size_t kEditBound = 1'000;
constexpr std::size_t kStepBudget = 50'000'000;

// ---- Display -----------------------------------------------------------------------------------

// Where the diff goes as it is made: gathered into pieces of about kPieceSize bytes, each handed to
// the writer when full, so that a diff of a large output is never held whole. After a failed
// write the rest is dropped, and the failure is the diff's result.
class DiffOut {
public:
    explicit DiffOut(const std::function<platform::Status(std::string_view)>& write) : write_(write) {}

    DiffOut& operator+=(char byte) {
        text_ += byte;
        return *this;
    }
    DiffOut& operator+=(std::string_view text) {
        text_ += text;
        if (text_.size() >= kPieceSize) {
            flush();
        }
        return *this;
    }
    void append(std::string_view text) { *this += text; }

    platform::Status finish() {
        flush();
        return status_;
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    void flush() {
        if (status_ && !text_.empty()) {
            status_ = write_(text_);
        }
        text_.clear();
    }

    const std::function<platform::Status(std::string_view)>& write_;
    std::string text_;
    platform::Status status_;
};

void append_escape(DiffOut& out, const char* format, unsigned value) {
    char escape[16];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// Whether a backslash is escaped too: in lines, where it tells an escape from the text; not in
// names, where it is a Windows path's separator.
enum class Backslash { escaped, kept };

// Printable ASCII other than an escaped backslash stands for itself.
bool is_plain(char byte, Backslash backslash) {
    return byte >= 0x20 && byte < 0x7F && (byte != '\\' || backslash == Backslash::kept);
}

void append_escaped(DiffOut& out, std::string_view text, Backslash backslash = Backslash::escaped) {
    for (std::size_t at = 0; at < text.size();) {
        // Runs of plain bytes go in at once: a diff of a large output is mostly such runs.
        std::size_t plain_end = at;
        while (plain_end < text.size() && is_plain(text[plain_end], backslash)) {
            ++plain_end;
        }
        if (plain_end > at) {
            out.append(text.substr(at, plain_end - at));
            at = plain_end;
            continue;
        }
        const auto byte = static_cast<std::uint8_t>(text[at]);
        const platform::Utf8Sequence sequence = platform::decode_utf8_sequence(text, at);
        if (!sequence.valid) {
            append_escape(out, "\\x%02x", byte);
            at += 1;
        } else if (byte == '\\') {
            out += "\\\\";
            at += 1;
        } else if (byte == '\t') {
            out += "\\t";
            at += 1;
        } else if (byte == '\r') {
            out += "\\r";
            at += 1;
        } else if (byte < 0x20 || byte == 0x7F) {
            append_escape(out, "\\x%02x", byte);
            at += 1;
        } else if (byte == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) <= 0x9F) {
            append_escape(out, "\\u{%x}", static_cast<std::uint8_t>(text[at + 1]));
            at += 2;
        } else {
            out.append(text.substr(at, sequence.length));
            at += sequence.length;
        }
    }
}

// ---- Lines -------------------------------------------------------------------------------------

// A line keeps its line feed, so that a last line without one differs from the same text with one.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::size_t count_lines(std::string_view text) {
    const std::size_t feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// Gives equal lines equal numbers, so that the search compares integers.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> number_lines(
    const std::vector<std::string_view>& old_lines, const std::vector<std::string_view>& new_lines) {
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    auto number_all = [&numbers](const std::vector<std::string_view>& lines) {
        std::vector<std::uint32_t> numbered;
        numbered.reserve(lines.size());
        for (const std::string_view line : lines) {
            numbered.push_back(numbers.try_emplace(line, static_cast<std::uint32_t>(numbers.size())).first->second);
        }
        return numbered;
    };
    auto old_numbers = number_all(old_lines);
    return {std::move(old_numbers), number_all(new_lines)};
}

// ---- The shortest edit script ------------------------------------------------------------------

enum class Edit : std::uint8_t { keep, remove, insert };

// Myers' greedy search for the fewest removals and insertions turning `a` into `b`; nullopt when
// it would exceed the bounds above.
std::optional<std::vector<Edit>> shortest_edits(const std::uint32_t* a, std::size_t n, const std::uint32_t* b,
                                                std::size_t m) {
    const std::size_t max_edits = std::min(n + m, kEditBound);
    const auto offset = static_cast<std::ptrdiff_t>(max_edits + 1);
    std::vector<std::ptrdiff_t> furthest(2 * max_edits + 3, 0);  // x reached on each diagonal k = x - y
    std::vector<std::vector<std::ptrdiff_t>> rounds;             // furthest[-d..d] after round d
    std::size_t steps = 0;
    const auto sn = static_cast<std::ptrdiff_t>(n);
    const auto sm = static_cast<std::ptrdiff_t>(m);

    std::optional<std::size_t> found;
    for (std::size_t d = 0; d <= max_edits && !found; ++d) {
        const auto sd = static_cast<std::ptrdiff_t>(d);
        for (std::ptrdiff_t k = -sd; k <= sd; k += 2) {
            const bool down = k == -sd || (k != sd && furthest[offset + k - 1] < furthest[offset + k + 1]);
            std::ptrdiff_t x = down ? furthest[offset + k + 1] : furthest[offset + k - 1] + 1;
            std::ptrdiff_t y = x - k;
            while (x < sn && y < sm && a[x] == b[y]) {
                ++x;
                ++y;
                ++steps;
            }
            if (steps > kStepBudget) {
                return std::nullopt;
            }
            furthest[offset + k] = x;
            if (x >= sn && y >= sm) {
                found = d;
            }
        }
        rounds.emplace_back(furthest.begin() + (offset - sd), furthest.begin() + (offset + sd + 1));
    }
    if (!found) {
        return std::nullopt;
    }

    // Walk back from the end, round by round, collecting the edits in reverse.
    std::vector<Edit> edits;
    std::ptrdiff_t x = sn;
    std::ptrdiff_t y = sm;
    for (auto d = static_cast<std::ptrdiff_t>(*found); d > 0; --d) {
        const std::vector<std::ptrdiff_t>& previous = rounds[static_cast<std::size_t>(d - 1)];
        auto before = [&previous, d](std::ptrdiff_t k) { return previous[static_cast<std::size_t>(k + d - 1)]; };
        const std::ptrdiff_t k = x - y;
        const bool down = k == -d || (k != d && before(k - 1) < before(k + 1));
        const std::ptrdiff_t previous_k = down ? k + 1 : k - 1;
        const std::ptrdiff_t previous_x = before(previous_k);
        const std::ptrdiff_t previous_y = previous_x - previous_k;
        const std::ptrdiff_t snake_x = down ? previous_x : previous_x + 1;
        for (; x > snake_x; --x, --y) {
            edits.push_back(Edit::keep);
        }
        edits.push_back(down ? Edit::insert : Edit::remove);
        x = previous_x;
        y = previous_y;
    }
    for (; x > 0; --x) {
        edits.push_back(Edit::keep);
    }
    std::reverse(edits.begin(), edits.end());
    return edits;
}

// Within each run of changes, the removals first: the order people expect in a diff, and still a
// valid script since removals and insertions of one run touch different sides.
void removals_first(std::vector<Edit>& edits) {
    for (auto run = edits.begin(); run != edits.end();) {
        if (*run == Edit::keep) {
            ++run;
            continue;
        }
        const auto end = std::find(run, edits.end(), Edit::keep);
        std::stable_partition(run, end, [](Edit edit) { return edit == Edit::remove; });
        run = end;
    }
}

std::vector<Edit> edit_script(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::size_t n = a.size() - prefix - suffix;
    const std::size_t m = b.size() - prefix - suffix;

    std::vector<Edit> edits(prefix, Edit::keep);
    if (std::optional<std::vector<Edit>> middle = shortest_edits(a.data() + prefix, n, b.data() + prefix, m)) {
        edits.insert(edits.end(), middle->begin(), middle->end());
    } else {
        edits.insert(edits.end(), n, Edit::remove);
        edits.insert(edits.end(), m, Edit::insert);
    }
    edits.insert(edits.end(), suffix, Edit::keep);
    removals_first(edits);
    return edits;
}

// ---- Output ------------------------------------------------------------------------------------

// "start,count" with the 1-based first line; one line is just "start"; no lines names the line
// before the gap.
std::string line_range(std::size_t first, std::size_t count) {
    if (count == 1) {
        return std::to_string(first + 1);
    }
    return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

void append_line(DiffOut& out, char mark, std::string_view line) {
    out += mark;
    const bool has_feed = !line.empty() && line.back() == '\n';
    append_escaped(out, has_feed ? line.substr(0, line.size() - 1) : line);
    out += '\n';
    if (!has_feed) {
        out += "\\ No newline at end of file\n";
    }
}

void append_header(DiffOut& out, std::string_view old_name, std::string_view new_name) {
    out += "--- ";
    append_escaped(out, old_name, Backslash::kept);
    out += "\n+++ ";
    append_escaped(out, new_name, Backslash::kept);
    out += '\n';
}

void append_hunk_header(DiffOut& out, std::size_t old_first, std::size_t old_count, std::size_t new_first,
                        std::size_t new_count) {
    out += "@@ -" + line_range(old_first, old_count) + " +" + line_range(new_first, new_count) + " @@\n";
}

// Groups the script into hunks: each change with up to three kept lines around it, two changes
// sharing a hunk when at most six kept lines lie between them.
void append_hunks(DiffOut& out, const std::vector<Edit>& edits, const std::vector<std::string_view>& old_lines,
                  const std::vector<std::string_view>& new_lines) {
    std::size_t at = 0;
    std::size_t old_at = 0;
    std::size_t new_at = 0;
    while (at < edits.size()) {
        if (edits[at] == Edit::keep) {
            ++at, ++old_at, ++new_at;
            continue;
        }
        const std::size_t lead = std::min({kContextLines, old_at, new_at, at});
        std::size_t end = at;
        for (;;) {
            while (end < edits.size() && edits[end] != Edit::keep) {
                ++end;
            }
            std::size_t kept = 0;
            while (end + kept < edits.size() && edits[end + kept] == Edit::keep) {
                ++kept;
            }
            if (end + kept == edits.size() || kept > 2 * kContextLines) {
                end += std::min(kept, kContextLines);
                break;
            }
            end += kept;
        }
        const std::size_t start = at - lead;
        const std::size_t old_first = old_at - lead;
        const std::size_t new_first = new_at - lead;
        std::size_t old_count = 0;
        std::size_t new_count = 0;
        for (std::size_t i = start; i < end; ++i) {
            old_count += edits[i] != Edit::insert ? 1 : 0;
            new_count += edits[i] != Edit::remove ? 1 : 0;
        }
        append_hunk_header(out, old_first, old_count, new_first, new_count);
        std::size_t old_line = old_first;
        std::size_t new_line = new_first;
        for (std::size_t i = start; i < end; ++i) {
            switch (edits[i]) {
                case Edit::keep:
                    append_line(out, ' ', old_lines[old_line++]);
                    ++new_line;
                    break;
                case Edit::remove:
                    append_line(out, '-', old_lines[old_line++]);
                    break;
                case Edit::insert:
                    append_line(out, '+', new_lines[new_line++]);
                    break;
            }
        }
        at = end;
        old_at = old_line;
        new_at = new_line;
    }
}

// The fallback for texts too large to hold line by line: every old line, then every new one.
void append_block_replace(DiffOut& out, std::string_view old_text, std::string_view new_text) {
    append_hunk_header(out, 0, count_lines(old_text), 0, count_lines(new_text));
    for (auto [text, mark] : {std::pair{old_text, '-'}, std::pair{new_text, '+'}}) {
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
            append_line(out, mark, text.substr(0, length));
            text.remove_prefix(length);
        }
    }
}

}  // namespace

platform::Status write_unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                                    std::string_view new_name,
                                    const std::function<platform::Status(std::string_view)>& write) {
    if (old_text == new_text) {
        return {};
    }
    DiffOut out(write);
    append_header(out, old_name, new_name);
    if (count_lines(old_text) + count_lines(new_text) > kLineBound) {
        append_block_replace(out, old_text, new_text);
        return out.finish();
    }
    const std::vector<std::string_view> old_lines = split_lines(old_text);
    const std::vector<std::string_view> new_lines = split_lines(new_text);
    const auto [old_numbers, new_numbers] = number_lines(old_lines, new_lines);
    append_hunks(out, edit_script(old_numbers, new_numbers), old_lines, new_lines);
    return out.finish();
}

std::string unified_diff(std::string_view old_text, std::string_view new_text, std::string_view old_name,
                         std::string_view new_name) {
    std::string diff;
    (void)write_unified_diff(old_text, new_text, old_name, new_name, [&diff](std::string_view piece) {
        diff += piece;
        return platform::Status{};
    });
    return diff;
}

namespace {

std::string escaped_for_display(std::string_view text, Backslash backslash) {
    std::string escaped;
    const std::function<platform::Status(std::string_view)> keep = [&escaped](std::string_view piece) {
        escaped += piece;
        return platform::Status{};
    };
    DiffOut out(keep);
    append_escaped(out, text, backslash);
    (void)out.finish();
    return escaped;
}

}  // namespace

std::string escape_for_display(std::string_view text) { return escaped_for_display(text, Backslash::escaped); }

std::string escape_name_for_display(std::string_view name) { return escaped_for_display(name, Backslash::kept); }

}  // namespace golden
