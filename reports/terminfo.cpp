/*
 * Finds a compiled terminal description by name, decodes the capabilities needed for colour and
 * writes them to a stream as escape sequences. Loading walks the candidate paths in order and
 * takes the first file that is small, readable and parses. EscapeSequenceTerminal then expands the
 * stored strings and strips their padding marks each time a colour is set or reset. Malformed file
 * data gives nullopt, so the search can go on, while a string that cannot be expanded becomes an
 * InvalidData error. Expansion state lives for one call, so no sequence affects the next.
 */
#include "reports/terminfo.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/path_list.h"

namespace golden {
namespace {

// The first 16-bit word of a description tells how wide its numbers are: 16 bits with the legacy
// value, 32 with the other. Octal 0432 is 0x011A, stored as the bytes 1A 01.
constexpr int kLegacyMagic = 0432;
constexpr int kExtendedNumberMagic = 01036;

// Positions of the capabilities in the standard capability order.
constexpr std::size_t kColorsIndex = 13;
constexpr std::size_t kResetAttributesIndex = 39;
constexpr std::size_t kSetForegroundIndex = 359;
constexpr std::size_t kSetBackgroundIndex = 360;

// Real descriptions are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxDescriptionSize = 1 << 16;

// Reads forward over borrowed bytes, which must outlive it. A read that would pass the end returns
// nullopt and leaves the position alone, so a later read of the same size or larger fails too.
class LittleEndianReader {
public:
    explicit LittleEndianReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<int> signed16() {
        if (remaining() < 2) {
            return std::nullopt;
        }
        // The cast to 16 bits brings back the sign: the bytes FF FF make 65535, which becomes -1,
        // the mark of an absent capability.
        auto value = static_cast<std::int16_t>(byte(0) | (byte(1) << 8));
        position_ += 2;
        return value;
    }
    std::optional<int> signed32() {
        if (remaining() < 4) {
            return std::nullopt;
        }
        auto value = static_cast<std::int32_t>(byte(0) | (byte(1) << 8) | (byte(2) << 16) |
                                               (static_cast<std::uint32_t>(byte(3)) << 24));
        position_ += 4;
        return value;
    }
    std::optional<std::string_view> take(std::size_t count) {
        if (remaining() < count) {
            return std::nullopt;
        }
        auto piece = bytes_.substr(position_, count);
        position_ += count;
        return piece;
    }
    std::size_t position() const { return position_; }

private:
    // Cannot wrap below zero, because the position moves only after a length check.
    std::size_t remaining() const { return bytes_.size() - position_; }
    // Goes through unsigned char, as a plain char may be signed and would then spread its sign
    // over the higher bytes when shifted and combined.
    std::uint32_t byte(std::size_t offset) const { return static_cast<unsigned char>(bytes_[position_ + offset]); }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

// Cuts the names at the first NUL, then splits them at each bar: "xterm|X terminal" gives two
// names.
std::vector<std::string> split_names(std::string_view names) {
    auto end = names.find('\0');
    if (end != std::string_view::npos) {
        names = names.substr(0, end);
    }
    std::vector<std::string> result;
    std::size_t start = 0;
    // The comparison includes the end so that the last name is taken, even an empty one: "a|"
    // gives "a" and an empty name, and empty input gives one empty name.
    while (start <= names.size()) {
        auto bar = names.find('|', start);
        if (bar == std::string_view::npos) {
            bar = names.size();
        }
        result.emplace_back(names.substr(start, bar - start));
        start = bar + 1;
    }
    return result;
}

// A string capability from its offset; nullopt for absent or cancelled ones. Sets `malformed`
// when the offset leads outside the string table.
std::optional<std::string> string_at(const std::vector<int>& offsets, std::size_t index, std::string_view table,
                                     bool& malformed) {
    // An index past the table is no error: a description may stop early, and the capabilities
    // after that point count as absent.
    if (index >= offsets.size() || offsets[index] < 0) {
        return std::nullopt;
    }
    auto offset = static_cast<std::size_t>(offsets[index]);
    // The string must also end in a NUL inside the table; without one it would run on past the
    // table, so that counts as malformed too.
    auto end = offset < table.size() ? table.find('\0', offset) : std::string_view::npos;
    if (end == std::string_view::npos) {
        malformed = true;
        return std::nullopt;
    }
    return std::string(table.substr(offset, end - offset));
}

// The name becomes the last part of a path. A slash or a dot name could lead out of the searched
// directory, and an empty name would have no first character for candidate_files to use.
bool is_safe_terminal_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The order is the priority, since callers take the first match: TERMINFO, the home directory,
// TERMINFO_DIRS, then the system directories. A directory may appear twice, which only repeats a
// lookup.
std::vector<std::filesystem::path> search_directories(const platform::EnvLookup& env) {
    std::vector<std::filesystem::path> directories;
    if (auto terminfo = env("TERMINFO"); terminfo && !terminfo->empty()) {
        directories.emplace_back(*terminfo);
    }
    if (auto home = env("HOME"); home && !home->empty()) {
        directories.emplace_back(std::filesystem::path(*home) / ".terminfo");
    }
    if (auto dirs = env("TERMINFO_DIRS")) {
        std::string_view rest = *dirs;
        while (true) {
            auto separator = rest.find(platform::kPathListSeparator);
            auto entry = rest.substr(0, separator);
            // An empty entry stands for the system directory, so a list of "a", nothing and "b"
            // searches /usr/share/terminfo between the two. A variable that is set but empty gives
            // that one entry.
            directories.emplace_back(entry.empty() ? std::string_view("/usr/share/terminfo") : entry);
            if (separator == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(separator + 1);
        }
    }
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        directories.emplace_back(system);
    }
    return directories;
}

std::vector<std::filesystem::path> candidate_files(std::string_view name, const platform::EnvLookup& env) {
    std::vector<std::filesystem::path> candidates;
    if (!is_safe_terminal_name(name)) {
        return candidates;
    }
    // Room for two hex digits and the NUL; the cast to unsigned char below keeps the value within
    // ff.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(name[0]));
    for (const auto& directory : search_directories(env)) {
        // Databases file entries under the first letter or under its hex code, so "xterm" is
        // looked for as x/xterm and then as 78/xterm in each directory.
        candidates.push_back(directory / std::string(1, name[0]) / std::string(name));
        candidates.push_back(directory / hex / std::string(name));
    }
    return candidates;
}

// Checked before a file is read, so that a directory, a device or a huge file is passed over. The
// error_code overloads turn a missing or unreadable path into false where the others would throw.
bool is_small_regular_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    auto size = std::filesystem::file_size(path, error);
    return !error && size <= kMaxDescriptionSize;
}

// The stack machine of parameterised strings. Numbers and texts share one stack; popping the
// wrong kind, or from an empty stack, gives 0 or the empty text.
class ParameterExpander {
public:
    // Parameters not given stay 0 and those after the ninth are ignored. The text is only viewed,
    // so it must outlive the expander.
    ParameterExpander(std::string_view text, const std::vector<int>& parameters) : text_(text) {
        for (std::size_t i = 0; i < parameters.size() && i < params_.size(); ++i) {
            params_[i] = parameters[i];
        }
    }

