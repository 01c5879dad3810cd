// XML_OUTPUT_FILE as a user of the built suite sees it: the JUnit document in the named file
// whatever the console shows, the console output unchanged, listings leaving the file alone, and
// the error line and status 101 for a file that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "platform/testing_full_device.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// What a run of the suite built for `root` tests, with the project's default tool.
std::string properties(const fs::path& root) {
    return "<properties>\n<property name=\"tool\" value=\"" + (root / "target/debug/vell").string() +
           "\"/>\n<property name=\"tool_source\" value=\"default\"/>\n<property name=\"golden_dir\" value=\"" +
           (root / "tests/golden/vell").string() + "\"/>\n<property name=\"project_root\" value=\"" + root.string() +
           "\"/>\n</properties>\n";
}

// The results file with its run-dependent parts masked as mask_file masks them, of golden_vell or
// of the suite built for another root.
std::string results_file(const std::string& counts, const std::string& test_cases,
                         const fs::path& root = GOLDEN_VELL_ROOT) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"golden_vell\" " + counts +
           " time=\"T\">\n<testsuite name=\"golden_vell\" package=\"golden_vell\" id=\"0\" " + counts +
           " time=\"T\" timestamp=\"STARTED\" hostname=\"HOST\">\n" + properties(root) + test_cases +
           "<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n";
}

std::string passing_document() {
    std::string test_cases;
    for (const std::string& name : listed_case_names()) {
        test_cases += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"T\"/>\n";
    }
    return results_file(
        "tests=\"" + std::to_string(listed_case_names().size()) + "\" failures=\"0\" errors=\"0\" skipped=\"0\"",
        test_cases);
}

// The one-line document of --format junit on the console, which the results file leaves as it is.
std::string passing_console_document() {
    std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" "
        "errors=\"0\" failures=\"0\" tests=\"" +
        std::to_string(listed_case_names().size()) + "\" skipped=\"0\" >";
    for (const std::string& name : listed_case_names()) {
        document += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"0\"/>";
    }
    return document + "<system-out/><system-err/></testsuite></testsuites>\n";
}

// Thread ids, source positions and times vary from run to run; everything else is compared as is.
std::string mask_positions_and_exec_times(std::string_view text) {
    std::string masked = mask_run_details(text);
    masked = std::regex_replace(masked, std::regex(R"(golden_vell\.cpp:[0-9]+:[0-9]+:)"), "golden_vell.cpp:L:C:");
    return std::regex_replace(masked, std::regex(R"("exec_time": [0-9.]+)"), "\"exec_time\": T");
}

// A measured time is some decimal number of seconds.
std::string mask_times(std::string_view document) {
    return std::regex_replace(std::string(document), std::regex(R"(time="[0-9]+(\.[0-9]+)?")"), "time=\"T\"");
}

// Times, the start of the run, the host, thread ids and source positions vary from run to run.
std::string mask_file(std::string_view document) {
    std::string masked = mask_times(mask_positions_and_exec_times(document));
    masked =
        std::regex_replace(masked, std::regex(R"(timestamp="[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")"),
                           "timestamp=\"STARTED\"");
    return std::regex_replace(masked, std::regex(R"(hostname="[^"]+")"), "hostname=\"HOST\"");
}

Environment with_file(const fs::path& path, Environment environment = {}) {
    environment.emplace_back("XML_OUTPUT_FILE", path.string());
    return environment;
}

// The console formats, each with the arguments that choose it; all on one worker, so that the
// order of the results is fixed.
struct ConsoleFormat {
    std::string name;
    std::vector<std::string> arguments;
};

const std::vector<ConsoleFormat> kConsoleFormats{
    {"pretty", {"--test-threads", "1"}},
    {"terse", {"-q", "--test-threads", "1"}},
    {"json", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}},
    {"junit", {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}},
};

class JunitFileWithConsole : public ::testing::TestWithParam<ConsoleFormat> {};

TEST_P(JunitFileWithConsole, FileHoldsTheDocumentAndTheConsoleIsUnchanged) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";

    const Execution without = run_executable(GOLDEN_VELL_PATH, GetParam().arguments, kUnstable);
    const Execution with = run_executable(GOLDEN_VELL_PATH, GetParam().arguments, with_file(path, kUnstable));

    EXPECT_EQ(with.exit_code, 0);
    EXPECT_EQ(with.exit_code, without.exit_code);
    EXPECT_EQ(mask_positions_and_exec_times(with.standard_output),
              mask_positions_and_exec_times(without.standard_output));
    EXPECT_EQ(with.standard_error, without.standard_error);
    EXPECT_EQ(mask_file(read_bytes(path)), passing_document());
}

