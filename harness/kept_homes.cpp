#include "harness/kept_homes.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "platform/files.h"
#include "platform/live_resources.h"
#include "runner/capture.h"

namespace golden {

namespace fs = std::filesystem;

namespace {

// Text with each % doubled, as a batch file spells a % that it does not expand.
std::string doubled_percents(std::string_view text) {
    std::string doubled;
    for (const char c : text) {
        doubled += c == '%' ? std::string_view("%%") : std::string_view(&c, 1);
    }
    return doubled;
}

// Text in a batch file as cmd.exe reads it back, quoted or not: a single % is doubled, every
// character that cmd.exe gives a meaning outside quotes is escaped with a caret, and a line break,
// which would end the line, is a blank.
std::string batch_text(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '%') {
            escaped += "%%";
        } else if (c == '\n' || c == '\r') {
            escaped += ' ';
        } else {
            if (std::string_view("^&|<>()\"").find(c) != std::string_view::npos) {
                escaped += '^';
            }
            escaped += c;
        }
    }
    return escaped;
}

// A command line in a batch file: a single % doubled, and the characters that cmd.exe gives a
// meaning escaped wherever its reading of the double quotes leaves them outside quotes, so that a
// quote inside an argument cannot open a way to a second command.
std::string batch_command(std::string_view line) {
    std::string escaped;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && std::string_view("^&|<>()").find(c) != std::string_view::npos) {
            escaped += '^';
        }
        escaped += doubled_percents(std::string_view(&c, 1));
    }
    return escaped;
}

// A path in double quotes in a batch file; a Windows path holds no double quote.
std::string batch_path(const fs::path& path) { return "\"" + doubled_percents(hint_path(path)) + "\""; }

// The checks a script repeats: all but the conditions, which it can only name.
std::size_t repeated_checks(const std::vector<ReplayRun>& runs) {
    std::size_t checks = 0;
    for (const ReplayRun& run : runs) {
        checks +=
            static_cast<std::size_t>(std::count_if(run.checks.begin(), run.checks.end(), [](const ReplayCheck& check) {
                return check.kind != ReplayCheck::Kind::condition;
            }));
    }
    return checks;
}

// Each check of the cmd.exe script, naming on standard error what it finds amiss and counting it.
std::string cmd_check_lines(const ReplayCheck& check) {
    const std::string run = std::to_string(check.run);
    const std::string said = "run " + run + ": ";
    const std::string counted = "& set /a failed+=1 >NUL)\r\n";
    switch (check.kind) {
        case ReplayCheck::Kind::exit_code:
            return "set \"ok=\"\r\nfor /f \"usebackq tokens=1\" %%c in (" + batch_path(check.file) +
                   ") do if \"%%c\"==\"%status" + run + "%\" set \"ok=1\"\r\nif not defined ok (>&2 echo " + said +
                   "the tool exited with %status" + run + "%, which " + batch_text(hint_path(check.file)) +
                   " does not hold." + counted;
        case ReplayCheck::Kind::standard_output:
            return "fc /b " + batch_path(check.file) + " \"%streams%\\" + run + ".out\" >NUL 2>NUL\r\n" +
                   "if errorlevel 1 (>&2 echo " + said + "standard output differs from " +
                   batch_text(hint_path(check.file)) + "." + counted;
        case ReplayCheck::Kind::standard_error_marker: {
            // find takes a quote in its string doubled; to cmd.exe each pair closes the quotes and
            // opens them again at once, so that nothing of the marker is outside them.
            std::string marker = "\"";
            for (const char c : check.text) {
                marker += c == '"' ? std::string("\"\"") : doubled_percents(std::string_view(&c, 1));
            }
            return "find " + marker + "\" \"%streams%\\" + run + ".err\" >NUL 2>NUL\r\n" +
                   "if errorlevel 1 (>&2 echo " + said + "standard error lacks " +
                   batch_text("\"" + check.text + "\"") + "." + counted;
        }
        case ReplayCheck::Kind::path_exists:
            return "if not exist " + batch_path(check.file) + " (>&2 echo " + said +
                   batch_text("`" + check.text + "` does not hold: " + hint_path(check.file) + " does not exist.") +
                   counted;
        case ReplayCheck::Kind::condition:
            break;
    }
    return ">&2 echo " + said + batch_text("`" + check.text + "` is not checked here.") + "\r\n";
}

