/*
 * Spells text, paths and whole commands so that a given reader (a POSIX shell, cmd.exe, PowerShell
 * or a Windows program's argument parsing) takes them back unchanged. The word functions each
 * serve one reader; command_line, windows_command_words and cmd_command_line join words into a
 * line. Where one reader hands the line to another, the spellings are nested, with the last
 * reader's applied first.
 */
#include "harness/shell_word.h"

#include <algorithm>
#include <cstdio>

#include "platform/utf8.h"

namespace golden {

std::string shell_word(std::string_view text) {
    constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:+,=@%-";
    // Empty text needs the quotes: bare, it would vanish from the line instead of being an empty
    // argument.
    if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            // Nothing is an escape within single quotes, so a quote closes them, stands escaped
            // and opens them again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string command_word(std::string word) {
    constexpr std::string_view kNameStart = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    constexpr std::string_view kName = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_0123456789";
    const std::size_t name_end = word.find_first_not_of(kName);
    if (word.empty() || kNameStart.find(word[0]) == std::string_view::npos || name_end == std::string::npos ||
        word[name_end] != '=') {
        return word;
    }
    // The unquoted start ends where a quoted part begins; it holds no quote itself.
    const std::size_t plain_end = std::min(word.find_first_of("'\"$"), word.size());
    // X=Y becomes 'X=Y'. In X="$(printf '\377')", as posix_sh_word_of_bytes spells it, only X= is
    // quoted, since single quotes around the rest would stop the substitution.
    return "'" + word.substr(0, plain_end) + "'" + word.substr(plain_end);
}

std::string command_line(const platform::ProcessCommand& command, std::string (*word_of_bytes)(std::string_view)) {
    std::string line;
    for (const auto& [name, value] : command.environment) {
        line += name + "=" + word_of_bytes(value) + " ";
    }
    line += command_word(word_of_bytes(command.program));
    for (const std::string& argument : command.arguments) {
        line += " " + word_of_bytes(argument);
    }
    return line;
}

std::string posix_sh_word_of_bytes(std::string_view bytes) {
    if (platform::is_valid_utf8(bytes)) {
        return shell_word(bytes);
    }
    std::string word;
    std::size_t text_start = 0;
    const auto end_text = [&](std::size_t at) {
        if (at > text_start) {
            word += shell_word(bytes.substr(text_start, at - text_start));
        }
    };
    for (std::size_t at = 0; at < bytes.size();) {
        const platform::Utf8Sequence sequence = platform::decode_utf8_sequence(bytes, at);
        if (sequence.valid) {
            at += sequence.length;
            continue;
        }
        // For a, the byte \xff and b, this adds a, the byte becomes "$(printf '\377')", and b is
        // added after the loop. A substitution drops trailing newlines, but a newline is valid
        // UTF-8 and so never goes through one.
        end_text(at);
        char escape[32];
        std::snprintf(escape, sizeof escape, "\"$(printf '\\%03o')\"", static_cast<unsigned char>(bytes[at]));
        word += escape;
        text_start = ++at;
    }
    end_text(bytes.size());
    return word;
}

std::string shell_word_of_bytes(std::string_view bytes) {
    if (platform::is_valid_utf8(bytes)) {
        return shell_word(bytes);
    }
    std::string quoted = "$'";
    for (std::size_t at = 0; at < bytes.size();) {
        const platform::Utf8Sequence sequence = platform::decode_utf8_sequence(bytes, at);
        if (!sequence.valid) {
            char escape[8];
            // Two digits are the most bash reads after \x, so a hex letter that follows in the
            // text is not taken into the byte.
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(bytes[at]));
            quoted += escape;
            at += 1;
            continue;
        }
        if (bytes[at] == '\'' || bytes[at] == '\\') {
            quoted += '\\';
        }
        quoted.append(bytes.substr(at, sequence.length));
        at += sequence.length;
    }
    return quoted + "'";
}

std::string cmd_escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (std::string_view("^&|<>()\"%").find(c) != std::string_view::npos) {
            escaped += '^';
        }
        escaped += c;
    }
    return escaped;
}

std::string cmd_quoted_path(std::string_view path) {
    // Within quotes cmd.exe expands %NAME% all the same; a caret works only outside them.
    std::string word = "\"";
    for (const char c : path) {
        // a%b becomes "a"^%"b": the quotes close before the caret and open again after the percent
        // sign.
        word += c == '%' ? std::string("\"^%\"") : std::string(1, c);
    }
    return word + "\"";
}

std::string windows_argument_word(std::string_view text) {
    constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:+,=@-\\";
    if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) {
        return std::string(text);
    }
    std::string word = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            // Held back, since their number depends on what follows: before a double quote one
            // backslash becomes three, before another character it stays one.
            ++backslashes;
            continue;
        }
        // Backslashes before a double quote are doubled, and the quote escaped.
        word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        word += c;
    }
    word.append(2 * backslashes, '\\');
    return word + "\"";
}

std::string windows_command_words(const platform::ProcessCommand& command) {
    std::string text = "\"" + command.program + "\"";
    for (const std::string& argument : command.arguments) {
        text += ' ';
        text += windows_argument_word(argument);
    }
    return text;
}

std::string cmd_command_line(const std::vector<std::pair<std::string, std::string>>& environment,
                             std::string_view program, const std::vector<std::string>& arguments) {
    // The line the inner cmd.exe reads: unquoted assignments, which take every character up to the
    // `&&`, and the program; the outer one, at the prompt, hands all of it on, escaped once more.
    std::string inner;
    for (const auto& [name, value] : environment) {
        // No blank goes before &&, since set would take it into the value. For X holding a&b this
        // gives set X=a^&b&& and, after the last escaping, set X=a^^^&b^&^&.
        inner += "set " + name + "=" + cmd_escaped(value) + "&& ";
    }
    inner += cmd_quoted_path(program);
    for (const std::string& argument : arguments) {
        // Quoted first for the program's own parsing, then escaped for the inner cmd.exe, which
        // removes its carets before the program gets the line.
        inner += " " + cmd_escaped(windows_argument_word(argument));
    }
    return "cmd /d /v:off /c " + cmd_escaped(inner);
}

std::string powershell_quoted(std::string_view text) {
    std::string quoted = "'";
    for (std::size_t at = 0; at < text.size(); ++at) {
        quoted += text[at];
        if (text[at] == '\'') {
            quoted += '\'';
        } else if (text.substr(at, 2) == "\xe2\x80" && at + 2 < text.size() &&
                   std::string_view("\x98\x99\x9a\x9b").find(text[at + 2]) != std::string_view::npos) {
            // The first byte is already in the result, so the other two complete the character and
            // all three then repeat it: U+2019 goes out as e2 80 99 e2 80 99.
            const std::string_view typographic = text.substr(at, 3);
            quoted.append(typographic.substr(1)).append(typographic);
            at += 2;
        }
    }
    return quoted + "'";
}

}  // namespace golden
