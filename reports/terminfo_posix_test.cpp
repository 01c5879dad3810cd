// The description reader against the system's own terminal library, on every description
// installed on this machine.
#include "reports/terminfo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/files.h"
#include "reports/color_terminal.h"
#include "reports/report_test_support.h"

namespace golden {
namespace {

using testing_support::SharedStringStream;

// What the system's own terminal library makes of an installed description. Defined at the end of
// this file, away from the library's capability-name macros.
struct LibraryView {
    // The three strings are kept unexpanded, so a mismatch in reading a file shows up separately
    // from a mismatch in expanding its strings.
    std::optional<std::string> setaf;
    std::optional<std::string> setab;
    std::optional<std::string> sgr0;
    // Negative means no usable count, which is also how tigetnum reports an absent number, so a
    // test for >= 0 tells whether the library found one.
    int colors = -1;
    // Filled only when setaf is present and indexed by colour minus one, so colour 3 is at index
    // 2.
    std::vector<std::string> setaf_expanded;  // colours 1, 2, 3
    std::optional<std::string> sgr0_expanded;
};
std::optional<LibraryView> library_view(const std::filesystem::path& directory, const std::string& name);

// The directory is the root of the tree, the value TERMINFO needs for the library to find the same
// entry by name; the file is what our own parser reads.
struct Installed {
    std::filesystem::path directory;
    std::string name;
    std::filesystem::path file;
};

std::vector<Installed> installed_descriptions() {
    std::vector<Installed> found;
    for (const char* root : {"/usr/share/terminfo", "/lib/terminfo"}) {
        std::error_code error;
        // The error_code overloads keep a missing or unreadable root from throwing: the loop ends
        // and the next root is tried.
        for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            // Accepts files exactly two levels below the root, as in root/x/xterm, where the last
            // component is the terminal name and the middle one is the subdirectory.
            if (it->is_regular_file() && it->path().parent_path().parent_path() == root) {
                found.push_back({root, it->path().filename().string(), it->path()});
            }
        }
    }
    return found;
}

TEST(PlatformTerminal, WithoutADescriptionTheOutputIsPlain) {
    std::string written;
    const platform::EnvLookup nothing_set = [](std::string_view) { return std::optional<std::string>(); };
    EXPECT_EQ(open_terminal(std::make_unique<SharedStringStream>(written), nothing_set), nullptr);
}

TEST(InstalledDescriptions, ExpandLikeTheSystemTerminalLibrary) {
    auto entries = installed_descriptions();
    if (entries.empty()) {
        GTEST_SKIP() << "no terminal descriptions installed";
    }
    std::size_t compared = 0;
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.file.string());
        // The library's verdict comes first because it decides which files count; those it accepts
        // must then parse here as well.
        auto library = library_view(entry.directory, entry.name);
        if (!library) {
            continue;  // the library rejects it
        }

        auto bytes = platform::read_file(entry.file);
        ASSERT_TRUE(bytes.ok());
        auto mine = parse_terminal_description(bytes.value());
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(mine->set_foreground, library->setaf);
        EXPECT_EQ(mine->set_background, library->setab);
        EXPECT_EQ(mine->reset_attributes, library->sgr0);
        EXPECT_EQ(mine->colors.has_value(), library->colors >= 0);
        // A library that stores numbers in 16 bits cannot return more than 32767, so for larger
        // counts just their presence is compared.
        if (mine->colors && *mine->colors <= 32767) {
            EXPECT_EQ(*mine->colors, library->colors);
        }

        if (mine->set_foreground) {
            for (int color : {1, 2, 3}) {
                EXPECT_EQ(expand_parameters(*mine->set_foreground, {color}),
                          library->setaf_expanded[static_cast<std::size_t>(color - 1)])
                    << "setaf " << color;
            }
        }
        if (mine->reset_attributes) {
            // Padding such as $<2> stays in both results, since neither expansion removes it.
            EXPECT_EQ(expand_parameters(*mine->reset_attributes, {}), library->sgr0_expanded);
        }

        for (TerminalColor color : {TerminalColor::Red, TerminalColor::Green, TerminalColor::Yellow}) {
            // The enumerator's value is the colour number, 1 to 3 here, and so also selects the
            // library's expansion at number - 1.
            int number = static_cast<int>(color);
            // Restates the writer's rule from the library's data: both colour strings must exist
            // and the count must exceed the number, so Yellow (3) needs at least 4 colours.
            bool library_colours = library->setaf && library->setab && library->colors > number;
            std::string written;
            EscapeSequenceTerminal terminal(std::make_unique<SharedStringStream>(written), *mine);
            ASSERT_TRUE(terminal.set_foreground(color).ok());
            if (library_colours) {
                EXPECT_EQ(written, strip_padding(library->setaf_expanded[static_cast<std::size_t>(number - 1)]));
            } else {
                EXPECT_EQ(written, "") << "colour " << number;
            }
        }
        ++compared;
    }
    std::printf("compared %zu installed terminal descriptions\n", compared);
    // Without this the test would pass with nothing checked if the library rejected all the
    // entries.
    EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace golden

// ---- the system terminal library, from here on only ----

#include <curses.h>
#include <term.h>

namespace golden {
namespace {

// tigetstr answers null for an absent capability and -1 cast to a pointer for a name that is not a
// string capability; both become nullopt. The value is copied because it points into the current
// terminal's data, which library_view frees before returning.
std::optional<std::string> library_string(const char* capability) {
    char* value = tigetstr(capability);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<LibraryView> library_view(const std::filesystem::path& directory, const std::string& name) {
    ::setenv("TERMINFO", directory.c_str(), 1);
    // setupterm wants a descriptor for its output; the null device keeps the test independent of
    // whether it runs in a real terminal.
    int null_device = ::open("/dev/null", O_WRONLY);
    int error = 0;
    // Passing the error pointer makes setupterm report a failure through it; with a null pointer
    // it would print a message and exit the process.
    int result = setupterm(name.c_str(), null_device, &error);
    ::close(null_device);
    ::unsetenv("TERMINFO");
    if (result != OK || error != 1) {
        return std::nullopt;
    }

    LibraryView view;
    view.setaf = library_string("setaf");
    view.setab = library_string("setab");
    view.sgr0 = library_string("sgr0");
    view.colors = tigetnum("colors");
    if (view.setaf) {
        for (int color : {1, 2, 3}) {
            // tiparm reuses its result buffer, so the text is copied before the next call
            // overwrites it.
            const char* expanded = tiparm(view.setaf->c_str(), color);
            // A failed expansion still takes a slot, as an empty string, so that index and colour
            // stay aligned.
            view.setaf_expanded.emplace_back(expanded != nullptr ? expanded : "");
        }
    }
    if (view.sgr0) {
        // On failure the field stays nullopt, which is what expand_parameters returns for a
        // malformed string.
        if (const char* expanded = tiparm(view.sgr0->c_str())) {
            view.sgr0_expanded = expanded;
        }
    }
    // Frees the terminal setupterm made current. This has to follow the last lookup and expansion,
    // and without it the loop over installed entries would keep one allocation per entry.
    del_curterm(cur_term);
    return view;
}

}  // namespace
}  // namespace golden
