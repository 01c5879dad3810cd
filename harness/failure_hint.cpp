/*
 * Builds the text printed before a failure report: how each check missed, the case's runs, and how
 * to accept the new values or why that is refused. print_check_hint drives it: it writes each
 * mismatch to standard error through a TextSource, so that a large diff need not be held, then
 * prints the rest as one text and returns the start of the mismatches. Streams and long diffs are
 * cut by the same measure, kStreamExcerptBytes. The acceptance text relies on acceptance_refusal
 * having found a fix for every failure.
 */
#include "harness/failure_hint.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "harness/kept_homes.h"
#include "harness/project_paths.h"
#include "harness/shell_word.h"
#include "harness/unified_diff.h"
#include "platform/utf8.h"
#include "runner/capture.h"

namespace golden {

namespace {

// Case names are identifiers: no shell reads anything into them.
std::string case_arguments(const AcceptInvocation& invocation) {
    // The leading space lets the result follow the program directly: " --exact a b --show-output"
    // for cases a and b.
    std::string arguments = " --exact";
    for (const std::string& name : invocation.case_names) {
        arguments += " " + name;
    }
    return arguments + " --show-output";
}

std::size_t count_crlf(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

// Whether the texts are the same once every carriage return before a line feed is left out, compared
// in place: an output can be hundreds of megabytes.
bool same_without_cr_before_lf(std::string_view left, std::string_view right) {
    // Only a carriage return directly before a line feed is skipped. A lone one, or one that ends
    // the text, is compared like other bytes: "a\r\n" matches "a\n", but "a\r\r\n" does not.
    const auto skip_cr_before_lf = [](std::string_view text, std::size_t at) {
        return at + 1 < text.size() && text[at] == '\r' && text[at + 1] == '\n' ? at + 1 : at;
    };
    std::size_t in_left = 0;
    std::size_t in_right = 0;
    while (true) {
        in_left = skip_cr_before_lf(left, in_left);
        in_right = skip_cr_before_lf(right, in_right);
        // The texts match only if both end in the same step; if one goes on, they differ in more
        // than line endings.
        if (in_left == left.size() || in_right == right.size()) {
            return in_left == left.size() && in_right == right.size();
        }
        if (left[in_left] != right[in_right]) {
            return false;
        }
        ++in_left;
        ++in_right;
    }
}

// Where a cut of `bytes` at `at` lands on a sequence boundary: a continuation byte is never the
// first one kept.
std::size_t sequence_boundary(std::string_view bytes, std::size_t at) {
    // Steps back from a continuation byte (10xxxxxx) to the lead byte, so the sequence falls
    // wholly behind the cut: with é at 2047 and 2048, a cut at 2048 becomes 2047. A cut at the
    // very end stays, as no byte is there to read.
    while (at > 0 && at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) {
        --at;
    }
    return at;
}

// The first and the last bytes of a diff, and its size: all that the cut of a long one looks at.
struct DiffEnds {
    // 4104 bytes: enough for a whole diff of up to 4096, and a few more, so that cut_diff can look
    // at the byte before the last 2048 and StreamedDiff can answer a request for 4097.
    static constexpr std::size_t kKept = 2 * kStreamExcerptBytes + 8;

    std::string head;
    std::string tail;
    std::size_t size = 0;
};

DiffEnds diff_ends(std::string_view golden, std::string_view actual, std::string_view golden_name) {
    DiffEnds ends;
    (void)write_unified_diff(golden, actual, golden_name, "actual", [&ends](std::string_view piece) {
        ends.size += piece.size();
        if (ends.head.size() < DiffEnds::kKept) {
            ends.head += piece.substr(0, DiffEnds::kKept - ends.head.size());
        }
        // A piece this large holds the whole new tail by itself, so what was kept before it is
        // dropped.
        if (piece.size() >= DiffEnds::kKept) {
            ends.tail.assign(piece.substr(piece.size() - DiffEnds::kKept));
        } else {
            ends.tail += piece;
            // Trimming waits until the tail has passed twice its size, so that many small pieces
            // do not each move it. The tail thus holds the last 4104 bytes or more, or the whole
            // diff when it is shorter.
            if (ends.tail.size() > 2 * DiffEnds::kKept) {
                ends.tail.erase(0, ends.tail.size() - DiffEnds::kKept);
            }
        }
        return platform::Status{};
    });
    return ends;
}

// The long diff of a golden file that the hint shows whole against an output: written where the
// hint goes each time it is asked, never held, as an output can be hundreds of megabytes; only its
// start is kept, for the annotation's lead, from the pass that learned its size.
class StreamedDiff final : public TextSource {
public:
    // Takes over the head that diff_ends kept, 4104 bytes at most. The two texts are shared, so
    // they live as long as the source does.
    StreamedDiff(std::shared_ptr<const std::string> golden, std::shared_ptr<const std::string> actual,
                 std::string golden_name, DiffEnds ends)
        : golden_(std::move(golden)),
          actual_(std::move(actual)),
          golden_name_(std::move(golden_name)),
          size_(ends.size),
          start_(std::move(ends.head)) {}

    std::size_t size() const override { return size_; }
    platform::Status write(const PieceWrite& write) const override {
        return write_unified_diff(*golden_, *actual_, golden_name_, "actual", write);
    }
    // LeadLines asks for 4097 bytes at most, which the kept start covers for a diff long enough to
    // be streamed; a larger request than the start holds goes to the base class.
    std::string start(std::size_t at_most) const override {
        return at_most <= start_.size() ? start_.substr(0, at_most) : TextSource::start(at_most);
    }

private:
    std::shared_ptr<const std::string> golden_;
    std::shared_ptr<const std::string> actual_;
    std::string golden_name_;
    std::size_t size_ = 0;
    std::string start_;
};

// A diff that shows much of a long golden file is cut as a stream excerpt is: its first and last
// kStreamExcerptBytes, at line ends where a line ends within them, and how many bytes lie between.
std::string cut_diff(const DiffEnds& ends) {
    // Needs a diff of more than 4096 bytes, as output_mismatch_source ensures; in a shorter one
    // the two ends would overlap.
    const std::string_view head = ends.head;
    const std::string_view tail = ends.tail;
    // Where the kept tail starts in the whole diff.
    const std::size_t base = ends.size - tail.size();
    // The last line feed within the first 2048 bytes ends the head and is kept with it; a first
    // line longer than that is cut between characters instead.
    const std::size_t feed_in_head = head.rfind('\n', kStreamExcerptBytes - 1);
    const std::size_t head_end =
        feed_in_head == std::string::npos ? sequence_boundary(head, kStreamExcerptBytes) : feed_in_head + 1;
    // The diff ends with a line feed: the tail starts after the one before it, or inside a long line.
    const std::size_t feed_before_tail = tail.find('\n', ends.size - kStreamExcerptBytes - 1 - base);
    // The search can run on to the diff's closing line feed. Nothing follows that one, so the tail
    // then falls back to about the last 2048 bytes. For 10000 bytes with base 5896 the search
    // starts at 2055 in the tail, 7951 in the diff; a feed there makes the tail exactly 2048
    // bytes.
    const std::size_t tail_start = base + feed_before_tail + 1 < ends.size
                                       ? feed_before_tail + 1
                                       : sequence_boundary(tail, ends.size - kStreamExcerptBytes - base);
    std::string cut(head.substr(0, head_end));
    // A head cut inside a long line gets a line feed, so that the note on the left-out bytes
    // stands on a line of its own.
    if (!cut.ends_with('\n')) {
        cut += '\n';
    }
    // Both ends are counted in the whole diff: a head_end of 2000 and a tail at 5896 + 2056 = 7952
    // leave out 5952 bytes.
    return cut + "... " + std::to_string(base + tail_start - head_end) + " bytes left out ...\n" +
           std::string(tail.substr(tail_start));
}

// How a run's standard output differs from its golden file, as output_mismatch says it.
std::shared_ptr<const TextSource> output_mismatch_source(std::shared_ptr<const std::string> golden,
                                                         std::shared_ptr<const std::string> actual,
                                                         std::string_view golden_name) {
    // Texts that differ in more than line endings get a diff. For the others a diff would show
    // lines that look alike, so one sentence says which side holds CRLF.
    if (!same_without_cr_before_lf(*golden, *actual)) {
        DiffEnds ends = diff_ends(*golden, *actual, golden_name);
        // A short diff is all in its head.
        if (ends.size <= 2 * kStreamExcerptBytes) {
            return text_source(std::move(ends.head));
        }
        // A small golden file against a large output keeps its whole diff, streamed rather than
        // built in memory; with a larger golden file the diff is cut.
        if (golden->size() <= 2 * kStreamExcerptBytes) {
            return std::make_shared<const StreamedDiff>(std::move(golden), std::move(actual), std::string(golden_name),
                                                        std::move(ends));
        }
        return text_source(cut_diff(ends));
    }
    const std::size_t golden_crlf = count_crlf(*golden);
    const std::size_t actual_crlf = count_crlf(*actual);
    std::string sides;
    // As the check failed, the texts differ, and by now only in carriage returns: if one side has
    // no CRLF, the other must have some. Both have one in "a\r\nb\n" against "a\nb\r\n", which
    // gives the third sentence.
    if (golden_crlf == 0) {
        sides = "the output ends its lines with CRLF, the golden file with LF";
    } else if (actual_crlf == 0) {
        sides = "the golden file ends its lines with CRLF, the output with LF";
    } else {
        sides = "both hold CRLF line endings, in different lines";
    }
    return text_source("standard output differs from " + escape_name_for_display(golden_name) +
                       " only in line endings: " + sides + ".\n");
}

// An empty text adds nothing, and a final line feed adds no blank line. last_part is false for the
// head of a cut stream, whose broken last line is not the end of the file.
void append_lines(std::string& out, std::string_view text, bool last_part) {
    while (!text.empty()) {
        const std::size_t feed = text.find('\n');
        const std::string_view line = text.substr(0, feed);
        out += "    | " + escape_for_display(line) + "\n";
        if (feed == std::string_view::npos) {
            if (last_part) {
                out += "    \\ No newline at end of file\n";
            }
            return;
        }
        text.remove_prefix(feed + 1);
    }
}

std::string status_text(const RecordedRun& run) {
    if (run.crash) {
        return run.crash->ending();
    }
    return run.exit_code ? "exit status " + std::to_string(*run.exit_code) : std::string("ended by a signal");
}

std::string stream_section(std::string_view name, const StreamExcerpt& excerpt) {
    // The stream's full length is put together again from the parts: 2047 + 10002 + 2048 gives
    // 14097 bytes.
    const std::size_t size = excerpt.head.size() + excerpt.left_out + excerpt.tail.size();
    if (size == 0) {
        return "  " + std::string(name) + ": nothing\n";
    }
    return "  " + std::string(name) + ", " + std::to_string(size) + " bytes:\n" + stream_display(excerpt);
}

// An earlier run that no check judges but that did not succeed may be why a later one fails.
std::optional<std::size_t> unsuccessful_earlier_run(const std::vector<RecordedRun>& runs, std::size_t run_number) {
    for (std::size_t number = 1; number < run_number && number <= runs.size(); ++number) {
        // A run ended by a signal has no exit code, and an unset optional differs from 0, so it
        // counts as unsuccessful too. The loop stops before run_number itself.
        if (runs[number - 1].exit_code != 0) {
            return number;
        }
    }
    return std::nullopt;
}

bool has_fix(const FailedCheck& failed) { return golden_fix(failed).has_value(); }

// Completes "the tool ..." in the mismatch line, with the crash first as the fullest description.
// In a shell line, signal 11 with status 139 reads "was ended by signal 11 (bash exited with
// 139)".
std::string ending_text(const RunEnding& ending) {
    if (ending.crash) {
        return ending.crash->predicate();
    }
    if (ending.signalled) {
        return "was ended by a signal";
    }
    if (ending.shell_reported_signal) {
        return "was ended by signal " + std::to_string(*ending.shell_reported_signal) + " (bash exited with " +
               std::to_string(ending.exit_code) + ")";
    }
    return "exited with " + std::to_string(ending.exit_code);
}

// The first kLeadBytes of the mismatch lines, cut at a line end, and how many bytes follow them.
class LeadLines {
public:
    void add(std::string_view lines) {
        // Once something is left out, nothing more is kept, even if it would fit: the lead has one
        // gap, at its end.
        if (left_out_ == 0 && text_.size() + lines.size() <= kLeadBytes) {
            text_ += lines;
            return;
        }
        if (left_out_ == 0) {
            // Cuts after the last line feed that still fits. With 4000 bytes held, the search goes
            // back from index 95, so at most 96 more are kept; without a feed there, none of these
            // lines is.
            const std::size_t feed = lines.rfind('\n', kLeadBytes - text_.size() - 1);
            const std::size_t kept = feed == std::string_view::npos ? 0 : feed + 1;
            text_ += lines.substr(0, kept);
            lines.remove_prefix(kept);
        }
        left_out_ += lines.size();
    }

    // A long text is read only as far as the lead can keep it.
    void add(const TextSource& lines) {
        // One byte more than fits is asked for, so that the other add sees the text overflow and
        // cuts it at a line end. From a 10000-byte diff into an empty lead, 4097 bytes are read;
        // if 4000 are kept, 97 + 5903 = 6000 are left out.
        const std::string start = lines.start(left_out_ == 0 ? kLeadBytes - text_.size() + 1 : 0);
        add(start);
        left_out_ += lines.size() - start.size();
    }

    std::string text() const {
        return left_out_ == 0 ? text_ : text_ + "... " + std::to_string(left_out_) + " bytes left out ...\n";
    }

private:
    static constexpr std::size_t kLeadBytes = 2 * kStreamExcerptBytes;
    std::string text_;
    std::size_t left_out_ = 0;
};

std::string folder_text(const ActualValueFolder& folder) {
    return platform::decode_utf8_lossy(folder.path) + ", the folder " + folder.variable + " names";
}

// What became of the run's actual values; nothing more when update mode would accept them but none
// could be saved, which the lines before the hint say.
std::string actual_values_text(const ActualValueFolder& folder, const std::vector<FailedCheck>& failures,
                               const std::vector<std::string>& saved, bool offer_copy) {
    // One failure without a fix is enough: the text then says that no value of the run is saved,
    // whatever `saved` holds.
    if (!std::all_of(failures.begin(), failures.end(), has_fix)) {
        return "No actual value of this run is saved in " + folder_text(folder) +
               ": it holds only what update mode would accept.\n";
    }
    if (saved.empty()) {
        return {};
    }
    std::string names;
    for (const std::string& name : saved) {
        names += (names.empty() ? "" : ", ") + name;
    }
    std::string text = "The actual values are saved in " + folder_text(folder) + ": " + names + ".\n";
    if (offer_copy) {
        text +=
            "CI never rewrites golden files: to accept them, take that folder from the CI run's artifacts and, "
            "in your checkout, run:\n    " +
            copy_from_artifact_command(saved) + "\n";
    }
    return text;
}

}  // namespace

// One name stands alone, two read "a and b", three "a, b and c"; no names give an empty text.
std::string joined_with_and(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t index = 0; index < names.size(); ++index) {
        text += (index == 0 ? "" : index + 1 == names.size() ? " and " : ", ") + names[index];
    }
    return text;
}

// Assignments before a command in a POSIX shell hold for that command only, so the line leaves the
// user's shell as it was.
std::string posix_accept_command(const AcceptInvocation& invocation) {
    std::string line;
    if (invocation.tool_override) {
        line += std::string(kToolVariable) + "=" + shell_word_of_bytes(*invocation.tool_override) + " ";
    }
    if (invocation.project_root) {
        line += std::string(kProjectRootVariable) + "=" + shell_word_of_bytes(*invocation.project_root) + " ";
    }
    return line + std::string(kUpdateVariable) + "=1 " + command_word(shell_word_of_bytes(invocation.program)) +
           case_arguments(invocation);
}

// Values and arguments are handed over unquoted; cmd_command_line makes the whole line from them.
std::string cmd_accept_command(const AcceptInvocation& invocation) {
    std::vector<std::pair<std::string, std::string>> variables;
    if (invocation.tool_override) {
        variables.emplace_back(kToolVariable, *invocation.tool_override);
    }
    if (invocation.project_root) {
        variables.emplace_back(kProjectRootVariable, *invocation.project_root);
    }
    variables.emplace_back(kUpdateVariable, "1");
    std::vector<std::string> arguments = {"--exact"};
    arguments.insert(arguments.end(), invocation.case_names.begin(), invocation.case_names.end());
    arguments.emplace_back("--show-output");
    return cmd_command_line(variables, invocation.program, arguments);
}

// In PowerShell a change to $env: lasts for the session. So the old values are saved, the new ones
// set, and a finally block puts the old ones back even when the run is interrupted. A variable
// that was unset saves $null, and assigning that removes it again. The script block called with &
// keeps $tool, $root and $update out of the user's scope.
std::string powershell_accept_command(const AcceptInvocation& invocation) {
    std::string saves;
    std::string sets;
    std::string restores;
    const auto set_for_the_run = [&](std::string_view name, std::string_view value, std::string_view saved) {
        saves += "$" + std::string(saved) + " = $env:" + std::string(name) + "; ";
        sets += "$env:" + std::string(name) + " = " + powershell_quoted(value) + "; ";
        restores += "; $env:" + std::string(name) + " = $" + std::string(saved);
    };
    if (invocation.tool_override) {
        set_for_the_run(kToolVariable, *invocation.tool_override, "tool");
    }
    if (invocation.project_root) {
        set_for_the_run(kProjectRootVariable, *invocation.project_root, "root");
    }
    set_for_the_run(kUpdateVariable, "1", "update");
    // Each restore begins with "; ", so substr(2) drops the first one. The update variable is set
    // without a condition, so there is at least one restore to cut.
    return "& { " + saves + sets + "try { & " + powershell_quoted(invocation.program) + case_arguments(invocation) +
           " } finally { " + restores.substr(2) + " } }";
}

// The source keeps shared texts, so both views are copied here; print_check_hint goes through
// mismatch_source and shares the originals instead.
std::string output_mismatch(std::string_view golden, std::string_view actual, std::string_view golden_name) {
    return text_of(*output_mismatch_source(std::make_shared<const std::string>(golden),
                                           std::make_shared<const std::string>(actual), golden_name));
}

StreamExcerpt stream_excerpt(std::string_view bytes) {
    if (bytes.size() <= 2 * kStreamExcerptBytes) {
        return {std::string(bytes), {}, 0};
    }
    // For 14097 bytes with é at 2047 and 2048, the head ends at 2047 and the tail starts at 12049,
    // which leaves out 10002.
    const std::size_t head_end = sequence_boundary(bytes, kStreamExcerptBytes);
    const std::size_t tail_start = sequence_boundary(bytes, bytes.size() - kStreamExcerptBytes);
    return {std::string(bytes.substr(0, head_end)), std::string(bytes.substr(tail_start)), tail_start - head_end};
}

std::string stream_display(const StreamExcerpt& excerpt) {
    std::string out;
    append_lines(out, excerpt.head, excerpt.left_out == 0);
    if (excerpt.left_out > 0) {
        out += "    ... " + std::to_string(excerpt.left_out) + " bytes left out ...\n";
        append_lines(out, excerpt.tail, true);
    }
    return out;
}

std::string runs_text(std::string_view case_name, const std::vector<RecordedRun>& runs, const SuiteSettings& settings) {
    if (runs.empty()) {
        return {};
    }
    // A line pasted for a home that is gone would make a new folder of that name, without the
    // settings file, and leave it behind.
    const std::string script(reproduce_script_name());
    // Homes kept only for failed cases count as kept, since the hint is about a case that is
    // failing.
    const bool kept = settings.keep_homes.value().value_or(KeepHomes::none) != KeepHomes::none;
    std::string text = "The runs of " + std::string(case_name) + " so far, in a home that is " +
                       (kept ? "kept with " + script + ", which repeats the runs and their checks:\n"
                             : std::string("removed when the case ends:\n"));
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const RecordedRun& run = runs[index];
        text += "run " + std::to_string(index + 1) + ": " + pasteable_command(run.command) + "\n  " + status_text(run) +
                "\n" + stream_section("standard output", run.standard_output) +
                stream_section("standard error", run.standard_error);
    }
    if (!kept) {
        text += "To keep the home, with " + script + " to repeat the runs and their checks, set " +
                std::string(kKeepHomesVariable) + "=failed.\n";
    }
    return text;
}

