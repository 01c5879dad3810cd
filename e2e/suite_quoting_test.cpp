// How the project root reaches the tool: the bash line of the shell-form cases and the settings
// file of every home, byte for byte for an ordinary root (golden_vell_e2e) and intact for a root
// whose path holds a blank, a `$`, single and double quotes and a control character
// (golden_vell_quoted).
//
// The fake tool records its own command line and environment (FAKE_VELL_LOG) and the arguments of
// the bash that started it (FAKE_VELL_PARENT_LOG), so the line the suite built is seen exactly as
// bash received it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "platform/temp_dir.h"

namespace golden::e2e {
namespace {

namespace fs = std::filesystem;

// The last part of GOLDEN_QUOTED_ROOT, written out here so that a change on either side shows.
constexpr std::string_view kQuotedRootName = "e2e root $x 'q' \"d\" \x1f end";
// The same name as one single-quoted bash word, and as JSON string content.
constexpr std::string_view kQuotedRootNameInBash = "e2e root $x '\\''q'\\'' \"d\" \x1f end";
constexpr std::string_view kQuotedRootNameInJson = R"(e2e root $x 'q' \"d\" \u001f end)";

const fs::path kQuotedRoot = GOLDEN_QUOTED_ROOT;
const std::string kBuildDirText = kQuotedRoot.parent_path().string();

bool needs_no_quoting(std::string_view text) {
    constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:+,=@%-";
    return text.find_first_not_of(kPlain) == std::string_view::npos;
}

// The quoted root, held exclusively for as long as this object lives (tests in several processes
// take turns), filled like E2eRoot's: the stand-in tool's golden files, and a default tool.
class QuotedRoot {
public:
    QuotedRoot() {
        fs::create_directories(tool().parent_path());
        lock_descriptor_ = ::open((kQuotedRoot / ".e2e.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lock_descriptor_ < 0 || ::flock(lock_descriptor_, LOCK_EX) != 0) {
            ADD_FAILURE() << "cannot lock the quoted project root " << kQuotedRoot;
        }
        const fs::path golden_dir = kQuotedRoot / "tests" / "golden" / "vell";
        fs::remove_all(golden_dir);
        fs::create_directories(golden_dir.parent_path());
        fs::copy(fs::path(GOLDEN_SOURCE_DIR) / "tests" / "golden" / "vell", golden_dir, fs::copy_options::recursive);
        install_tool(FAKE_VELL_PATH);
    }
    ~QuotedRoot() {
        if (lock_descriptor_ >= 0) {
            ::close(lock_descriptor_);  // releases the lock
        }
    }
    QuotedRoot(const QuotedRoot&) = delete;
    QuotedRoot& operator=(const QuotedRoot&) = delete;

    static fs::path tool() { return kQuotedRoot / "target" / "debug" / "vell"; }

    void install_tool(const fs::path& program) const {
        fs::remove(tool());
        fs::create_symlink(program, tool());
    }

private:
    int lock_descriptor_ = -1;
};

// The tab-separated fields of every FAKE_VELL_LOG line.
std::vector<std::vector<std::string>> read_invocations(const fs::path& log) {
    std::vector<std::vector<std::string>> invocations;
    for (const std::string& line : lines_of(read_bytes(log))) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) {
            fields.push_back(field);
        }
        fields.resize(8);
        invocations.push_back(std::move(fields));
    }
    return invocations;
}

// The arguments of every parent recorded in FAKE_VELL_PARENT_LOG that is a bash.
std::vector<std::vector<std::string>> read_bash_parents(const fs::path& log) {
    std::vector<std::vector<std::string>> parents;
    for (const std::string& line : lines_of(read_bytes(log))) {
        std::vector<std::string> arguments;
        for (std::size_t start = 0, end; (end = line.find('\0', start)) != std::string::npos; start = end + 1) {
            arguments.push_back(line.substr(start, end - start));
        }
        if (!arguments.empty() && arguments.front() == "bash") {
            parents.push_back(std::move(arguments));
        }
    }
    return parents;
}

// A strict reader for the shape of the settings file: objects whose values are strings or
// objects. Gives every string value under its dotted key path, or nothing for text that is not
// valid JSON of that shape. \u escapes beyond ASCII count as unreadable: the file never needs them.
class SettingsReader {
public:
    using Values = std::map<std::string, std::string>;

    static std::optional<Values> read(std::string_view text) {
        SettingsReader reader(text);
        Values values;
        if (!reader.object("", values)) {
            return std::nullopt;
        }
        reader.skip_blanks();
        if (reader.at_ != text.size()) {
            return std::nullopt;
        }
        return values;
    }

private:
    explicit SettingsReader(std::string_view text) : text_(text) {}

    void skip_blanks() {
        while (at_ < text_.size() && std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }

    bool take(char expected) {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] == expected) {
            ++at_;
            return true;
        }
        return false;
    }

