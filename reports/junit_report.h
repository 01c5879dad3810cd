// The JUnit-style XML report: the declaration when the run starts, the rest of the document on
// one line when it ends.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reports/output_stream.h"
#include "reports/report_sink.h"
#include "runner/run_report.h"

namespace golden {

struct JunitClassAndName {
    std::string classname;
    std::string name;
};

// integration_test: "integration" and the whole name. unit_test: split at the last "::"
// (no "::": "unit" and the whole name). doc_test: split at the last " - ", both parts trimmed
// (no " - ": "doc" and the whole name). unknown_test: "unknown" and the whole name.
JunitClassAndName junit_class_and_name(const TestEntry& entry);

// Captured bytes as CDATA sections on one line: invalid UTF-8 becomes U+FFFD, "]]>" and "<?" are
// split across sections, each line feed is written as "&#xA;" between sections, and characters
// that XML cannot carry at all (control bytes other than tab, line feed and carriage return;
// U+FFFE, U+FFFF) become U+FFFD.
std::string to_cdata(std::string_view output);

// The CDATA sections of `output` as to_cdata makes them, written to `sink` in pieces as they are
// made: an output of hundreds of megabytes is never copied whole (unless one piece of it is a
// string that is not UTF-8).
platform::Status write_as_cdata(ReportSink& sink, const CapturedText& output);

// Text for a double-quoted attribute: "&" "&amp;", "<" "&lt;", '"' "&quot;", line feed "&#xA;";
// invalid UTF-8 and characters that XML cannot carry become U+FFFD; everything else unchanged.
std::string xml_attribute_escape(std::string_view text);

class JunitReport final : public RunReport {
public:
    // `show_output`: a passed test's element carries its captured output too.
    JunitReport(std::unique_ptr<OutputStream> out, bool show_output);

    // Nothing of a listing: the pretty report prints that.
    platform::Status run_started(const RunStarted& event) override;
    platform::Status test_finished(const TestFinished& event) override;
    platform::Status run_finished(const RunFinished& event) override;

private:
    struct RecordedResult {
        TestEntry entry;
        TestOutcome outcome;
        Duration elapsed;  // zero when no time was measured
        CapturedOutput captured;
    };

    ReportSink sink_;
    bool show_output_;
    std::vector<RecordedResult> recorded_results_;
};

}  // namespace golden
