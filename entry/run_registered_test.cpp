/*
 * Calls run_registered in this process on a few in-memory entries and checks the exit status, what
 * reaches standard output and when the suite's callbacks fire. The fixture's run() sends standard
 * output to one file in a temporary directory and reads it back afterwards. The callback tests
 * read that same file from inside the callback, which shows what had been printed by then.
 */
#include "entry/run_registered.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/temp_dir.h"
#include "platform/testing.h"
#include "runner/capture.h"
#include "runner/termination_report.h"

namespace golden {
namespace {

class CaptureEnvironment : public ::testing::Environment {
public:
    // An environment's SetUp runs before the first test, so both installs are done by the time a
    // test calls run_registered.
    void SetUp() override {
        install_output_capture();
        install_termination_report();
    }
};
// Initializing this variable registers the environment before main starts the tests. gtest owns
// the object and deletes it.
[[maybe_unused]] ::testing::Environment* const kCaptureEnvironment =
    ::testing::AddGlobalTestEnvironment(new CaptureEnvironment);

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);  // byte for byte: no line-end translation
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Ended {
    int status = 0;
    std::string output;
    // Lets one EXPECT_EQ compare status and output together.
    friend bool operator==(const Ended&, const Ended&) = default;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of Ended.
void PrintTo(const Ended& ended, std::ostream* out) {
    *out << "status " << ended.status << ", output \"" << ended.output << "\"";
}

class RunRegistered : public ::testing::Test {
protected:
    void SetUp() override {
        auto made = platform::TempDir::create();
        ASSERT_TRUE(made.ok()) << made.error().diagnostic();
        temp_.emplace(std::move(made).value());
        for (const char* name : {"alpha", "beta", "gamma"}) {
            TestEntry entry;
            entry.name = name;
            // Each body takes its own share of the flag, so copies of an entry stay valid without
            // the fixture.
            entry.body = [ran = ran_] {
                *ran = true;
                // An empty optional is a pass; a text, as in add_failing_entry, is a failure.
                return std::optional<std::string>{};
            };
            entries_.push_back(entry);
        }
    }

    // An entry that fails, after the three that pass.
    void add_failing_entry() {
        TestEntry failing;
        failing.name = "fails";
        failing.body = [] { return std::optional<std::string>("no"); };
        entries_.push_back(failing);
    }

    // Runs the entry operation with standard output going to a file; returns the exit status and
    // what was printed.
    Ended run(std::vector<std::string> arguments, const SuiteRunExtras& extras = {}) {
        // run_registered expects the invocation name first; without it the first real argument
        // would be taken for the name.
        arguments.insert(arguments.begin(), "golden_vell");
        const auto output = temp_->path() / "stdout";
        Ended ended;
        {
            // The inner scope ends the redirection before the file is read and before gtest
            // reports a mismatch.
            testing_support::RedirectedStandardOutput redirect(output);
            ended.status = run_registered(arguments, entries_, extras);
        }
        ended.output = read_text(output);
        return ended;
    }

    static constexpr const char* kPrettyListing = "alpha: test\nbeta: test\ngamma: test\n\n3 tests, 0 benchmarks\n";

    // Optional because creation can fail, and the ASSERT_TRUE that checks it belongs in SetUp, not
    // in a constructor.
    std::optional<platform::TempDir> temp_;
    std::vector<TestEntry> entries_;
    // Atomic because a run with more than one worker may execute bodies on several threads.
    std::shared_ptr<std::atomic<bool>> ran_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(RunRegistered, ListsThroughTheReportTheFormatChose) {
    // The junit case needs both this variable and "-Z unstable-options" to be allowed its format.
    const testing_support::ScopedVariable unstable("GOLDEN_UNSTABLE", "1");
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"--list"}, kPrettyListing},
        {{"--list", "--format", "terse"}, "alpha: test\nbeta: test\ngamma: test\n"},
        // The JUnit format has no listing of its own.
        {{"--list", "-Z", "unstable-options", "--format", "junit"}, kPrettyListing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments), (Ended{0, c.expected})) << c.arguments.back();
    }
    // A listing must not execute any body.
    EXPECT_FALSE(*ran_);
}

TEST_F(RunRegistered, AListingNeverShufflesNorReadsTheThreadCount) {
    const testing_support::ScopedVariable unstable("GOLDEN_UNSTABLE", "1");
    // The worker count is worked out for a run only, so a value that is not a number must not
    // disturb a listing.
    const testing_support::ScopedVariable threads("GOLDEN_TEST_THREADS", "not a number");
    EXPECT_EQ(run({"--list", "-Z", "unstable-options", "--shuffle", "--shuffle-seed", "1"}),
              (Ended{0, kPrettyListing}));
}