std::shared_ptr<const TextSource> mismatch_source(const FailedCheck& failed) {
    // This condition must stay the same as the one in mismatch_text: each function hands its other
    // cases to the other one, so a check that both pass on would recurse without end.
    if (failed.kind == CheckKind::standard_output && failed.expected_output) {
        return output_mismatch_source(failed.expected_output, failed.actual, hint_path(failed.golden_path));
    }
    return text_source(mismatch_text(failed));
}

std::string mismatch_text(const FailedCheck& failed) {
    const std::string path = hint_path(failed.golden_path);
    switch (failed.kind) {
        case CheckKind::exit_code:
            if (failed.expected_exit_code) {
                return path + " holds exit code " + std::to_string(*failed.expected_exit_code) + "; the tool " +
                       ending_text(failed.ending) + ".\n";
            }
            break;
        case CheckKind::standard_output:
            if (failed.expected_output) {
                return text_of(*mismatch_source(failed));
            }
            break;
        case CheckKind::standard_error_marker:
            return "standard error lacks \"" + escape_for_display(failed.marker_or_condition) + "\".\n";
        case CheckKind::condition_after_run:
            return "`" + failed.marker_or_condition + "` does not hold.\n";
    }
    // Reached by the golden file checks when the file gave no value: golden_trouble then says,
    // after the path, what is wrong with it.
    return path + " " + failed.golden_trouble + ".\n";
}