// What the POSIX script's runs and checks use: a folder for the streams of its runs, removed
// however the script ends, and one function per kind of check, each naming what it finds amiss.
constexpr std::string_view kPosixReplaySupport =
    "streams=$(mktemp -d) || exit\n"
    "trap 'rm -rf -- \"$streams\"' EXIT\n"
    "trap 'exit 1' HUP INT TERM\n"
    "failed=0\n"
    "mismatch() {\n"
    "    printf '%s\\n' \"$1\" >&2\n"
    "    failed=$((failed + 1))\n"
    "}\n"
    "show() {\n"
    "    cat -- \"$streams/$1.out\"\n"
    "    cat -- \"$streams/$1.err\" >&2\n"
    "}\n"
    "check_exit() {\n"
    "    if ! expected=$(tr -d ' \\t\\r\\n' <\"$3\"); then\n"
    "        mismatch \"run $1: could not read $3.\"\n"
    "    elif ! [ \"$2\" -eq \"$expected\" ] 2>/dev/null; then\n"
    "        mismatch \"run $1: $3 holds exit code $expected; the tool exited with $2.\"\n"
    "    fi\n"
    "}\n"
    "check_stdout() {\n"
    "    cmp -s -- \"$2\" \"$streams/$1.out\" || mismatch \"run $1: standard output differs from $2.\"\n"
    "}\n"
    "check_stderr() {\n"
    "    case $(cat -- \"$streams/$1.err\"; echo .) in\n"
    "    *\"$2\"*) ;;\n"
    "    *) mismatch \"run $1: standard error lacks \\\"$2\\\".\" ;;\n"
    "    esac\n"
    "}\n"
    "check_exists() {\n"
    "    [ -e \"$2\" ] || mismatch \"run $1: \\`$3\\` does not hold: $2 does not exist.\"\n"
    "}\n"
    "not_repeated() {\n"
    "    printf '%s\\n' \"run $1: \\`$2\\` is not checked here.\" >&2\n"
    "}\n";

std::string posix_check_line(const ReplayCheck& check) {
    const std::string run = std::to_string(check.run);
    const std::string file = posix_sh_word_of_bytes(utf8_bytes(check.file));
    const std::string text = posix_sh_word_of_bytes(check.text);
    switch (check.kind) {
        case ReplayCheck::Kind::exit_code:
            return "check_exit " + run + " \"$status" + run + "\" " + file + "\n";
        case ReplayCheck::Kind::standard_output:
            return "check_stdout " + run + " " + file + "\n";
        case ReplayCheck::Kind::standard_error_marker:
            return "check_stderr " + run + " " + text + "\n";
        case ReplayCheck::Kind::path_exists:
            return "check_exists " + run + " " + file + " " + text + "\n";
        case ReplayCheck::Kind::condition:
            break;
    }
    return "not_repeated " + run + " " + text + "\n";
}

}  // namespace

std::string posix_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                   const std::vector<ReplayRun>& runs) {
    std::string script = "#!/bin/sh\n# The tool runs of " + std::string(case_name) +
                         ", in the order the suite ran them: the same program, arguments and\n"
                         "# sandbox variables, standard input at its end, the suite's working directory;\n"
                         "# after each, the checks the case made on it. Exits with 1 when one fails.\n"
                         "cd -- " +
                         posix_sh_word_of_bytes(working_directory) + " || exit\n" + std::string(kPosixReplaySupport);
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const std::string number = std::to_string(index + 1);
        script += command_line(runs[index].command, posix_sh_word_of_bytes) + " </dev/null >\"$streams/" + number +
                  ".out\" 2>\"$streams/" + number + ".err\"\nstatus" + number + "=$?\nshow " + number + "\n";
        for (const ReplayCheck& check : runs[index].checks) {
            script += posix_check_line(check);
        }
    }
    const std::string name = posix_sh_word_of_bytes(case_name);
    const std::size_t checks = repeated_checks(runs);
    return script + "if [ \"$failed\" -gt 0 ]; then\n    printf '%s fails: %s of " + std::to_string(checks) +
           " checks.\\n' " + name + " \"$failed\" >&2\n    exit 1\nfi\nprintf '%s passes: " + std::to_string(checks) +
           " checks.\\n' " + name + " >&2\n";
}