TEST_P(JunitFileWithConsole, EmptyVariableIsNoVariable) {
    const Execution without = run_executable(GOLDEN_VELL_PATH, GetParam().arguments, kUnstable);
    const Execution empty = run_executable(GOLDEN_VELL_PATH, GetParam().arguments, with_file("", kUnstable));

    EXPECT_EQ(empty.exit_code, without.exit_code);
    EXPECT_EQ(mask_positions_and_exec_times(empty.standard_output),
              mask_positions_and_exec_times(without.standard_output));
    EXPECT_EQ(empty.standard_error, without.standard_error);
}

INSTANTIATE_TEST_SUITE_P(Formats, JunitFileWithConsole, ::testing::ValuesIn(kConsoleFormats),
                         [](const auto& info) { return info.param.name; });

TEST(JunitFile, JunitConsoleKeepsItsOneLineDocument) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";
    const Execution run =
        run_executable(GOLDEN_VELL_PATH, {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                       with_file(path, kUnstable));

    EXPECT_EQ(run.standard_output, passing_console_document());
    EXPECT_EQ(mask_file(read_bytes(path)), passing_document());
}

TEST(JunitFile, NameThatIsNotTextIsWrittenByItsBytes) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results-\xff.xml";
    const Execution run =
        run_executable(GOLDEN_VELL_PATH, {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"},
                       with_file(path, kUnstable));

    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(mask_file(read_bytes(path)), passing_document());
}

// Times are measured for the file whether or not the console reports them; a case that runs the
// tool takes some time.
TEST(JunitFile, ExistingFileIsReplacedAndTimesAreMeasured) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--exact", "golden_setup"},
          {"-Z", "unstable-options", "--report-time", "--exact", "golden_setup"}}) {
        const platform::TempDir dir = fresh_dir();
        const fs::path path = dir.path() / "results.xml";
        write_bytes(path, std::string(10000, 'x'));
        const Execution run = run_executable(GOLDEN_VELL_PATH, arguments, with_file(path, kUnstable));

        EXPECT_EQ(run.exit_code, 0);
        const std::string document = read_bytes(path);
        EXPECT_EQ(mask_file(document),
                  results_file("tests=\"1\" failures=\"0\" errors=\"0\" skipped=\"0\"",
                               "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\"/>\n"));
        EXPECT_EQ(document.find("name=\"golden_setup\" time=\"0\""), std::string::npos) << document;
    }
}

TEST(JunitFile, ListingLeavesTheFileAlone) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--list"},
                                                      {"--list", "-q"},
                                                      {"--list", "-Z", "unstable-options", "--format", "junit"}}) {
        const Execution without = run_executable(GOLDEN_VELL_PATH, arguments, kUnstable);
        const Execution with = run_executable(GOLDEN_VELL_PATH, arguments, with_file(path, kUnstable));

        EXPECT_EQ(with.exit_code, 0);
        EXPECT_EQ(with.standard_output, without.standard_output);
        EXPECT_EQ(with.standard_error, "");
        EXPECT_FALSE(fs::exists(path)) << arguments.back();
    }
}