std::optional<std::string> acceptance_refusal(const std::vector<RecordedRun>& runs,
                                              const std::vector<FailedCheck>& failures) {
    // front() needs at least one failure. An earlier run that went wrong is looked for before the
    // failures themselves are weighed, since accepting values after it could record its
    // consequences.
    const std::size_t failing_run = failures.front().run_number;
    if (const std::optional<std::size_t> earlier = unsuccessful_earlier_run(runs, failing_run)) {
        return "Run " + std::to_string(*earlier) + " ended with " + status_text(runs[*earlier - 1]) +
               " and no check judges it: it may be why run " + std::to_string(failing_run) +
               " fails. Accept nothing before it runs as it should.\n";
    }
    // Returning nothing here means that every failure has a fix, which print_check_hint relies on.
    if (std::all_of(failures.begin(), failures.end(), has_fix)) {
        return std::nullopt;
    }
    if (std::any_of(failures.begin(), failures.end(),
                    [](const FailedCheck& failed) { return not_updating_text(failed).has_value(); })) {
        // A crash known by its status rather than a signal is called a crash; otherwise the text
        // speaks of a signal.
        const bool by_status = std::any_of(failures.begin(), failures.end(), [](const FailedCheck& failed) {
            return failed.ending.crash && !failed.ending.crash->by_signal;
        });
        return by_status
                   ? "Update mode cannot accept this run: the tool crashed, which leaves no exit code to record.\n"
                   : "Update mode cannot accept this run: the tool was ended by a signal, which leaves no exit "
                     "code to record.\n";
    }
    return "Update mode cannot accept this run: it records exit codes and outputs, not the other checks that fail.\n";
}