    bool object(const std::string& prefix, Values& values) {
        if (!take('{')) {
            return false;
        }
        if (take('}')) {
            return true;
        }
        do {
            std::string key;
            if (!string(key) || !take(':')) {
                return false;
            }
            const std::string path = prefix.empty() ? key : prefix + "." + key;
            skip_blanks();
            if (at_ < text_.size() && text_[at_] == '{') {
                if (!object(path, values)) {
                    return false;
                }
            } else if (std::string value; string(value)) {
                values[path] = value;
            } else {
                return false;
            }
        } while (take(','));
        return take('}');
    }

    bool string(std::string& out) {
        if (!take('"')) {
            return false;
        }
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
            if (c != '\\') {
                out += c;
            } else if (!escape(out)) {
                return false;
            }
        }
        return false;
    }

    bool escape(std::string& out) {
        if (at_ == text_.size()) {
            return false;
        }
        const char code = text_[at_++];
        const std::string_view simple_codes = "\"\\/bfnrt";
        const std::string_view simple_bytes = "\"\\/\b\f\n\r\t";
        if (const std::size_t index = simple_codes.find(code); index != std::string_view::npos) {
            out += simple_bytes[index];
            return true;
        }
        if (code != 'u' || at_ + 4 > text_.size()) {
            return false;
        }
        unsigned value = 0;
        for (const char digit : text_.substr(at_, 4)) {
            const std::size_t nibble = std::string_view("0123456789abcdef").find(static_cast<char>(digit | 0x20));
            if (nibble == std::string_view::npos) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(nibble);
        }
        at_ += 4;
        if (value >= 0x80) {
            return false;
        }
        out += static_cast<char>(value);
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

TEST(SettingsReader, ReadsNestedStringsAndRejectsWhatJsonForbids) {
    const auto values = SettingsReader::read(R"({"a":{"b":"x\"\\\u001f\/"},"c":"d"})");
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (SettingsReader::Values{{"a.b", "x\"\\\x1f/"}, {"c", "d"}}));
    for (const std::string_view bad :
         {R"({"a":"x"y"})", R"({"a":"x\"})", "{\"a\":\"\x1f\"}", R"({"a":"\q"})", R"({"a":"x"} x)", R"({"a":"x",})"}) {
        EXPECT_FALSE(SettingsReader::read(bad)) << bad;
    }
}

// ---- The two roots ------------------------------------------------------------------------------

enum class Root { Ordinary, Quoted };

void PrintTo(Root root, std::ostream* out) { *out << (root == Root::Ordinary ? "Ordinary" : "Quoted"); }

struct RootUnderTest {
    std::string program;       // the suite built against the root
    std::string tool_text;     // the default tool's path
    std::string tool_in_bash;  // that path as the bash line must carry it
    std::string tool_in_json;  // that path as settings.json must carry it
};

RootUnderTest root_under_test(Root root) {
    if (root == Root::Ordinary) {
        const std::string tool = (E2eRoot::path() / "target/debug/vell").string();
        return {GOLDEN_VELL_E2E_PATH, tool, tool, tool};
    }
    const std::string name(kQuotedRootName);
    return {GOLDEN_VELL_QUOTED_PATH, kBuildDirText + "/" + name + "/target/debug/vell",
            "'" + kBuildDirText + "/" + std::string(kQuotedRootNameInBash) + "/target/debug/vell'",
            kBuildDirText + "/" + std::string(kQuotedRootNameInJson) + "/target/debug/vell"};
}

// Runs the suite against one of the roots, which it holds for the test's duration, with the
// sandbox homes in a directory of the test's own that must be empty afterwards.
class RootTest : public ::testing::Test {
protected:
    void hold(Root root) {
        ASSERT_EQ(kQuotedRoot.filename().string(), kQuotedRootName);
        ASSERT_TRUE(needs_no_quoting(kBuildDirText))
            << "these expectations assume a build directory whose path needs no quoting: " << kBuildDirText;
        if (root == Root::Ordinary) {
            ordinary_.emplace();
        } else {
            quoted_.emplace();
        }
        root_ = root_under_test(root);
    }

    Execution run_suite(std::vector<std::string> arguments, Environment environment) {
        environment.emplace_back("TMPDIR", homes_.path().string());
        environment.emplace_back("FAKE_VELL_LOG", log_.string());
        environment.emplace_back("FAKE_VELL_PARENT_LOG", parent_log_.string());
        return run_executable(root_.program, arguments, environment);
    }

    void TearDown() override { EXPECT_TRUE(fs::is_empty(homes_.path())) << "a sandbox home outlived its case"; }

    std::optional<E2eRoot> ordinary_;
    std::optional<QuotedRoot> quoted_;
    RootUnderTest root_;
    platform::TempDir homes_ = fresh_dir();
    platform::TempDir scratch_ = fresh_dir();
    fs::path log_ = scratch_.path() / "invocations.log";
    fs::path parent_log_ = scratch_.path() / "parents.log";
};

