// A tool whose `list` prints LARGE_OUTPUT_BYTES bytes of listing lines (default 100,000,000), so
// that the list_empty case fails on its whole output, then the hint the case looks for. Every
// other subcommand does nothing and exits 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "list") != 0) {
        return 0;
    }
    const char* size_text = std::getenv("LARGE_OUTPUT_BYTES");
    std::size_t remaining = size_text != nullptr ? std::strtoull(size_text, nullptr, 10) : 100'000'000;
    constexpr std::string_view kLine = "listener-0000000 online since 2026-12-16T06:49:32Z\n";
    std::string block;
    while (block.size() < 64 * 1024) {
        block += kLine;
    }
    while (remaining > 0) {
        const std::size_t count = remaining < block.size() ? remaining : block.size();
        if (std::fwrite(block.data(), 1, count, stdout) != count) {
            return 1;
        }
        remaining -= count;
    }
    std::fputs("No online listeners. Pass --all to include offline.\n", stderr);
    return 0;
}