TEST(JunitFile, FileThatCannotBeCreatedEndsTheRunBeforeItStarts) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "missing" / "results.xml";
    const Execution run = run_executable(GOLDEN_VELL_PATH, {}, with_file(path));

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error,
              "error: cannot create XML_OUTPUT_FILE `" + path.string() + "`: No such file or directory (os error 2)\n");
    EXPECT_FALSE(fs::exists(path.parent_path()));
}

// The declaration is the file's first write, right after the console's first line.
TEST(JunitFile, FileThatCannotBeWrittenEndsTheRunWithAnError) {
    const testing_support::FullDevice full;
    const Execution run = run_executable(GOLDEN_VELL_PATH, {}, with_file(full.path()));

    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.standard_output, "\nrunning " + std::to_string(listed_case_names().size()) + " tests\n");
    EXPECT_EQ(run.standard_error,
              "error: io error when listing tests: Custom { kind: StorageFull, error: \"cannot write XML_OUTPUT_FILE "
              "`" +
                  full.path().string() + "`: No space left on device (os error 28)\" }\n");
}

// A tab and a carriage return in the tool's path reach a reader of the file as themselves, not as
// the blanks an XML reader makes of them in an attribute.
TEST(JunitFile, ToolPathKeepsItsTabAndCarriageReturn) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";
    const Execution run = run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_setup"},
                                         with_file(path, {{"VELL_BINARY", "/no/such\ttool\rx"}}));

    EXPECT_EQ(run.exit_code, 101);
    const std::string document = read_bytes(path);
    EXPECT_NE(document.find("<property name=\"tool\" value=\"/no/such&#9;tool&#13;x\"/>"), std::string::npos)
        << document;
}

// A tool given by VELL_BINARY is named as given, beside the default build that the shell lines run,
// and a root given at run time is the file's root.
TEST(JunitFile, PropertiesNameTheToolAsGivenAndTheRootInForce) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";
    const fs::path root = GOLDEN_VELL_ROOT;
    const Execution run =
        run_executable(GOLDEN_VELL_E2E_PATH, {"--exact", "golden_setup"},
                       with_file(path, {{"VELL_BINARY", STAND_IN_VELL_PATH}, {"GOLDEN_PROJECT_ROOT", root.string()}}));

    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    const std::string document = read_bytes(path);
    EXPECT_NE(document.find("\n<properties>\n<property name=\"tool\" value=\"" + std::string(STAND_IN_VELL_PATH) +
                            "\"/>\n<property name=\"tool_source\" value=\"VELL_BINARY\"/>\n"
                            "<property name=\"shell_line_tool\" value=\"" +
                            (root / "target/debug/vell").string() + "\"/>\n<property name=\"golden_dir\" value=\"" +
                            (root / "tests/golden/vell").string() + "\"/>\n<property name=\"project_root\" value=\"" +
                            root.string() + "\"/>\n</properties>\n<testcase "),
              std::string::npos)
        << document;
}

// golden_setup against a golden exit code the stand-in tool does not give.
// The report of golden_setup's failed exit check as the CDATA sections of the file.
const std::string kSetupFailureText =
    "<![CDATA[]]>&#xA;"
    "<![CDATA[thread 'golden_setup' (TID) panicked at tests/golden_vell.cpp:L:C:]]>&#xA;"
    "<![CDATA[assertion `left == right` failed: exit code mismatch for setup]]>&#xA;"
    "<![CDATA[  left: 0]]>&#xA;<![CDATA[ right: 7]]>&#xA;"
    "<![CDATA[note: run with `GOLDEN_BACKTRACE=1` environment variable to display a backtrace]]>&#xA;"
    "<![CDATA[]]>";

// Without the hint before the report, which the hint tests cover.
const Environment kNoHints{{"GOLDEN_DIFF", "0"}};

class JunitFileWithFailure : public ::testing::Test {
protected:
    void SetUp() override {
        root_.install_tool(STAND_IN_VELL_PATH);
        root_.write_golden("setup.exitcode", "7\n");
    }

    E2eRoot root_;
};

