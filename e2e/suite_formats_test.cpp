// The terse, JSON and JUnit formats as a user sees them: runs and listings of the built suite,
// against the stand-in tool (every case passes) and against golden files it disagrees with.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// Thread ids, source positions, run times and JSON times vary; everything else is compared as is.
std::string mask_positions_spans_and_times(std::string_view text) {
    // The shared masking goes first and accounts for the `(TID)` and `finished in Ts` that the
    // expected texts hold, since none of the replacements below produces either of them.
    std::string masked = mask_run_details(text);
    // The file name stays in the text, so a report that points into another file still fails; a
    // check that moves within golden_vell.cpp does not.
    masked = std::regex_replace(masked, std::regex(R"(golden_vell\.cpp:[0-9]+:[0-9]+:)"), "golden_vell.cpp:L:C:");
    // The four fields are matched as one run, in this order and with this spacing. A listing that
    // drops or reorders one is left unmasked and fails the comparison. The quotes of the keys go
    // too, which is why the expected line holds a bare POSITION.
    masked = std::regex_replace(
        masked, std::regex(R"("start_line": [0-9]+, "start_col": [0-9]+, "end_line": [0-9]+, "end_col": [0-9]+)"),
        "POSITION");
    // For example, `"exec_time": 0.012` becomes `"exec_time": T`; the key stays, so a missing
    // field is still noticed.
    return std::regex_replace(masked, std::regex(R"("exec_time": [0-9.]+)"), "\"exec_time\": T");
}

// Joins the names in the order given, with no separator of its own: a caller that wants one line
// per case ends `after` with a line feed, and the JUnit test leaves it out to stay on one line. An
// empty list gives an empty string.
std::string json_lines_for_each(const std::vector<std::string>& names, const std::string& before,
                                const std::string& after) {
    std::string lines;
    for (const std::string& name : names) {
        lines += before + name + after;
    }
    return lines;
}

// The report that a failed exit check of golden_setup writes when the tool exits 0 and the golden
// file holds 7: the first report of the process, so it carries the note.
const std::string kSetupReport =
    "\nthread 'golden_setup' (TID) panicked at tests/golden_vell.cpp:L:C:\n"
    "assertion `left == right` failed: exit code mismatch for setup\n"
    "  left: 0\n"
    " right: 7\n"
    "note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace\n";

TEST(SuiteFormats, TerseRunWritesOneMarkPerPassedCase) {
    const Execution run = run_executable(GOLDEN_VELL_PATH, {"-q", "--test-threads", "1"});
    // The count and the row of marks below come from the same list, so a case added to the suite
    // needs no change here.
    const std::string count = std::to_string(listed_case_names().size());

    EXPECT_EQ(run.exit_code, 0);
    // The string constructor repeats the dot once per case, so three cases would give `...`. The
    // marks are expected as one unbroken row, with a line feed only after the last.
    EXPECT_EQ(mask_positions_spans_and_times(run.standard_output),
              "\nrunning " + count + " tests\n" + std::string(listed_case_names().size(), '.') + "\ntest result: ok. " +
                  count + " passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in Ts\n\n");
    EXPECT_EQ(run.standard_error, "");
}

TEST(SuiteFormats, TerseListingNamesTheCasesOnly) {
    std::vector<std::string> arguments = selecting(kKnownCaseNames);
    // The braces select the initializer-list overload of insert, so both options go in, in this
    // order, ahead of the case names.
    arguments.insert(arguments.begin(), {"--list", "-q"});
    const Execution listing = run_executable(GOLDEN_VELL_PATH, arguments);

    EXPECT_EQ(listing.exit_code, 0);
    // The nine names are written out in sorted order, so a changed order fails too. Unlike the
    // pretty listing, no blank line and no total may follow them.
    EXPECT_EQ(listing.standard_output,
              "golden_cleanup_session_empty: test\n"
              "golden_deliver: test\n"
              "golden_deliver_no_target: test\n"
              "golden_list_empty: test\n"
              "golden_session_resume_empty: test\n"
              "golden_setup: test\n"
              "golden_stop_all: test\n"
              "golden_stop_nonexistent: test\n"
              "golden_unknown_cmd: test\n");
}

TEST(SuiteFormats, JsonRunOnOneThreadAlternatesStartAndResult) {
    // One thread keeps the two events of a case next to each other. With more, events of different
    // cases could interleave and the exact comparison below would fail.
    const Execution run = run_executable(
        GOLDEN_VELL_PATH, {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, kUnstable);

    const std::string count = std::to_string(listed_case_names().size());

    EXPECT_EQ(run.exit_code, 0);
    std::string expected = "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": " + count + " }\n";
    // The expected text follows the listing, so the run must also take the cases in listing order.
    // Each object ends with its own line feed: the output is a sequence of JSON lines, not one
    // JSON document.
    for (const std::string& name : listed_case_names()) {
        expected += "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"" + name + "\" }\n";
        expected += "{ \"type\": \"test\", \"name\": \"" + name + "\", \"event\": \"ok\" }\n";
    }
    expected += "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": " + count +
                ", \"failed\": 0, \"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": T }\n";
    EXPECT_EQ(mask_positions_spans_and_times(run.standard_output), expected);
    EXPECT_EQ(run.standard_error, "");
}