std::string cmd_reproduce_script(std::string_view case_name, std::string_view working_directory,
                                 const std::vector<ReplayRun>& runs) {
    const std::string directory = batch_path(platform::path_from_utf8(working_directory));
    std::string script = "@echo off\r\nrem The tool runs of " + std::string(case_name) +
                         ", in the order the suite ran them: the same program, arguments and\r\n"
                         "rem sandbox variables, standard input at its end, the suite's working directory;\r\n"
                         "rem after each, the checks the case made on it. Exits with 1 when one fails.\r\n"
                         "setlocal EnableExtensions DisableDelayedExpansion\r\n"
                         "set \"failed=1\"\r\n"
                         "set \"codepage=\"\r\n"
                         // Two cmd.exe started in the same second draw the same %RANDOM% numbers:
                         // the one whose name is taken tries the next ones.
                         "set \"tries=0\"\r\n"
                         ":streams\r\n"
                         "set /a tries+=1\r\n"
                         "set \"streams=%TEMP%\\reproduce-%RANDOM%-%RANDOM%\"\r\n"
                         "mkdir \"%streams%\" 2>NUL\r\n"
                         "if not errorlevel 1 goto made\r\n"
                         "if %tries% lss 20 goto streams\r\n"
                         ">&2 echo could not make a folder for the streams of the runs& set \"streams=\" & goto end\r\n"
                         ":made\r\n"
                         // The code page in use, given back at the end; the lines after chcp are read
                         // in UTF-8.
                         "chcp >\"%streams%\\codepage\"\r\n"
                         "for /f \"usebackq tokens=2 delims=:.\" %%p in (\"%streams%\\codepage\") do set "
                         "\"codepage=%%p\"\r\n"
                         "chcp 65001 >NUL\r\n"
                         "if not exist " +
                         directory.substr(0, directory.size() - 1) + "\\\" (>&2 echo " +
                         batch_text("the suite's working directory " + std::string(working_directory) + " is gone.") +
                         "& goto end)\r\ncd /d " + directory + "\r\nset \"failed=0\"\r\n";
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const platform::ProcessCommand& command = runs[index].command;
        const std::string number = std::to_string(index + 1);
        for (const auto& [name, value] : command.environment) {
            script += "set " + name + "=" + batch_text(value) + "\r\n";
        }
        script += batch_command(windows_command_words(command)) + " <NUL >\"%streams%\\" + number +
                  ".out\" 2>\"%streams%\\" + number + ".err\"\r\nset \"status" + number +
                  "=%errorlevel%\"\r\ntype \"%streams%\\" + number + ".out\"\r\ntype \"%streams%\\" + number +
                  ".err\" >&2\r\n";
        for (const ReplayCheck& check : runs[index].checks) {
            script += cmd_check_lines(check);
        }
    }
    const std::string name = batch_text(case_name);
    const std::string count = std::to_string(repeated_checks(runs));
    return script +
           ":end\r\nif defined streams rd /s /q \"%streams%\"\r\nif defined codepage chcp %codepage% >NUL\r\n" +
           "if %failed% GTR 0 (>&2 echo " + name + " fails: %failed% of " + count + " checks.& exit /b 1)\r\n" +
           ">&2 echo " + name + " passes: " + count + " checks.\r\nexit /b 0\r\n";
}

void KeptHomes::keep(std::string_view case_name, platform::TempDir home, const ReproduceScript& script) {
    const fs::path file = home.path() / script.file_name;
    platform::Status written;
    // Inside the home, which a run that ends meanwhile removes once this is done. The tool had the
    // home to itself: the script is made new, so that a link or a fifo it left under the name is
    // refused instead of written through or waited on.
    platform::live_resources().create_inside([&] {
        platform::Result<platform::OutputFile> made = platform::OutputFile::create_new(
            file, script.executable ? platform::NewFile::executable : platform::NewFile::plain);
        written = made ? made.value().write(script.text) : platform::Status(made.error());
    });
    if (!written) {
        print_to_standard_error("could not write " + hint_path(file) + ": " + written.error().message() + "\n");
    }
    const std::scoped_lock lock(mutex_);
    if (!named_) {
        homes_.push_back({std::string(case_name), std::move(home).keep()});
    }
}

std::string KeptHomes::notice() {
    const std::scoped_lock lock(mutex_);
    named_ = true;
    std::stable_sort(homes_.begin(), homes_.end(),
                     [](const KeptHome& a, const KeptHome& b) { return a.case_name < b.case_name; });
    std::string notice;
    for (const KeptHome& home : homes_) {
        notice += "kept the home of " + home.case_name + ": " + hint_path(home.path) + "\n";
    }
    return notice;
}

}  // namespace golden
