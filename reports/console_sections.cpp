/*
 * Builds the text of a console test report and sends it to a ReportSink: the opening line, the
 * start of each test's line, the output sections and the closing result. ResultSections::add sorts
 * finished tests into lists while the run goes on, and write_result_section later prints such a
 * list under a title. Captured output is streamed through lossy UTF-8 decoding instead of being
 * joined into one string first.
 */
#include "reports/console_sections.h"

#include <algorithm>
#include <cstdio>

#include "platform/utf8.h"

namespace golden {
namespace {

// The order of the checks decides when several flags are set: an ignored test shows no mode even
// if it should panic, and "should panic" wins over "compile fail". An empty result means no mode
// is shown.
std::string_view test_mode(const TestEntry& entry) {
    if (entry.ignore) {
        return {};
    }
    if (entry.expected_failure.kind != ExpectedFailure::Kind::no) {
        return "should panic";
    }
    if (entry.compile_fail) {
        return "compile fail";
    }
    if (entry.no_run) {
        return "compile";
    }
    return {};
}

}  // namespace

platform::Status write_listed_line(ReportSink& sink, const TestEntry& entry, std::string_view kind) {
    return sink.write_plain(entry.name + ": " + std::string(kind) + "\n");
}

platform::Status write_run_started(ReportSink& sink, std::size_t test_count,
                                   std::optional<std::uint64_t> shuffle_seed) {
    // Only a count of 1 takes the singular, so an empty run reads "running 0 tests".
    std::string line = "\nrunning " + std::to_string(test_count) + (test_count == 1 ? " test" : " tests");
    // Tests whether a seed is present, not its value, so a seed of 0 is printed too.
    if (shuffle_seed) {
        line += " (shuffle seed: " + std::to_string(*shuffle_seed) + ")";
    }
    return sink.write_plain(line + "\n");
}

platform::Status write_long_running_notice(ReportSink& sink, const TestEntry& entry) {
    return sink.write_plain("test " + entry.name + " has been running for over 60 seconds\n");
}

// Ends without a newline so that the outcome can follow on the same line, as in "test a - should
// panic ... ".
std::string test_line_prefix(const TestEntry& entry) {
    auto mode = test_mode(entry);
    if (mode.empty()) {
        return "test " + entry.name + " ... ";
    }
    return "test " + entry.name + " - " + std::string(mode) + " ... ";
}

void ResultSections::add(const TestFinished& event) {
    const TestOutcome& outcome = event.outcome;
    switch (outcome.kind) {
        case TestOutcome::Kind::Ok:
            // Output of passing tests is kept only on request; otherwise a pass leaves no entry
            // here.
            if (show_output_) {
                successes_.push_back({event.entry.name, event.captured, {}});
            }
            return;
        case TestOutcome::Kind::Failed:
            failures_.push_back({event.entry.name, event.captured, {}});
            return;
        case TestOutcome::Kind::FailedWithMessage:
            failures_.push_back({event.entry.name, event.captured, "note: " + outcome.message});
            return;
        case TestOutcome::Kind::TimeLimitExceeded:
            time_limit_failures_.push_back({event.entry.name, event.captured, {}});
            return;
        case TestOutcome::Kind::Ignored:
            return;
    }
}

platform::Status write_result_section(ReportSink& sink, const std::vector<SectionEntry>& list, std::string_view title) {
    std::string header = "\n" + std::string(title) + ":\n";
    GOLDEN_TRY(sink.write_plain(header));

    // Each output goes to the sink as it stands: one can be hundreds of megabytes.
    bool at_line_start = true;
    const auto write_text = [&sink, &at_line_start](std::string_view text) {
        // An empty piece must not reach back(), which is undefined on an empty view, and it leaves
        // the line position as it was.
        if (!text.empty()) {
            at_line_start = text.back() == '\n';
        }
        return sink.write_plain(text);
    };
    // Views into the entries of `list`, which stays unchanged for the whole call, so sorting them
    // copies no names.
    std::vector<std::string_view> names;
    bool first_output = true;
    for (const SectionEntry& entry : list) {
        // Taken before the skip below, so a test with neither output nor note still appears in the
        // closing list of names.
        names.push_back(entry.name);
        if (entry.output->empty() && entry.note.empty()) {
            continue;
        }
        std::string block_header = "---- " + entry.name + " stdout ----\n";
        // One blank line parts the title from the first block that is really printed, which need
        // not be the first entry.
        if (first_output) {
            block_header.insert(0, "\n");
            first_output = false;
        }
        GOLDEN_TRY(sink.write_plain(block_header));
        // The output and the note quote the tool: under a CI runner, no line of theirs is a command.
        GOLDEN_TRY(sink.begin_foreign_text());
        // The flag is shared by all blocks, so it is set afresh here; otherwise it would still
        // tell how the previous entry's text ended.
        at_line_start = true;
        // Every piece is decoded on its own, which is right only as long as no piece ends inside a
        // UTF-8 sequence: a split one would turn into replacement characters.
        GOLDEN_TRY(entry.output->write_whole_sequences(
            [&write_text](std::string_view piece) { return platform::write_utf8_lossy(piece, write_text); }));
        GOLDEN_TRY(platform::write_utf8_lossy(entry.note, write_text));
        // Tells the sink whether the quoted text ended its last line: true after "panic\n", false
        // after "panic".
        GOLDEN_TRY(sink.end_foreign_text(at_line_start));
        GOLDEN_TRY(sink.write_plain("\n"));
    }
    // The title is printed a second time, now above the names. Only these are sorted; the blocks
    // above keep the order of `list`.
    GOLDEN_TRY(sink.write_plain(header));

    std::sort(names.begin(), names.end());
    std::string listing;
    for (const auto& name : names) {
        listing += "    ";
        listing += name;
        listing += "\n";
    }
    if (listing.empty()) {
        return {};
    }
    return sink.write_plain(listing);
}

platform::Status write_closing_line(ReportSink& sink, const RunSummary& summary) {
    GOLDEN_TRY(sink.write_plain("\ntest result: "));
    // The failed count alone decides the word and its colour, so a run with no tests at all is
    // "ok".
    GOLDEN_TRY(summary.failed == 0 ? sink.write_colored("ok", TerminalColor::Green)
                                   : sink.write_colored("FAILED", TerminalColor::Red));
    std::string counts = ". " + std::to_string(summary.passed) + " passed; " + std::to_string(summary.failed) +
                         " failed; " + std::to_string(summary.ignored) + " ignored; " +
                         std::to_string(summary.measured) + " measured; " + std::to_string(summary.filtered_out) +
                         " filtered out";
    GOLDEN_TRY(sink.write_plain(counts));
    GOLDEN_TRY(sink.write_plain("; finished in " + format_run_time(summary.run_time) + "s"));
    return sink.write_plain("\n\n");
}

std::string format_run_time(Duration run_time) {
    constexpr long long kNanosPerHundredth = 10'000'000;
    long long count = run_time.count() < 0 ? 0 : run_time.count();
    // Adding half a unit before dividing rounds to the nearest hundredth: 1,235,000,000 ns gives
    // 124 and prints "1.24", while 995,000,000 ns gives 100 and carries over to "1.00". Negative
    // times were already raised to 0.
    long long hundredths = (count + kNanosPerHundredth / 2) / kNanosPerHundredth;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", hundredths / 100, hundredths % 100);
    return text;
}

}  // namespace golden
