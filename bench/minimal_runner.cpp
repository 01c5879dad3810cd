// The least a runner of the nine cases must do, as the floor golden_vell's own run is measured
// against: the same thirteen tool processes (eleven started here, two of them through bash with the
// echoed line piped in), two cases at a time, both pipes of every run drained, and per case a home
// with .claude/settings.json made first and removed with everything the tool left in it last.
//
//   minimal_runner TOOL
//
// Exits 0 when every run could be started and waited for; the tool's exit codes are not judged.
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// One tool run: either the tool with these arguments, or bash -c with this line.
struct Step {
    bool piped;
    std::vector<std::string> words;
};

// The nine cases, in the suite's registry order, by the runs they make.
const std::vector<std::vector<Step>>& nine_cases() {
    static const std::vector<std::vector<Step>> kCases = {
        {{false, {"cleanup-session"}}},
        {{false, {"setup", "recvr"}},
         {true, {"echo 'hello world' | \"$VELL\" deliver recvr senderid"}},
         {false, {"stop", "recvr"}}},
        {{true, {"echo 'msg' | \"$VELL\" deliver nosuchid fromid"}}},
        {{false, {"list"}}},
        {{false, {"session-resume"}}},
        {{false, {"setup", "testid"}}},
        {{false, {"stop", "--all"}}},
        {{false, {"stop", "nosuchid"}}},
        {{false, {"foobar"}}},
    };
    return kCases;
}

// Reads both pipes to their ends, keeping what comes, as a runner that reports output must.
bool drain(int out, int err, std::string& out_text, std::string& err_text) {
    std::array<pollfd, 2> fds{{{out, POLLIN, 0}, {err, POLLIN, 0}}};
    std::array<std::string*, 2> texts{&out_text, &err_text};
    int open = 2;
    std::array<char, 65536> buffer{};
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            return false;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            const ssize_t count = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (count > 0) {
                texts[i]->append(buffer.data(), static_cast<std::size_t>(count));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

bool run(const std::string& tool, const Step& step, const std::vector<std::string>& environment) {
    std::vector<std::string> words;
    if (step.piped) {
        words = {"bash", "-c", step.words[0]};
    } else {
        words = {tool};
        words.insert(words.end(), step.words.begin(), step.words.end());
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    int in[2];
    int out[2];
    int err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(in[1]);
    std::string out_text;
    std::string err_text;
    const bool drained = drain(out[0], err[0], out_text, err_text);
    if (started != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && drained;
}

// One call per entry, the one its kind needs.
int remove_entry(const char* path, const struct stat* /*unused*/, int kind, struct FTW* /*unused*/) {
    return kind == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

bool run_case(const std::string& tool, const std::vector<Step>& steps) {
    const char* temp = std::getenv("TMPDIR");
    std::string home = std::string(temp != nullptr && *temp != '\0' ? temp : "/tmp") + "/.tmpXXXXXXXXXX";
    if (::mkdtemp(home.data()) == nullptr) {
        return false;
    }
    const std::string claude = home + "/.claude";
    bool ok = ::mkdir(claude.c_str(), 0700) == 0;
    if (ok) {
        const std::string settings = R"({"env":{"VELL":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})";
        std::FILE* file = std::fopen((claude + "/settings.json").c_str(), "wx");
        ok = file != nullptr && std::fwrite(settings.data(), 1, settings.size(), file) == settings.size();
        ok = file != nullptr && std::fclose(file) == 0 && ok;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    for (const std::string& set : {"HOME=" + home, "USERPROFILE=" + home, "TUK_HOME=" + home + "/.tuk", "VELL=" + tool,
                                   "LIVE=" + tool + " live"}) {
        const std::string name = set.substr(0, set.find('=') + 1);
        std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(name); });
        environment.push_back(set);
    }
    for (const Step& step : steps) {
        ok = ok && run(tool, step, environment);
    }
    return ::nftw(home.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: minimal_runner TOOL\n", stderr);
        return 2;
    }
    const std::string tool = argv[1];
    const auto& cases = nine_cases();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    auto worker = [&] {
        for (std::size_t i = next++; i < cases.size(); i = next++) {
            if (!run_case(tool, cases[i])) {
                ok = false;
            }
        }
    };
    std::thread other(worker);
    worker();
    other.join();
    return ok ? 0 : 1;
}