TEST_F(JunitFileWithFailure, FailedCaseIsAFailureInTheFile) {
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";
    const std::vector<std::string> arguments{"--test-threads", "1", "--exact", "golden_setup", "golden_list_empty"};

    const Execution without = run_executable(GOLDEN_VELL_E2E_PATH, arguments, kNoHints);
    const Execution with = run_executable(GOLDEN_VELL_E2E_PATH, arguments, with_file(path, kNoHints));

    EXPECT_EQ(with.exit_code, 101);
    EXPECT_EQ(without.exit_code, 101);
    EXPECT_EQ(mask_positions_and_exec_times(with.standard_output),
              mask_positions_and_exec_times(without.standard_output));
    EXPECT_EQ(mask_file(read_bytes(path)),
              results_file("tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\"",
                           "<testcase classname=\"integration\" name=\"golden_list_empty\" time=\"T\"/>\n"
                           "<testcase classname=\"integration\" name=\"golden_setup\" time=\"T\">"
                           "<failure message=\"assertion `left == right` failed: exit code mismatch for setup\" "
                           "type=\"assert\">" +
                               kSetupFailureText + "</failure></testcase>\n",
                           E2eRoot::path()));
}

// What CI servers use to read results files reads ours: xmllint checks that it is well-formed, and
// junitparser finds the suite, its counts, the times and the failure's message.
TEST_F(JunitFileWithFailure, ResultsFileIsReadByJunitTools) {
    const std::string xmllint = "/usr/bin/xmllint";
    const std::string python = "/usr/bin/python3";
    if (!fs::exists(xmllint) || !fs::exists(python) ||
        run_executable(python, {"-c", "import junitparser"}).exit_code != 0) {
        GTEST_SKIP() << "needs xmllint and python3-junitparser";
    }
    const platform::TempDir dir = fresh_dir();
    const fs::path path = dir.path() / "results.xml";
    const Execution run =
        run_executable(GOLDEN_VELL_E2E_PATH, {"--test-threads", "1", "--exact", "golden_setup", "golden_list_empty"},
                       with_file(path, kNoHints));
    EXPECT_EQ(run.exit_code, 101);

    const Execution checked = run_executable(xmllint, {"--noout", path.string()});
    EXPECT_EQ(checked.exit_code, 0) << checked.standard_error;
    EXPECT_EQ(checked.standard_error, "");

    // One line per suite and per case: name, counts or result type and message, and whether the
    // time read back is a positive number.
    constexpr std::string_view kReadBack = R"(
import sys
from junitparser import JUnitXml, Failure
for suite in JUnitXml.fromfile(sys.argv[1]):
    print(suite.name, suite.tests, suite.failures, suite.errors, suite.skipped, suite.time > 0,
          bool(suite.timestamp), bool(suite.hostname))
    for p in suite.properties():
        print(p.name, p.value)
    for case in suite:
        print(case.name, case.time > 0, [(type(r).__name__, r.message) for r in case.result])
        for r in case.result:
            print([line for line in r.text.splitlines() if line.startswith("thread ") or line.startswith("  left")])
)";
    const Execution read = run_executable(python, {"-c", std::string(kReadBack), path.string()});
    EXPECT_EQ(read.exit_code, 0) << read.standard_error;
    EXPECT_EQ(mask_positions_and_exec_times(read.standard_output),
              "golden_vell 2 1 0 0 True True True\n"
              "tool " +
                  (E2eRoot::path() / "target/debug/vell").string() + "\n" +
                  "tool_source default\n"
                  "golden_dir " +
                  E2eRoot::golden_dir().string() + "\n" + "project_root " + E2eRoot::path().string() + "\n" +
                  "golden_list_empty True []\n"
                  "golden_setup True [('Failure', 'assertion `left == right` failed: exit code mismatch for setup')]\n"
                  "[\"thread 'golden_setup' (TID) panicked at tests/golden_vell.cpp:L:C:\", '  left: 0']\n");
}

}  // namespace
}  // namespace golden::e2e