TEST(SuiteFormats, JsonListingDescribesEveryCase) {
    const Execution listing =
        run_executable(GOLDEN_VELL_PATH, {"--list", "-Z", "unstable-options", "--format", "json"}, kUnstable);
    const std::string count = std::to_string(listed_case_names().size());

    EXPECT_EQ(listing.exit_code, 0);
    // The source path is compared as it is, while the position after it is masked. Both `tests`
    // and `total` equal the number of cases because no benchmark is expected.
    EXPECT_EQ(
        mask_positions_spans_and_times(listing.standard_output),
        "{ \"type\": \"suite\", \"event\": \"discovery\" }\n" +
            json_lines_for_each(listed_case_names(), "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"",
                                "\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
                                "\"tests/golden_vell.cpp\", POSITION }\n") +
            "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": " + count +
            ", \"benchmarks\": 0, \"total\": " + count + ", \"ignored\": 0 }\n");
}

TEST(SuiteFormats, JunitRunIsOneLineDocument) {
    const Execution run = run_executable(
        GOLDEN_VELL_PATH, {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}, kUnstable);

    EXPECT_EQ(run.exit_code, 0);
    // Nothing is masked here, because each case is expected with the fixed time 0 and the document
    // names no thread or position. The single line feed comes after the closing tag.
    EXPECT_EQ(
        run.standard_output,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" "
        "errors=\"0\" failures=\"0\" tests=\"" +
            std::to_string(listed_case_names().size()) + "\" skipped=\"0\" >" +
            json_lines_for_each(listed_case_names(), "<testcase classname=\"integration\" name=\"", "\" time=\"0\"/>") +
            "<system-out/><system-err/></testsuite></testsuites>\n");
}

TEST(SuiteFormats, JunitListingIsThePrettyListing) {
    const Execution listing =
        run_executable(GOLDEN_VELL_PATH, {"--list", "-Z", "unstable-options", "--format", "junit"}, kUnstable);

    EXPECT_EQ(listing.exit_code, 0);
    // No XML is expected from a listing: the names come one per line, then a blank line and the
    // totals, which the terse listing leaves out.
    std::string expected;
    for (const std::string& name : listed_case_names()) {
        expected += name + ": test\n";
    }
    EXPECT_EQ(listing.standard_output,
              expected + "\n" + std::to_string(listed_case_names().size()) + " tests, 0 benchmarks\n");
}

// Makes golden_setup fail in a predictable way, so that each format can be checked on the same
// failure. A new fixture object, and with it a new root_, is made for each test.
class SuiteFormatsWithFailure : public ::testing::Test {
protected:
    void SetUp() override {
        root_.install_tool(STAND_IN_VELL_PATH);
        // The tool exits 0, so a golden 7 gives the `left: 0` and `right: 7` of the report.
        // Another number here needs the same change in kSetupReport and in the JUnit text, which
        // spells the report out.
        root_.write_golden("setup.exitcode", "7\n");
    }

    // Takes the format options by value and appends the selection to that copy. The exact name
    // limits the run to one case, hence the totals of 1 and filtered_out(1) in the tests.
    Execution run_setup_case(std::vector<std::string> format_arguments) {
        format_arguments.insert(format_arguments.end(), {"--exact", "golden_setup"});
        // Without the hint before the report, which the update tests cover.
        return run_executable(GOLDEN_VELL_E2E_PATH, format_arguments, {{"GOLDEN_UNSTABLE", ""}, {"GOLDEN_DIFF", "0"}});
    }

    E2eRoot root_;
};

TEST_F(SuiteFormatsWithFailure, TerseGivesTheFailureALineAndTheSection) {
    const Execution run = run_setup_case({"-q"});

    EXPECT_EQ(run.exit_code, 101);
    // kSetupReport begins and ends with a line feed of its own. That gives one blank line after
    // the section heading and, with the two line feeds added here, two blank lines before the list
    // of failures.
    EXPECT_EQ(
        mask_positions_spans_and_times(run.standard_output),
        "\nrunning 1 test\ngolden_setup --- FAILED\n\nfailures:\n\n---- golden_setup stdout ----\n" + kSetupReport +
            "\n\nfailures:\n    golden_setup\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " +
            std::to_string(filtered_out(1)) + " filtered out; finished in Ts\n\n");
}