    // Copies plain characters and hands each %-code to step; one bad code drops the whole result,
    // so no partial sequence gets out. It can run once per object, as the position stays at the
    // end and the output is moved away.
    std::optional<std::string> run() {
        while (position_ < text_.size()) {
            char c = text_[position_++];
            if (c != '%') {
                output_.push_back(c);
                continue;
            }
            if (!step()) {
                return std::nullopt;
            }
        }
        return std::move(output_);
    }

private:
    struct Value {
        bool is_text = false;
        int number = 0;
        std::string text;
    };

    static constexpr int kMaxFieldSize = 10000;
    // Colour sequences are a few bytes; a description asking for more is not a real one.
    static constexpr std::size_t kMaxOutputSize = 1 << 16;

    bool at_end() const { return position_ >= text_.size(); }
    char next() { return text_[position_++]; }

    void push(int number) { stack_.push_back(Value{false, number, {}}); }
    void push(std::string text) { stack_.push_back(Value{true, 0, std::move(text)}); }
    int pop_number() {
        if (stack_.empty()) {
            return 0;
        }
        Value top = std::move(stack_.back());
        stack_.pop_back();
        return top.is_text ? 0 : top.number;
    }
    std::string pop_text() {
        if (stack_.empty()) {
            return {};
        }
        Value top = std::move(stack_.back());
        stack_.pop_back();
        return top.is_text ? std::move(top.text) : std::string();
    }