std::string copy_from_artifact_command(const std::vector<std::string>& file_names) {
    std::string line = "cp";
    for (const std::string& name : file_names) {
        line += " /path/to/artifact/" + name;
    }
    // The && shows the diff only after a copy that succeeded.
    return line + " " + std::string(kGoldenFolder) + "/ && git diff " + std::string(kGoldenFolder);
}

std::string print_check_hint(std::string_view case_name, const std::vector<RecordedRun>& runs,
                             const std::vector<FailedCheck>& failures, const SuiteSettings& settings,
                             const std::vector<std::string>& saved_values) {
    LeadLines lead;
    for (const FailedCheck& failed : failures) {
        // One write each: a diff of a large output is written only where the hint goes.
        const std::shared_ptr<const TextSource> mismatch = mismatch_source(failed);
        print_to_standard_error(mismatch);
        lead.add(*mismatch);
    }
    std::string text = runs_text(case_name, runs, settings);
    const std::optional<std::string> refusal = acceptance_refusal(runs, failures);
    if (refusal) {
        text += *refusal;
    } else {
        std::string what;
        for (const FailedCheck& failed : failures) {
            // golden_fix has a value here: without a refusal, every failure has a fix.
            what += (what.empty() ? "" : " and ") + golden_fix(failed)->what;
        }
        // In update mode the hint follows only a golden file that could not be written: the same
        // command would fail the same way.
        if (settings.update.mode == UpdateMode::on) {
            text += "Update mode could not record " + what + ": put right what stopped it, said above, and run " +
                    std::string(case_name) + " in update mode again.\n";
        } else if (!settings.on_ci) {
            text += "To accept " + what + ", run:\n" + accept_command_lines({std::string(case_name)}, settings);
        } else if (saved_values.empty()) {
            // On CI with saved values nothing is added here: actual_values_text below gives the
            // copy command instead.
            text += "CI never rewrites golden files: to accept " + what + ", run the case in update mode where " +
                    std::string(kCiVariable) + " is not set" +
                    (settings.actual_values
                         ? ".\n"
                         : ", or set " + std::string(kActualDirVariable) + " to have CI save the actual values.\n");
        }
    }
    if (settings.actual_values) {
        // After a refusal, values that were saved are still named when every failure has a fix,
        // but without the command that would accept them.
        text += actual_values_text(*settings.actual_values, failures, saved_values, settings.on_ci && !refusal);
    }
    print_to_standard_error(text);
    // The caller gets the start of the mismatch lines alone, not the runs or the accept text.
    return lead.text();
}

}  // namespace golden