TEST_F(SuiteFormatsWithFailure, JsonCarriesTheCapturedReportEscaped) {
    const Execution run = run_setup_case({"-Z", "unstable-options", "--format", "json"});

    EXPECT_EQ(run.exit_code, 101);
    // Neither replacement creates a character that the other looks for, so their order does not
    // matter. Backslashes are not escaped, which holds as long as the report contains none.
    const std::string escaped_report =
        std::regex_replace(std::regex_replace(kSetupReport, std::regex("\n"), "\\n"), std::regex("\""), "\\\"");
    // A failed case carries its report in a `stdout` field after the event; the result lines of
    // passed cases in the run above have no such field.
    EXPECT_EQ(mask_positions_spans_and_times(run.standard_output),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
              "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_setup\" }\n"
              "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", \"stdout\": \"" +
                  escaped_report +
                  "\" }\n"
                  "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 0, \"failed\": 1, \"ignored\": 0, "
                  "\"measured\": 0, \"filtered_out\": " +
                  std::to_string(filtered_out(1)) + ", \"exec_time\": T }\n");
}

TEST_F(SuiteFormatsWithFailure, JunitPutsTheReportInCharacterData) {
    const Execution run = run_setup_case({"-Z", "unstable-options", "--format", "junit"});

    // The report has six line feeds, the first at its very start and the last at its very end, so
    // six references and seven sections are expected, the outer two empty. The failure element
    // carries no message; the report appears only in the case's own system-out, apart from the
    // empty one of the suite.
    EXPECT_EQ(run.exit_code, 101);
    // Every line feed closes a section, writes a reference and opens the next; sections left empty
    // at the start and at the end of the text stay.
    EXPECT_EQ(
        mask_positions_spans_and_times(run.standard_output),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" "
        "errors=\"0\" failures=\"1\" tests=\"1\" skipped=\"0\" >"
        "<testcase classname=\"integration\" name=\"golden_setup\" time=\"0\"><failure type=\"assert\"/>"
        "<system-out><![CDATA[]]>&#xA;"
        "<![CDATA[thread 'golden_setup' (TID) panicked at tests/golden_vell.cpp:L:C:]]>&#xA;"
        "<![CDATA[assertion `left == right` failed: exit code mismatch for setup]]>&#xA;"
        "<![CDATA[  left: 0]]>&#xA;<![CDATA[ right: 7]]>&#xA;"
        "<![CDATA[note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace]]>&#xA;"
        "<![CDATA[]]></system-out></testcase>"
        "<system-out/><system-err/></testsuite></testsuites>\n");
}

// A deprecated option must not spoil a machine-readable output: the warning goes to standard error
// and what stays on standard output is read by the tools that read these formats.
struct MachineFormat {
    // Passed to `--format` and also used as the trace label.
    std::string format;
    std::vector<std::string> reader;  // a program and its arguments; the output file is added last
};

// The JSON reader parses line by line, since the output as a whole is not one document; a line
// that does not parse raises an exception and gives a nonzero exit. With `-c`, `sys.argv[1]` is
// the first argument after the script, so the output file has to come last.
const std::vector<MachineFormat> kMachineFormats{
    {"json", {"/usr/bin/python3", "-c", "import json, sys\nfor line in open(sys.argv[1]):\n    json.loads(line)"}},
    {"junit", {"/usr/bin/xmllint", "--noout"}},
};

TEST(SuiteFormats, LogfileWarningLeavesMachineReadableOutputReadable) {
    // Missing readers are collected instead of skipping at once, so that one missing program does
    // not keep the other format from being checked.
    std::string missing_readers;
    for (const MachineFormat& machine : kMachineFormats) {
        SCOPED_TRACE(machine.format);
        if (!fs::exists(machine.reader.front())) {
            missing_readers += " " + machine.reader.front();
            continue;
        }
        const platform::TempDir directory = fresh_dir();
        const fs::path log = directory.path() / "run.log";
        const Execution run = run_executable(GOLDEN_VELL_PATH,
                                             {"-Z", "unstable-options", "--format", machine.format, "--logfile",
                                              log.string(), "--exact", "golden_setup"},
                                             kUnstable);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.standard_error, "warning: `--logfile` is deprecated\n");

        const fs::path output = directory.path() / "output";
        // The bytes are written unmasked: masking turns the time into a bare T, which is not valid
        // JSON.
        write_bytes(output, run.standard_output);
        // The program itself is passed separately, so the first element is dropped; for JUnit this
        // leaves `--noout` and then the output path.
        std::vector<std::string> arguments(machine.reader.begin() + 1, machine.reader.end());
        arguments.push_back(output.string());
        const Execution read = run_executable(machine.reader.front(), arguments);
        EXPECT_EQ(read.exit_code, 0) << read.standard_error << "\n" << run.standard_output;
    }
    // Skipping comes after the loop. A failure already recorded for an installed reader still
    // makes the test fail, as GoogleTest ranks failure above skipping.
    if (!missing_readers.empty()) {
        GTEST_SKIP() << "not installed:" << missing_readers;
    }
}

}  // namespace
}  // namespace golden::e2e