    // One %-code, the '%' already consumed.
    bool step() {
        std::size_t start = position_;
        std::string flags;
        if (!read_conversion_flags(flags)) {
            return false;
        }
        if (at_end()) {
            return false;
        }
        char code = next();
        if (code == 'd' || code == 'o' || code == 'x' || code == 'X' || code == 's') {
            return format(flags, code);
        }
        // The position is one past the code, so this holds only if nothing stood between the '%'
        // and the code. "%p1" passes, while "%3p1" is refused because the 3 was read as a width.
        if (position_ - 1 != start) {
            return false;  // flags or width before a code that takes none
        }
        return operation(code);
    }

    // [:][flags][width][.precision]: '-' and '+' count as flags only after ':', since alone they
    // are the subtraction and addition codes.
    bool read_conversion_flags(std::string& flags) {
        bool colon = false;
        if (!at_end() && text_[position_] == ':') {
            colon = true;
            ++position_;
        }
        while (!at_end()) {
            char c = text_[position_];
            if (c == '#' || c == ' ' || (colon && (c == '-' || c == '+'))) {
                flags.push_back(c);
                ++position_;
            } else {
                break;
            }
        }
        // Leading zeros are kept as typed, so "%02d" reaches the formatter with its zero padding.
        if (!read_digits(flags)) {
            return false;
        }
        if (!at_end() && text_[position_] == '.') {
            flags.push_back('.');
            ++position_;
            if (!read_digits(flags)) {
                return false;
            }
        }
        return true;
    }

    bool read_digits(std::string& flags) {
        int value = 0;
        while (!at_end() && text_[position_] >= '0' && text_[position_] <= '9') {
            value = value * 10 + (text_[position_] - '0');
            // Tested after each digit, so the value cannot overflow however many digits follow,
            // and a width cannot ask for a huge field.
            if (value > kMaxFieldSize) {
                return false;
            }
            flags.push_back(text_[position_++]);
        }
        return true;
    }

    bool format(const std::string& flags, char code) {
        // The flags can hold only '#', space, '-', '+', digits and '.', and the code is one of
        // five letters. The pattern therefore has exactly one conversion, matching the one
        // argument passed.
        std::string pattern = "%" + flags + code;
        int length = 0;
        std::string piece;
        if (code == 's') {
            std::string text = pop_text();
            // The first call only measures. The buffer then gets one extra byte for the NUL that
            // snprintf writes, and the resize below drops it again: 42 under "%d" measures 2, is
            // written into 3 bytes and ends as 2.
            length = std::snprintf(nullptr, 0, pattern.c_str(), text.c_str());
            if (length < 0) {
                return false;
            }
            piece.resize(static_cast<std::size_t>(length) + 1);
            std::snprintf(piece.data(), piece.size(), pattern.c_str(), text.c_str());
        } else {
            int number = pop_number();
            length = std::snprintf(nullptr, 0, pattern.c_str(), number);
            if (length < 0) {
                return false;
            }
            piece.resize(static_cast<std::size_t>(length) + 1);
            std::snprintf(piece.data(), piece.size(), pattern.c_str(), number);
        }
        piece.resize(static_cast<std::size_t>(length));
        if (output_.size() + piece.size() > kMaxOutputSize) {
            return false;
        }
        output_ += piece;
        return true;
    }