TEST_F(RunRegistered, ExitStatusIsZeroOnlyForHelpAListingAndAPassingRun) {
    add_failing_entry();
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // The filter "alpha" leaves the failing entry out and gives 0; the same thread count without a
    // filter reaches it and gives 101. "--bogus" is refused while parsing, with the same 101.
    const std::vector<Case> cases = {
        {{"--help"}, 0},    {{"--list"}, 0}, {{"--test-threads", "2", "alpha"}, 0}, {{"--test-threads", "2"}, 101},
        {{"--bogus"}, 101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.arguments).status, c.status) << c.arguments.front() << " " << c.arguments.back();
    }
}

// Only a run of every entry, each passing, has seen all that the entries use.
TEST_F(RunRegistered, AfterEveryEntryPassedIsCalledAfterTheSummaryOfSuchARunOnly) {
    const std::filesystem::path output = temp_->path() / "stdout";
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> variables;
        bool called;
    };
    // The callback needs as many passes as there are registered entries, here 3. "a" occurs in all
    // three names, so 3 pass; "alpha" passes 1 and "--skip beta" 2, too few although nothing
    // failed. No entry is marked ignored, so "--ignored" passes 0. Every case still exits with 0.
    const std::vector<Case> cases = {
        {{}, {}, true},
        {{"--test-threads", "1", "-q"}, {}, true},
        {{"a"}, {}, true},  // a filter that every name matches
        {{"alpha"}, {}, false},
        {{"--skip", "beta"}, {}, false},
        {{}, {{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "0"}}, false},
        {{}, {{"TESTBRIDGE_TEST_ONLY", "gamma"}}, false},
        {{"--list"}, {}, false},
        {{"--ignored"}, {}, false},
    };
    for (const Case& c : cases) {
        // The variables have to outlive the run below, so the vector belongs to the loop pass.
        std::vector<std::unique_ptr<testing_support::ScopedVariable>> variables;
        for (const auto& [name, value] : c.variables) {
            variables.push_back(std::make_unique<testing_support::ScopedVariable>(name, value));
        }
        // Stays empty unless the callback fires. Otherwise it holds what the file contained at
        // that moment, so finding the summary in it proves the order of the two.
        std::optional<std::string> printed_before;
        const SuiteRunExtras extras{.after_every_entry_passed = [&] {
            printed_before = read_text(output);
            return std::string();
        }};
        EXPECT_EQ(run(c.arguments, extras).status, 0) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(printed_before.has_value(), c.called) << ::testing::PrintToString(c.arguments);
        if (printed_before) {
            EXPECT_NE(printed_before->find("test result: ok. 3 passed"), std::string::npos) << *printed_before;
        }
    }
}

// Four entries are registered and three pass, so the counts differ and the callback must stay
// silent.
TEST_F(RunRegistered, AfterEveryEntryPassedIsNotCalledWhenOneFailed) {
    add_failing_entry();
    bool called = false;
    const SuiteRunExtras extras{.after_every_entry_passed = [&] {
        called = true;
        return std::string();
    }};
    EXPECT_EQ(run({}, extras).status, 101);
    EXPECT_FALSE(called);
}

// Whatever the run's outcome, once the run is over: not for a listing or help, which run nothing.
TEST_F(RunRegistered, AfterRunIsCalledAfterTheSummaryOfEveryRun) {
    const std::filesystem::path output = temp_->path() / "stdout";
    add_failing_entry();
    struct Case {
        std::vector<std::string> arguments;
        std::string summary;  // empty: not called
    };
    // With the failing entry registered, no filter gives 3 passed and 1 failed, while "alpha"
    // gives a passing run of one. The callback must fire for both.
    const std::vector<Case> cases = {
        {{}, "test result: FAILED. 3 passed; 1 failed"},
        {{"alpha"}, "test result: ok. 1 passed"},
        {{"--list"}, ""},
        {{"--help"}, ""},
    };
    for (const Case& c : cases) {
        std::optional<std::string> printed_before;
        const SuiteRunExtras extras{.after_run = [&] {
            printed_before = read_text(output);
            return std::string();
        }};
        // The status is left unchecked because it differs between the cases: 101 for the first, 0
        // for the others.
        run(c.arguments, extras);
        ASSERT_EQ(printed_before.has_value(), !c.summary.empty()) << ::testing::PrintToString(c.arguments);
        if (printed_before) {
            EXPECT_NE(printed_before->find(c.summary), std::string::npos) << *printed_before;
        }
    }
}

TEST_F(RunRegistered, PropertiesReachTheResultsFile) {
    const std::filesystem::path results = temp_->path() / "results.xml";
    // The reports take the path of the results file from this variable.
    const testing_support::ScopedVariable file("XML_OUTPUT_FILE", results.string());
    const SuiteRunExtras extras{.properties = {{"tool", "/p/vell"}, {"tool_source", "default"}}};
    EXPECT_EQ(run({"alpha"}, extras).status, 0);
    // Matching from the opening to the closing tag also pins the order of the properties and rules
    // out others among them.
    EXPECT_NE(read_text(results).find("\n<properties>\n<property name=\"tool\" value=\"/p/vell\"/>\n"
                                      "<property name=\"tool_source\" value=\"default\"/>\n</properties>\n"),
              std::string::npos)
        << read_text(results);
}

}  // namespace
}  // namespace golden