// ---- The shell line -----------------------------------------------------------------------------

struct ShellScript {
    std::string label;
    Root root;
    std::string case_name;
    Environment environment;
    std::string echoed;
    std::string tool_arguments;
    std::string report;  // the stderr check's message: the tool echoes its input there and no marker
};

std::vector<ShellScript> shell_scripts() {
    const std::string deliver_report = "deliver stderr should contain 'SENT:recvr', got: hello world\n";
    const std::string no_target_report = "deliver_no_target stderr should contain 'NO_PERCH:nosuchid', got: msg\n";
    const Environment echo = {{"FAKE_VELL_ECHO_STDIN", "stderr"}};
    const Environment echo_exit_1 = {{"FAKE_VELL_ECHO_STDIN", "stderr"}, {"FAKE_VELL_EXIT", "1"}};
    return {
        {"OrdinaryRootDeliver", Root::Ordinary, "golden_deliver", echo, "hello world", "deliver recvr senderid",
         deliver_report},
        {"OrdinaryRootDeliverNoTarget", Root::Ordinary, "golden_deliver_no_target", echo_exit_1, "msg",
         "deliver nosuchid fromid", no_target_report},
        {"QuotedRootDeliver", Root::Quoted, "golden_deliver", echo, "hello world", "deliver recvr senderid",
         deliver_report},
        {"QuotedRootDeliverNoTarget", Root::Quoted, "golden_deliver_no_target", echo_exit_1, "msg",
         "deliver nosuchid fromid", no_target_report},
    };
}

void PrintTo(const ShellScript& script, std::ostream* out) { *out << script.label; }

class ShellLine : public RootTest, public ::testing::WithParamInterface<ShellScript> {};

TEST_P(ShellLine, BashGetsTheToolAsOneWordAndRunsIt) {
    const ShellScript& script = GetParam();
    ASSERT_NO_FATAL_FAILURE(hold(script.root));
    const Execution run = run_suite({"--exact", script.case_name, "--test-threads", "1"}, script.environment);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_NE(run.standard_output.find(":\n" + script.report + "\nnote: "), std::string::npos) << run.standard_output;

    const std::string line = "echo '" + script.echoed + "' | " + root_.tool_in_bash + " " + script.tool_arguments;
    EXPECT_EQ(read_bash_parents(parent_log_), (std::vector<std::vector<std::string>>{{"bash", "-c", line}}));

    const std::vector<std::vector<std::string>> invocations = read_invocations(log_);
    ASSERT_FALSE(invocations.empty());
    const std::vector<std::string>& piped = invocations.back();
    EXPECT_EQ(piped[0], root_.tool_text + " " + script.tool_arguments);
    EXPECT_EQ(piped[4], root_.tool_text);
    EXPECT_EQ(piped[5], root_.tool_text + " live");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ShellLine, ::testing::ValuesIn(shell_scripts()),
                         [](const auto& info) { return info.param.label; });

// ---- The settings file --------------------------------------------------------------------------

class SettingsFile : public RootTest, public ::testing::WithParamInterface<Root> {};

TEST_P(SettingsFile, CarriesTheToolPathAsEscapedJson) {
    ASSERT_NO_FATAL_FAILURE(hold(GetParam()));
    const Execution run = run_suite({"--exact", "golden_stop_all"}, {});
    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    const std::vector<std::vector<std::string>> invocations = read_invocations(log_);
    ASSERT_EQ(invocations.size(), 1u);
    const std::string& settings = invocations[0][6];
    EXPECT_EQ(settings, R"({"env":{"VELL":")" + root_.tool_in_json + R"(","LIVE":")" + root_.tool_in_json +
                            R"( live"},"hooks":{}})");
    EXPECT_EQ(SettingsReader::read(settings),
              (SettingsReader::Values{{"env.LIVE", root_.tool_text + " live"}, {"env.VELL", root_.tool_text}}));
}

INSTANTIATE_TEST_SUITE_P(Roots, SettingsFile, ::testing::Values(Root::Ordinary, Root::Quoted),
                         [](const auto& info) { return info.param == Root::Ordinary ? "Ordinary" : "Quoted"; });

// ---- The whole suite ----------------------------------------------------------------------------

using QuotedRootSuite = RootTest;

TEST_F(QuotedRootSuite, PassesEveryCaseAgainstTheStandIn) {
    ASSERT_NO_FATAL_FAILURE(hold(Root::Quoted));
    quoted_->install_tool(STAND_IN_VELL_PATH);
    const Execution run = run_suite({"--test-threads", "2"}, {});
    EXPECT_EQ(run.exit_code, 0) << run.standard_output;
    EXPECT_NE(run.standard_output.find("\ntest result: ok. " + std::to_string(listed_case_names().size()) +
                                       " passed; 0 failed; 0 ignored; 0 measured; 0 filtered out;"),
              std::string::npos)
        << run.standard_output;
}

}  // namespace
}  // namespace golden::e2e
