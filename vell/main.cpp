// vell: a small stand-in for the listener tool, enough for the golden suite to run end to end.
//
// State lives under $TUK_HOME (else $HOME/.tuk): one directory per listener,
// vellery/{id}/, holding the marker file `ready` and the listener's `inbox`.
//
//   vell setup {id}          make the listener; "READY:{id}" on standard error
//   vell deliver {to} {from} append standard input to {to}'s inbox; "SENT:{to}", or "NO_PERCH:{to}", exit 1
//   vell stop {id}           remove the listener if there is one; "STOPPED:{id}"
//   vell stop --all          remove every listener
//   vell list                the table of listeners on standard output
//   vell session-resume      nothing to resume in this stand-in
//   vell cleanup-session     nothing to clean up in this stand-in
//
// Usage errors exit with 2, other failures with 1.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vell/binary_streams.h"
#include "vell/environment_path.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kUsageLine = "Usage: vell <command> [args]...";
constexpr std::string_view kListHeader = "ID STATUS\n";
constexpr std::string_view kNoListenersHint = "No online listeners. Pass --all to include offline.";

std::optional<fs::path> state_dir() {
    if (std::optional<fs::path> tuk_home = environment_path("TUK_HOME")) {
        return tuk_home;
    }
    if (std::optional<fs::path> home = environment_path("HOME")) {
        return *home / ".tuk";
    }
    return std::nullopt;
}

int usage_error(std::string_view problem) {
    std::cerr << "vell: " << problem << '\n' << kUsageLine << '\n';
    return kExitUsage;
}

int failure(std::string_view what, const std::error_code& error) {
    std::cerr << "vell: " << what << ": " << error.message() << '\n';
    return kExitFailure;
}

// An id names a directory of its own: no separators, no "." or "..".
bool is_valid_id(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find_first_of("/\\") == std::string_view::npos;
}

class Listeners {
public:
    explicit Listeners(fs::path state) : root_(std::move(state) / "vellery") {}

    fs::path dir(std::string_view id) const { return root_ / fs::path(id); }

    bool exists(std::string_view id) const {
        std::error_code error;
        return fs::is_regular_file(dir(id) / "ready", error);
    }

    std::set<std::string> ids() const {
        std::set<std::string> found;
        std::error_code error;
        for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
            const std::string id = it->path().filename().string();
            if (exists(id)) {
                found.insert(id);
            }
        }
        return found;
    }

private:
    fs::path root_;
};

int setup(const Listeners& listeners, std::string_view id) {
    std::error_code error;
    fs::create_directories(listeners.dir(id), error);
    if (error) {
        return failure("cannot create the listener", error);
    }
    std::ofstream ready(listeners.dir(id) / "ready", std::ios::binary | std::ios::trunc);
    ready << id << '\n';
    if (!ready.flush()) {
        return failure("cannot write the ready marker", std::make_error_code(std::errc::io_error));
    }
    std::cerr << "READY:" << id << '\n';
    return kExitOk;
}

int deliver(const Listeners& listeners, std::string_view to, std::string_view from) {
    const std::string message((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (!listeners.exists(to)) {
        std::cerr << "NO_PERCH:" << to << '\n';
        return kExitFailure;
    }
    std::ofstream inbox(listeners.dir(to) / "inbox", std::ios::binary | std::ios::app);
    inbox << "from " << from << ": " << message;
    if (message.empty() || message.back() != '\n') {
        inbox << '\n';
    }
    if (!inbox.flush()) {
        return failure("cannot write the inbox", std::make_error_code(std::errc::io_error));
    }
    std::cerr << "SENT:" << to << '\n';
    return kExitOk;
}

int stop(const Listeners& listeners, std::string_view id) {
    std::error_code error;
    fs::remove_all(listeners.dir(id), error);
    if (error) {
        return failure("cannot stop the listener", error);
    }
    std::cerr << "STOPPED:" << id << '\n';
    return kExitOk;
}

int stop_all(const Listeners& listeners) {
    for (const std::string& id : listeners.ids()) {
        if (const int status = stop(listeners, id); status != kExitOk) {
            return status;
        }
    }
    return kExitOk;
}

int list(const Listeners& listeners) {
    const std::set<std::string> ids = listeners.ids();
    std::cout << kListHeader;
    for (const std::string& id : ids) {
        std::cout << id << " online\n";
    }
    if (ids.empty()) {
        std::cerr << kNoListenersHint << '\n';
    }
    return kExitOk;
}

int dispatch(const std::vector<std::string_view>& args) {
    if (args.empty()) {
        return usage_error("missing command");
    }
    const std::optional<fs::path> state = state_dir();
    if (!state) {
        std::cerr << "vell: neither TUK_HOME nor HOME is set\n";
        return kExitFailure;
    }
    const Listeners listeners(*state);
    const std::string_view command = args[0];
    const auto id_argument = [&](std::size_t index) -> std::optional<std::string_view> {
        if (index < args.size() && is_valid_id(args[index])) {
            return args[index];
        }
        return std::nullopt;
    };

    if (command == "setup" && args.size() == 2 && id_argument(1)) {
        return setup(listeners, args[1]);
    }
    if (command == "deliver" && args.size() == 3 && id_argument(1) && id_argument(2)) {
        return deliver(listeners, args[1], args[2]);
    }
    if (command == "stop" && args.size() == 2 && args[1] == "--all") {
        return stop_all(listeners);
    }
    if (command == "stop" && args.size() == 2 && id_argument(1)) {
        return stop(listeners, args[1]);
    }
    if (command == "list" && args.size() == 1) {
        return list(listeners);
    }
    if ((command == "session-resume" || command == "cleanup-session") && args.size() == 1) {
        return kExitOk;
    }
    const std::set<std::string_view> known = {"setup", "deliver", "stop", "list", "session-resume", "cleanup-session"};
    if (known.count(command) != 0) {
        return usage_error("bad arguments for '" + std::string(command) + "'");
    }
    return usage_error("unknown command '" + std::string(command) + "'");
}

}  // namespace

int main(int argc, char** argv) {
    use_binary_standard_streams();
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const int status = dispatch(args);
    std::cout.flush();
    return status;
}
