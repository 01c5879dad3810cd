/*
 * Follows a report format from its registration to the events it receives: the catalog teaches the
 * command line the names, the parsed options choose the format, and the registry joins its console
 * report with the secondary outputs. The fixture adds a format and an output whose reports append
 * to one shared list, so the list shows which reports got an event and in what order. The runs go
 * through the real engine and listing code, and the log file is read back from a temporary
 * directory.
 */
#include "reports/report_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/files.h"
#include "platform/temp_dir.h"
#include "runner/capture.h"
#include "runner/command_line.h"
#include "runner/engine.h"
#include "runner/listing.h"

namespace golden {
namespace {

using Events = std::vector<std::string>;

// Notes each event as "{label} {event}" in a list shared with the other reports of the run.
class NotingReport final : public RunReport {
public:
    // Keeps a reference to the list, which must outlive the report. Events not overridden below
    // leave no note.
    NotingReport(std::string label, Events& events) : label_(std::move(label)), events_(events) {}

    platform::Status test_listed(const TestListed& event) override { return note("listed " + event.entry.name); }
    platform::Status run_started(const RunStarted& event) override {
        return note("run_started " + std::to_string(event.test_count));
    }
    platform::Status test_finished(const TestFinished& event) override {
        return note("finished " + event.entry.name + " " + event.captured->text());
    }
    platform::Status run_finished(const RunFinished& event) override {
        return note("run_finished " + std::to_string(event.summary.passed));
    }

private:
    // Reports success in every case, so a noting report never ends the run it watches.
    platform::Status note(const std::string& event) {
        events_.push_back(label_ + " " + event);
        return {};
    }

    std::string label_;
    Events& events_;
};

// No variable is set: only outputs that the options ask for are in force.
const platform::EnvLookup kNoVariables = [](std::string_view) { return std::optional<std::string>(); };

TestEntry entry_printing(std::string name, std::string text) {
    TestEntry entry;
    entry.name = std::move(name);
    entry.source_file = "runner/registry_cases.cpp";
    // The body holds its own copy of the text, so the entry can be copied and run after this
    // function has returned. The returned empty optional counts as a pass, and the printed text
    // comes back as the captured output of the finished event.
    entry.body = [text] {
        print_to_standard_error(text);
        return std::optional<std::string>();
    };
    return entry;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = platform::TempDir::create();
        ASSERT_TRUE(made.ok()) << made.error().diagnostic();
        temp_.emplace(std::move(made).value());
    }

    // The built-in formats and outputs, and a format and an output of the test's own that note
    // what they get.
    ReportRegistry registry_with_fakes() {
        // The makers registered below capture the fixture, so neither the registry nor the reports
        // it builds may outlive the test.
        ReportRegistry registry = built_in_reports();
        registry.add_format(
            {.description = {.name = "fake", .unstable = true, .machine_readable = true},
             .run_report = [this](const RunOptions&,
                                  bool) { return std::make_unique<NotingReport>("console", events_); },
             .listing_report =
                 [this](const RunOptions&) { return std::make_unique<NotingReport>("console", events_); }});
        // No placement is given, so the default AfterConsole applies and "recorder" notes each
        // event after "console". The empty listing part has no maker, which keeps the recorder out
        // of listings altogether.
        registry.add_output({.run = {.make =
                                         [this](const RunOptions&, const platform::EnvLookup&) {
                                             return platform::Result<std::unique_ptr<RunReport>>(
                                                 std::make_unique<NotingReport>("recorder", events_));
                                         }},
                             .listing = {}});
        return registry;
    }

    std::string log_contents() const {
        auto bytes = platform::read_file(temp_->path() / "run.log");
        // A fatal assertion cannot be used in a function that returns a value, so a failed read is
        // recorded here and yields an empty string.
        EXPECT_TRUE(bytes.ok());
        return bytes.ok() ? bytes.value() : std::string();
    }