    bool operation(char code) {
        switch (code) {
            case '%':
                output_.push_back('%');
                return true;
            case 'c': {
                auto character = static_cast<char>(pop_number());
                // A NUL would end the sequence early for C-string consumers; 0200 is the usual stand-in.
                output_.push_back(character == '\0' ? '\200' : character);
                return true;
            }
            case 'p': {
                if (at_end()) {
                    return false;
                }
                char digit = next();
                if (digit < '1' || digit > '9') {
                    return false;
                }
                // Digits 1 to 9 map to slots 0 to 8, so "%p1" pushes the first parameter.
                push(params_[static_cast<std::size_t>(digit - '1')]);
                return true;
            }
            case 'P':
                return variable(true);
            case 'g':
                return variable(false);
            case '\'': {
                // The position is at the quoted character, and the closing quote must come right
                // after it: "%'A'" pushes 65.
                if (position_ + 1 >= text_.size() || text_[position_ + 1] != '\'') {
                    return false;
                }
                push(static_cast<int>(static_cast<unsigned char>(text_[position_])));
                position_ += 2;
                return true;
            }
            case '{':
                return integer_constant();
            case 'l':
                push(static_cast<int>(pop_text().size()));
                return true;
            case 'i':
                // Turns zero-based positions into one-based ones. It changes the parameters
                // themselves, so a value already pushed keeps its old number.
                ++params_[0];
                ++params_[1];
                return true;
            case '!':
                push(pop_number() == 0 ? 1 : 0);
                return true;
            case '~':
                push(~pop_number());
                return true;
            // These only mark where a conditional begins and ends; skip_branch is what looks for
            // them.
            case '?':
            case ';':
                return true;
            case 't':
                // A true condition just runs on into the next part. A false one continues after
                // the matching %e, where another condition may follow, so else-if chains need no
                // code of their own.
                if (pop_number() == 0) {
                    skip_branch(true);
                }
                return true;
            case 'e':
                // Reached by running, this %e ends a branch that was taken, so everything up to
                // the closing %; is passed over.
                skip_branch(false);
                return true;
            default:
                return binary(code);
        }
    }

    bool binary(char code) {
        // Unknown codes are turned away before anything is popped.
        switch (code) {
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '>':
            case '<':
            case 'A':
            case 'O':
                break;
            default:
                return false;
        }
        // The right operand was pushed last and so comes off first: "%{7}%{2}%-" gives 5. The work
        // is done in long long, where no sum or product of two ints can overflow.
        auto right = static_cast<long long>(pop_number());
        auto left = static_cast<long long>(pop_number());
        long long result = 0;
        switch (code) {
            case '+':
                result = left + right;
                break;
            case '-':
                result = left - right;
                break;
            case '*':
                result = left * right;
                break;
            case '/':
                // Dividing by zero gives 0, as does the remainder below, so a description cannot
                // stop the program this way.
                result = right != 0 ? left / right : 0;
                break;
            case 'm':
                result = right != 0 ? left % right : 0;
                break;
            case '&':
                result = left & right;
                break;
            case '|':
                result = left | right;
                break;
            case '^':
                result = left ^ right;
                break;
            case '=':
                result = left == right;
                break;
            case '>':
                result = left > right;
                break;
            case '<':
                result = left < right;
                break;
            case 'A':
                result = left && right;
                break;
            case 'O':
                result = left || right;
                break;
        }
        // Keeps the low 32 bits, so a result too large for int wraps round: 2147483647 + 1 becomes
        // -2147483648.
        push(static_cast<int>(static_cast<std::uint32_t>(result)));
        return true;
    }

    // Lower-case names use slots 0 to 25 and upper-case ones 26 to 51, so 'B' is slot 27. Both
    // kinds start at 0 in each expander, and reading one that was never stored gives 0.
    bool variable(bool store) {
        if (at_end()) {
            return false;
        }
        char name = next();
        int* slot = nullptr;
        if (name >= 'a' && name <= 'z') {
            slot = &variables_[static_cast<std::size_t>(name - 'a')];
        }
        if (name >= 'A' && name <= 'Z') {
            slot = &variables_[26 + static_cast<std::size_t>(name - 'A')];
        }
        if (slot == nullptr) {
            return false;
        }
        if (store) {
            *slot = pop_number();
        } else {
            push(*slot);
        }
        return true;
    }

    bool integer_constant() {
        long long value = 0;
        bool any = false;
        while (!at_end() && text_[position_] >= '0' && text_[position_] <= '9') {
            value = value * 10 + (text_[position_++] - '0');
            // Tested after each digit, so the long long cannot overflow. The constant has no sign
            // and needs at least one digit: "%{}" fails.
            if (value > INT32_MAX) {
                return false;
            }
            any = true;
        }
        if (!any || at_end() || next() != '}') {
            return false;
        }
        push(static_cast<int>(value));
        return true;
    }

