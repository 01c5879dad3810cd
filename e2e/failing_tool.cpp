// A tool that always fails: no marker, no output on standard output, exit code 3. The Windows
// end-to-end tests point VELL_BINARY at it to see the suite report a failing tool.
#include <cstdio>

int main() {
    std::fputs("failing tool\n", stderr);
    return 3;
}