    std::optional<platform::TempDir> temp_;
    Events events_;
};

TEST_F(Registry, TheCommandLineKnowsTheBuiltInFormatsByTheirRegistration) {
    const FormatCatalog catalog = built_in_reports().catalog();
    ASSERT_EQ(catalog.size(), 4u);
    const std::vector<std::tuple<std::string, bool, bool>> expected{
        {"pretty", false, false}, {"terse", false, false}, {"json", true, true}, {"junit", true, true}};
    for (std::size_t index = 0; index < catalog.size(); ++index) {
        EXPECT_EQ(std::tuple(catalog[index].name, catalog[index].unstable, catalog[index].machine_readable),
                  expected[index]);
    }
    // The choices in the message are the catalog's names in the order they were added, so
    // registering another format changes this text.
    const ParseOutcome refused = parse_command_line({"golden_vell", "--format", "tap"}, catalog, kNoVariables);
    ASSERT_TRUE(std::holds_alternative<Invalid>(refused));
    EXPECT_EQ(std::get<Invalid>(refused).message,
              "argument for --format must be pretty, terse, json or junit (was tap)");
}

// A format of the test's own is accepted by name, with the permission its registration asks for,
// and its reports get the run and the listing: nothing of the runner knows of it.
TEST_F(Registry, AFormatRegisteredHereIsParsedAndRuns) {
    const ReportRegistry registry = registry_with_fakes();
    const auto catalog = registry.catalog();

    const ParseOutcome unpermitted = parse_command_line({"golden_vell", "--format", "fake"}, catalog, kNoVariables);
    ASSERT_TRUE(std::holds_alternative<Invalid>(unpermitted));
    EXPECT_EQ(std::get<Invalid>(unpermitted).message,
              "The \"fake\" format is only accepted on development builds with -Z unstable-options");

    // Answers for one variable and for no other, which keeps the parse independent of the
    // environment the test program runs in.
    const platform::EnvLookup permitted = [](std::string_view name) {
        return name == "GOLDEN_UNSTABLE" ? std::optional<std::string>("") : std::nullopt;
    };
    const ParseOutcome parsed = parse_command_line(
        {"golden_vell", "-Z", "unstable-options", "--format", "fake", "--test-threads", "1"}, catalog, permitted);
    ASSERT_TRUE(std::holds_alternative<Parsed>(parsed));
    // Refers into `parsed`, which must stay alive until the run is over.
    const RunOptions& options = std::get<Parsed>(parsed).options;
    EXPECT_EQ(options.format, "fake");

    auto report = registry.make_run_report(options, false, kNoVariables);
    ASSERT_TRUE(report.ok()) << report.error().message();
    ASSERT_TRUE(execute_run_with_report(options, {entry_printing("a", "out a")}, *report.value(), 1).ok());
    EXPECT_EQ(events_, (Events{"console run_started 1", "recorder run_started 1", "console finished a out a",
                               "recorder finished a out a", "console run_finished 1", "recorder run_finished 1"}));
}

// The log file is a report among the others: written before the console in a run (a log that
// cannot be written stops the run before the console shows the result) and after it in a listing.
TEST_F(Registry, TheLogFileGetsTheSameRunAsTheOtherReports) {
    const ReportRegistry registry = registry_with_fakes();
    RunOptions options;
    options.format = "fake";
    options.logfile = (temp_->path() / "run.log").string();
    // Creating the log has to discard what the file held: these words would otherwise show up in
    // the contents compared below.
    ASSERT_TRUE(platform::write_file(*options.logfile, "old contents\n").ok());
    // The ignored entry is part of the 3 in run_started but not of the 2 in run_finished, which
    // counts passes.
    TestEntry ignored = entry_printing("c", "");
    ignored.ignore = true;
    const std::vector<TestEntry> entries{entry_printing("a", "out a"), entry_printing("b", "out b"), ignored};

    auto report = registry.make_run_report(options, false, kNoVariables);
    ASSERT_TRUE(report.ok()) << report.error().message();
    ASSERT_TRUE(execute_run_with_report(options, entries, *report.value(), 1).ok());
    EXPECT_EQ(events_, (Events{"console run_started 3", "recorder run_started 3", "console finished a out a",
                               "recorder finished a out a", "console finished b out b", "recorder finished b out b",
                               "console finished c ", "recorder finished c ", "console run_finished 2",
                               "recorder run_finished 2"}));
    EXPECT_EQ(log_contents(), "ok a\nok b\nignored c\n");

    // The notes of the run are dropped first, as the listing appends to the same list. The log is
    // opened anew at the same path, so the listing's lines replace those of the run.
    events_.clear();
    auto listing = registry.make_listing_report(options, kNoVariables);
    ASSERT_TRUE(listing.ok()) << listing.error().message();
    ASSERT_TRUE(list_cases(options, entries, *listing.value()).ok());
    EXPECT_EQ(events_, (Events{"console listed a", "console listed b", "console listed c"}));
    EXPECT_EQ(log_contents(), "test a\ntest b\ntest c\n");
}

TEST_F(Registry, ALogFileThatCannotBeCreatedStopsTheRunBeforeItStarts) {
    const ReportRegistry registry = registry_with_fakes();
    RunOptions options;
    options.format = "fake";
    // The directory "missing" is not created, so opening the log fails with NotFound for the run
    // and for the listing alike.
    options.logfile = (temp_->path() / "missing" / "run.log").string();
    for (const auto& made : {registry.make_run_report(options, false, kNoVariables),
                             registry.make_listing_report(options, kNoVariables)}) {
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error().kind(), platform::ErrorKind::NotFound);
        // Only the start of the message is compared, because the error code after it depends on
        // the system.
        EXPECT_TRUE(made.error().message().starts_with("io error when listing tests: Os { code: "))
            << made.error().message();
    }
    // The console report had already been built when the log failed, yet it received no event.
    EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace golden