    // Skips to the matching %; (or, for a false %t, to the matching %e), minding nested %?.
    void skip_branch(bool stop_at_else) {
        int depth = 0;
        while (position_ < text_.size()) {
            // The '%' and the character after it are consumed as a pair, so in "%%e" the second
            // '%' does not start an %e. If no match is found, the skip runs to the end of the
            // text, which ends the expansion without an error.
            if (text_[position_++] != '%' || position_ >= text_.size()) {
                continue;
            }
            char code = text_[position_++];
            if (code == '?') {
                ++depth;
            } else if (code == ';') {
                if (depth == 0) {
                    return;
                }
                --depth;
            } else if (code == 'e' && depth == 0 && stop_at_else) {
                return;
            }
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::array<int, 9> params_{};
    std::array<int, 52> variables_{};
    std::vector<Value> stack_;
    std::string output_;
};

platform::IoError unexpandable(std::string_view capability) {
    return platform::IoError::with_text(
        platform::ErrorKind::InvalidData,
        "the terminal description's " + std::string(capability) + " sequence cannot be expanded");
}

}  // namespace

// Reads the sections in file order, as each one starts where the last ended: header, names,
// booleans, numbers, string offsets, string table. Bytes after the table are ignored.
std::optional<TerminalDescription> parse_terminal_description(std::string_view bytes) {
    LittleEndianReader reader(bytes);
    auto magic = reader.signed16();
    if (!magic || (*magic != kLegacyMagic && *magic != kExtendedNumberMagic)) {
        return std::nullopt;
    }
    bool wide_numbers = *magic == kExtendedNumberMagic;
    auto names_size = reader.signed16();
    auto boolean_count = reader.signed16();
    auto number_count = reader.signed16();
    auto string_count = reader.signed16();
    auto table_size = reader.signed16();
    // Testing the last field for presence covers the five before it: once a 16-bit read fails, the
    // position stays put and the later ones fail as well. The counts must not be negative, since
    // some are cast to an unsigned size below.
    if (!table_size || *names_size <= 0 || *boolean_count < 0 || *number_count < 0 || *string_count < 0 ||
        *table_size < 0) {
        return std::nullopt;
    }

    TerminalDescription description;
    auto names = reader.take(static_cast<std::size_t>(*names_size));
    if (!names || !reader.take(static_cast<std::size_t>(*boolean_count))) {
        return std::nullopt;
    }
    description.names = split_names(*names);
    // The numbers start at an even offset, so one filler byte is skipped when needed: 12 header
    // bytes, 5 of names and 2 booleans end at 19, and the numbers begin at 20.
    if (reader.position() % 2 != 0 && !reader.take(1)) {
        return std::nullopt;
    }

    for (int i = 0; i < *number_count; ++i) {
        // Each number is read even though one is kept, because the offsets begin right after the
        // last.
        auto number = wide_numbers ? reader.signed32() : reader.signed16();
        if (!number) {
            return std::nullopt;
        }
        // A negative count means absent, so the colour count then stays unset.
        if (static_cast<std::size_t>(i) == kColorsIndex && *number >= 0) {
            description.colors = *number;
        }
    }
    std::vector<int> offsets;
    for (int i = 0; i < *string_count; ++i) {
        auto offset = reader.signed16();
        if (!offset) {
            return std::nullopt;
        }
        offsets.push_back(*offset);
    }
    auto table = reader.take(static_cast<std::size_t>(*table_size));
    if (!table) {
        return std::nullopt;
    }

    // Shared by the three lookups, so one bad offset rejects the description, while absent strings
    // just leave their fields unset.
    bool malformed = false;
    description.reset_attributes = string_at(offsets, kResetAttributesIndex, *table, malformed);
    description.set_foreground = string_at(offsets, kSetForegroundIndex, *table, malformed);
    description.set_background = string_at(offsets, kSetBackgroundIndex, *table, malformed);
    if (malformed) {
        return std::nullopt;
    }
    return description;
}

// Gives the first file that passes the type and size check, without opening it. Loading may settle
// on a later path if this file cannot be read or parsed.
std::optional<std::filesystem::path> find_terminal_description(std::string_view name, const platform::EnvLookup& env) {
    for (const auto& candidate : candidate_files(name, env)) {
        if (is_small_regular_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<TerminalDescription> load_terminal_description(std::string_view name, const platform::EnvLookup& env) {
    for (const auto& candidate : candidate_files(name, env)) {
        if (!is_small_regular_file(candidate)) {
            continue;
        }
        auto bytes = platform::read_file(candidate);
        if (!bytes) {
            // An unreadable file does not end the search; a later directory may hold a usable
            // copy.
            continue;
        }
        if (auto description = parse_terminal_description(bytes.value())) {
            return description;
        }
    }
    return std::nullopt;
}

// Needs no file. With colour number 2 the foreground string expands to "\x1b[32m", and the count
// of 8 allows the numbers 0 to 7.
TerminalDescription builtin_ansi_description() {
    TerminalDescription description;
    description.names = {"mintty"};
    description.colors = 8;
    description.set_foreground = "\x1b[3%p1%dm";
    description.set_background = "\x1b[4%p1%dm";
    description.reset_attributes = "\x1b[0m";
    return description;
}

std::optional<std::string> expand_parameters(std::string_view capability, const std::vector<int>& parameters) {
    return ParameterExpander(capability, parameters).run();
}

// Removes delay marks, which are notes on timing and not bytes to show: "\x1b[0m$<2>" becomes
// "\x1b[0m". A mark must start with a digit or a dot and be closed by '>', so "$<x>" stays as it
// is.
std::string strip_padding(std::string_view sequence) {
    std::string result;
    std::size_t i = 0;
    while (i < sequence.size()) {
        if (sequence.compare(i, 2, "$<") == 0) {
            std::size_t j = i + 2;
            bool has_delay =
                j < sequence.size() && (std::isdigit(static_cast<unsigned char>(sequence[j])) || sequence[j] == '.');
            while (has_delay && j < sequence.size() &&
                   (std::isdigit(static_cast<unsigned char>(sequence[j])) || sequence[j] == '.' || sequence[j] == '*' ||
                    sequence[j] == '/')) {
                ++j;
            }
            if (has_delay && j < sequence.size() && sequence[j] == '>') {
                i = j + 1;
                continue;
            }
        }
        // Also reached when something like a mark turns out not to be one. Only its '$' is copied
        // then, and the scan goes on with the next character.
        result.push_back(sequence[i++]);
    }
    return result;
}

EscapeSequenceTerminal::EscapeSequenceTerminal(std::unique_ptr<OutputStream> stream, TerminalDescription description)
    : stream_(std::move(stream)), description_(std::move(description)) {}

platform::Status EscapeSequenceTerminal::write(std::string_view bytes) { return stream_->write(bytes); }

platform::Status EscapeSequenceTerminal::flush() { return stream_->flush(); }

platform::Status EscapeSequenceTerminal::set_foreground(TerminalColor color) {
    auto number = static_cast<int>(color);
    // Colour is left out without an error if the terminal cannot show it, so the text still
    // appears. The background string is required as well, although only the foreground is written.
    // With 8 colours, number 7 passes and 8 does not.
    if (!description_.set_foreground || !description_.set_background || !description_.colors ||
        *description_.colors <= number) {
        return {};
    }
    auto sequence = expand_parameters(*description_.set_foreground, {number});
    if (!sequence) {
        return unexpandable("set-foreground");
    }
    // Padding is stripped after expansion, so a delay whose digits come from a parameter is
    // removed too.
    return stream_->write(strip_padding(*sequence));
}

platform::Status EscapeSequenceTerminal::reset() {
    if (!description_.reset_attributes) {
        return {};
    }
    // No parameters are given, so a %p code in the reset string would read 0.
    auto sequence = expand_parameters(*description_.reset_attributes, {});
    if (!sequence) {
        return unexpandable("attribute-reset");
    }
    return stream_->write(strip_padding(*sequence));
}

}  // namespace golden
