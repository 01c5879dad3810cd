// Throughput of the escapers that the JSON and JUnit reports run over captured output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json_string.h"
#include "reports/junit_report.h"

namespace {

constexpr std::size_t kCapturedSize = 64u << 20;

// Output as tests print it: mostly words and line feeds, some colour escapes, tabs, quotes and
// markup, a share of multi-byte UTF-8.
const std::string& captured_like_output() {
    static const std::string kOutput = [] {
        const std::vector<std::string> pieces = {
            "checking ",     "settings.json ",    "READY:testid", "\n",       "exit code 0 ", "\t",
            "\"quoted\" ",   "C:\\path\\x ",      "<tag> ",       "\x1b[31m", "\x1b[0m",      "gr\xC3\xBC\xC3\x9F ",
            "\xE2\x82\xAC ", "\xF0\x9F\x98\x80 ", "a]]>b ",       "line\r\n", "value=42, ",   "expected ",
        };
        std::mt19937 random(42);
        std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
        std::string text;
        text.reserve(kCapturedSize + 64);
        while (text.size() < kCapturedSize) {
            text += pieces[pick(random)];
        }
        return text;
    }();
    return kOutput;
}

// Range 0 is the size of one test's captured output: the 64 MiB are escaped in pieces of about
// that size, cut after a line feed, as a run's tests would deliver them. The whole 64 MiB at once
// also pays for faulting in a fresh result of some 70 MiB on every call.
template <std::string (*Escape)(std::string_view)>
void escape_in_pieces(benchmark::State& state) {
    const std::string_view output = captured_like_output();
    const auto piece = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        for (std::size_t from = 0; from < output.size();) {
            const std::size_t line_end = output.find('\n', std::min(from + piece, output.size()) - 1);
            const std::size_t to = line_end == std::string_view::npos ? output.size() : line_end + 1;
            benchmark::DoNotOptimize(Escape(output.substr(from, to - from)));
            from = to;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output.size()));
}

BENCHMARK(escape_in_pieces<golden::platform::json_escape>)
    ->Name("json_escape")
    ->Arg(1 << 20)
    ->Arg(kCapturedSize)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(escape_in_pieces<golden::to_cdata>)
    ->Name("to_cdata")
    ->Arg(1 << 20)
    ->Arg(kCapturedSize)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
