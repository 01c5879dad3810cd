#include "reports/github_actions_report.h"

#include <utility>

#include "platform/files.h"
#include "platform/utf8.h"
#include "reports/console_sections.h"
#include "reports/json_report.h"

namespace golden {
namespace {

constexpr std::size_t kMessageLines = 20;
constexpr std::size_t kMessageBytes = 4096;
// A table cell holds the failure's first line, cut at this many bytes.
constexpr std::size_t kCellBytes = 200;

// Text in a workflow command as the runner reads it back: "%", carriage return and line feed
// escaped, and in a property value also the separators of the properties.
std::string workflow_text(std::string_view text, bool property_value) {
    std::string escaped;
    for (const char c : platform::decode_utf8_lossy(text)) {
        // Each input character is looked at once, so the percent signs that the escapes add are
        // not escaped again. As a property value "a:b,50%" becomes "a%3Ab%2C50%25"; as a message
        // it becomes "a:b,50%25".
        if (c == '%') {
            escaped += "%25";
        } else if (c == '\r') {
            escaped += "%0D";
        } else if (c == '\n') {
            escaped += "%0A";
        } else if (property_value && c == ':') {
            escaped += "%3A";
        } else if (property_value && c == ',') {
            escaped += "%2C";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Cuts `text` after `bytes` bytes, at a character boundary.
std::string_view cut_at(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    std::size_t end = bytes;
    // text[end] is the first byte left out, and it exists because the text is longer than the
    // limit. While it is a UTF-8 continuation byte the cut would split a character, so the cut
    // moves back: "aé" is the bytes 61 C3 A9, and a limit of 2 steps back from A9 to C3 and keeps
    // "a".
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// What the failure says, and where: the failing check's report, or for a failure the runner
// decided on (a missing expected failure, a time limit) its own words at the case.
struct FailureAt {
    std::string_view message;
    SourcePosition position;
    std::string_view lead = {};
    std::size_t left_out = 0;  // bytes of a long message after `message`
};

FailureAt failure_at(const TestFinished& event) {
    const TestEntry& entry = event.entry;
    const SourcePosition at_entry = declared_at(entry);
    switch (event.outcome.kind) {
        case TestOutcome::Kind::FailedWithMessage:
            return {event.outcome.message, event.failure ? event.failure->position : at_entry};
        case TestOutcome::Kind::TimeLimitExceeded:
            return {"time limit exceeded", at_entry};
        default:
            break;
    }
    if (event.failure) {
        return {event.failure->message, event.failure->position, event.failure->lead, event.failure->left_out};
    }
    return {"test failed", at_entry};
}

std::string_view outcome_word(const TestOutcome& outcome) {
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            return "ok";
        case TestOutcome::Kind::Ignored:
            return "ignored";
        case TestOutcome::Kind::TimeLimitExceeded:
            return "FAILED (time limit exceeded)";
        case TestOutcome::Kind::Failed:
        case TestOutcome::Kind::FailedWithMessage:
            break;
    }
    return "FAILED";
}

bool is_alphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Text in a Markdown table cell, shown as the text it is: what would end the cell or start markup
// (HTML, code, links and images, emphasis, strikethrough) is escaped. An underscore between two
// letters or digits starts no emphasis, and stays as it is.
std::string table_cell(std::string_view text) {
    const std::string decoded = platform::decode_utf8_lossy(text);
    std::string cell;
    for (std::size_t at = 0; at < decoded.size(); ++at) {
        const char c = decoded[at];
        switch (c) {
            case '<':
                cell += "&lt;";
                break;
            case '&':
                cell += "&amp;";
                break;
            case '\r':
            case '\n':
                cell += ' ';
                break;
            case '_':
                if (at > 0 && at + 1 < decoded.size() && is_alphanumeric(decoded[at - 1]) &&
                    is_alphanumeric(decoded[at + 1])) {
                    cell += c;
                    break;
                }
                [[fallthrough]];
            case '|':
            case '\\':
            case '`':
            case '*':
            case '[':
            case ']':
            case '~':
                cell += '\\';
                cell += c;
                break;
            default:
                cell += c;
        }
    }
    return cell;
}

}  // namespace

std::unique_ptr<RunReport> github_actions_report(const platform::EnvLookup& env) {
    // An unset variable compares unequal as well. The match is exact, so "1" or "TRUE" gives no
    // report.
    if (env(kGithubActionsVariable) != "true") {
        return nullptr;
    }
    std::optional<std::filesystem::path> step_summary;
    // An unset and an empty variable are treated alike: the report then annotates but keeps no
    // table.
    if (const std::optional<std::string> path = env(kStepSummaryVariable); path && !path->empty()) {
        step_summary = platform::path_from_bytes(*path);
    }
    return std::make_unique<GithubActionsReport>(standard_error_stream(), std::move(step_summary));
}

std::string annotation_message(std::string_view text, std::size_t after_text) {
    return annotation_message({}, text, after_text);
}

std::string annotation_message(std::string_view lead, std::string_view text, std::size_t after_text) {
    // Only the first kMessageBytes of the two can be kept: a message of a whole large output is
    // never copied beyond them.
    const std::size_t total = lead.size() + text.size() + after_text;
    const std::string joined = std::string(lead) + std::string(text.substr(0, kMessageBytes + 1));
    text = joined;
    std::size_t end = 0;
    for (std::size_t lines = 0; lines < kMessageLines && end < text.size(); ++lines) {
        const std::size_t line_end = text.find('\n', end);
        end = line_end == std::string_view::npos ? text.size() : line_end + 1;
    }
    std::string_view kept = cut_at(text.substr(0, end), kMessageBytes);
    const std::size_t left_out = total - kept.size();
    if (left_out > 0 && kept.ends_with('\n')) {
        kept.remove_suffix(1);
    }
    std::string message = workflow_text(kept, false);
    if (left_out > 0) {
        message += "%0A(" + std::to_string(left_out) + " more bytes in the test's output)";
    }
    return message;
}

GithubActionsReport::GithubActionsReport(std::unique_ptr<OutputStream> annotations,
                                         std::optional<std::filesystem::path> step_summary)
    : annotations_(std::move(annotations)), step_summary_(std::move(step_summary)) {}

platform::Status GithubActionsReport::test_finished(const TestFinished& event) {
    // The table is kept only when there is a file to append it to.
    const auto add_row = [this, &event](const std::string& failure_cell) {
        if (step_summary_) {
            rows_.push_back("| " + table_cell(event.entry.name) + " | " + std::string(outcome_word(event.outcome)) +
                            " | " + format_seconds(event.measured) + " s | " + failure_cell + "|\n");
        }
    };
    if (!event.outcome.is_failure()) {
        add_row("");
        return {};
    }
    const FailureAt failure = failure_at(event);
    const std::string_view first_line = failure.message.substr(0, failure.message.find('\n'));
    add_row(table_cell(cut_at(first_line, kCellBytes)) + " ");
    return annotations_->write("::error file=" + workflow_text(failure.position.file, true) +
                               ",line=" + std::to_string(failure.position.line) +
                               ",col=" + std::to_string(failure.position.column) +
                               ",title=" + workflow_text(event.entry.name + " failed", true) +
                               "::" + annotation_message(failure.lead, failure.message, failure.left_out) + "\n");
}

platform::Status GithubActionsReport::run_finished(const RunFinished& event) {
    const RunSummary& summary = event.summary;
    if (step_summary_) {
        std::string table = "### golden_vell: " + std::string(summary.verdict() ? "ok" : "FAILED") + ". " +
                            std::to_string(summary.passed) + " passed; " + std::to_string(summary.failed) +
                            " failed; " + std::to_string(summary.ignored) + " ignored; " +
                            std::to_string(summary.filtered_out) + " filtered out; finished in " +
                            format_run_time(summary.run_time) + "s\n\n";
        table += "| Test | Outcome | Time | Failure |\n| --- | --- | --- | --- |\n";
        for (const std::string& row : rows_) {
            table += row;
        }
        table += "\n";
        // Appended: other steps and tools write the same file.
        platform::Result<platform::OutputFile> file = platform::OutputFile::append(*step_summary_);
        if (!file || !file.value().write(table)) {
            return platform::IoError::with_text(platform::ErrorKind::Other,
                                                "cannot write " + std::string(kStepSummaryVariable) + " `" +
                                                    platform::decode_utf8_lossy(step_summary_->string()) + "`");
        }
    }
    return {};
}

}  // namespace golden
