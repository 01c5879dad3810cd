// run_process's Windows part: CreateProcessW with an explicit list of inherited handles, a job
// object for each child, and threads that drain its pipes and watch its time limit.
#include "platform/process.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/capture_growth.h"
#include "platform/deadline.h"
#include "platform/home_processes.h"
#include "platform/live_resources.h"
#include "platform/process.internal.h"
#include "platform/program_search.windows.h"
#include "platform/thread.h"
#include "platform/windows_api.windows.h"
#include "platform/windows_command_line.windows.h"

namespace golden::platform {

namespace {

// A hint to the OS; larger pipes mean fewer wake-ups while a child writes a lot.
constexpr DWORD kPreferredPipeSize = 1 << 20;
constexpr DWORD kReadChunk = 64 << 10;
// The stderr reader only loops over ReadFile; a small stack is plenty.
constexpr std::size_t kReaderStackSize = 256 << 10;

// Owns a handle until it is closed or handed on.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE value) : value_(value) {}
    Handle(Handle&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            close();
            value_ = std::exchange(other.value_, nullptr);
        }
        return *this;
    }
    ~Handle() { close(); }

    HANDLE get() const { return value_; }
    void close() {
        if (value_ != nullptr && value_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(value_);
        }
        value_ = nullptr;
    }

private:
    HANDLE value_ = nullptr;
};

struct Pipe {
    Handle read_end;
    Handle write_end;
};

// Neither end is inheritable as made; only the child's end is marked inheritable afterwards, and
// the child is given it by an explicit handle list, so a child started by another thread at the
// same moment never receives it.
Result<Pipe> make_pipe(bool child_reads) {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!::CreatePipe(&read_end, &write_end, nullptr, kPreferredPipeSize)) {
        return last_os_error();
    }
    Pipe pipe{Handle(read_end), Handle(write_end)};
    HANDLE child_end = child_reads ? read_end : write_end;
    if (!::SetHandleInformation(child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        return last_os_error();
    }
    return pipe;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The name ends at the first '=' after the first character: the hidden per-drive variables
// ("=C:=C:\work") start with one.
std::wstring_view entry_name(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// CreateProcessW expects the block sorted by name, case-insensitively.
std::wstring environment_block(std::vector<std::wstring> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view a_name = entry_name(a);
        const std::wstring_view b_name = entry_name(b);
        return ::CompareStringOrdinal(a_name.data(), static_cast<int>(a_name.size()), b_name.data(),
                                      static_cast<int>(b_name.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    if (block.empty()) {
        block += L'\0';
    }
    block += L'\0';
    return block;
}

std::optional<std::wstring> variable_value(const std::vector<std::wstring>& entries, std::wstring_view name) {
    for (const std::wstring& entry : entries) {
        const std::wstring_view entry_text = entry;
        const std::wstring_view found_name = entry_name(entry_text);
        if (same_name(found_name, name)) {
            return std::wstring(entry_text.substr(std::min(found_name.size() + 1, entry_text.size())));
        }
    }
    return std::nullopt;
}

bool has_separator(std::wstring_view path) { return path.find_first_of(L"\\/") != std::wstring_view::npos; }

bool has_extension(std::wstring_view path) {
    const std::size_t last_separator = path.find_last_of(L"\\/:");
    const std::wstring_view file_name =
        last_separator == std::wstring_view::npos ? path : path.substr(last_separator + 1);
    return file_name.find(L'.') != std::wstring_view::npos;
}

// The path without the separators at its end, and with backslashes only.
std::wstring folder_key(std::wstring_view folder) {
    std::wstring key(folder);
    std::replace(key.begin(), key.end(), L'/', L'\\');
    while (key.size() > 1 && key.back() == L'\\') {
        key.pop_back();
    }
    return key;
}

std::wstring system_directory() {
    std::wstring folder(MAX_PATH, L'\0');
    const UINT size = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    folder.resize(size < folder.size() ? size : 0);
    return folder;
}

bool is_file(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The extensions a name without one is tried with, in order: the child's PATHEXT, or the list
// Windows uses without it.
std::vector<std::wstring> program_extensions(const std::vector<std::wstring>& environment) {
    const std::wstring list = variable_value(environment, L"PATHEXT").value_or(L".COM;.EXE;.BAT;.CMD");
    std::vector<std::wstring> extensions;
    std::wstring_view rest = list;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L';');
        const std::wstring_view extension = rest.substr(0, end);
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (extension.size() > 1 && extension.front() == L'.') {
            extensions.emplace_back(extension);
        }
    }
    return extensions;
}

// The first file that `stem` names with one of the extensions, or as it is when it has one.
std::optional<std::wstring> existing_program(const std::wstring& stem, const std::vector<std::wstring>& extensions) {
    if (has_extension(stem)) {
        return is_file(stem) ? std::optional<std::wstring>(stem) : std::nullopt;
    }
    for (const std::wstring& extension : extensions) {
        if (std::wstring candidate = stem + extension; is_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// A name without an extension is tried with those of PATHEXT (vell.exe, a vell.cmd shim). A bare
// name is searched in the directories of the child's PATH, passing over the WSL launcher; a path
// is used as given when no file with an extension is found for it.
Result<std::wstring> resolve_program(const std::wstring& program, const std::vector<std::wstring>& environment) {
    const std::vector<std::wstring> extensions = program_extensions(environment);
    if (has_separator(program)) {
        return existing_program(program, extensions).value_or(program);
    }
    const std::wstring search_path = variable_value(environment, L"PATH").value_or(L"");
    std::wstring_view rest = search_path;
    while (!rest.empty()) {
        const std::size_t end = rest.find(L';');
        std::wstring directory(rest.substr(0, end));
        rest = end == std::wstring_view::npos ? std::wstring_view() : rest.substr(end + 1);
        if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"') {
            directory = directory.substr(1, directory.size() - 2);
        }
        if (directory.empty()) {
            continue;
        }
        if (directory.back() != L'\\' && directory.back() != L'/') {
            directory += L'\\';
        }
        const std::optional<std::wstring> found = existing_program(directory + program, extensions);
        if (found && !is_wsl_launcher(*found, system_directory())) {
            return *found;
        }
    }
    return IoError::from_os(ERROR_FILE_NOT_FOUND);
}

// Quotes an argument so that the C runtime's parser in the child gives it back unchanged:
// backslashes are literal except before a quote, where they must be doubled.
void append_argument(std::wstring& line, std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            if (c == L'"') {
                line.append(backslashes + 1, L'\\');
            }
            backslashes = 0;
        }
        line += c;
    }
    line.append(backslashes, L'\\');
    line += L'"';
}

// The program in quotes, then the arguments. The parser reads the program name up to the closing
// quote without any escapes, so a quote inside it cannot be passed.
Result<std::wstring> command_line_naming(const std::wstring& program, const std::vector<std::string>& arguments) {
    if (program.find(L'"') != std::wstring::npos) {
        return IoError::with_text(ErrorKind::InvalidInput, "program name contains a quote");
    }
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& argument : arguments) {
        line += L' ';
        append_argument(line, widen(argument));
    }
    return line;
}

bool is_batch_file(std::wstring_view path) {
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring_view::npos || path.find_first_of(L"\\/", dot) != std::wstring_view::npos) {
        return false;
    }
    const std::wstring_view extension = path.substr(dot);
    return same_name(extension, L".bat") || same_name(extension, L".cmd");
}

// A batch file runs under cmd.exe, which reads the command line by rules of its own: expanding
// variables and treating & | < > as commands whatever the quoting. Arguments with such
// characters are refused instead of being run as commands.
Status check_batch_arguments(const std::wstring& program, const std::vector<std::string>& arguments) {
    if (!is_batch_file(program)) {
        return {};
    }
    for (const std::string& argument : arguments) {
        if (argument.find_first_of("\"%!^&|<>\r\n") != std::string::npos) {
            return IoError::with_text(ErrorKind::InvalidInput, "batch file arguments are invalid");
        }
    }
    return {};
}

// The attribute list that restricts inheritance to the given handles.
class InheritedHandles {
public:
    explicit InheritedHandles(std::array<HANDLE, 3> handles) : handles_(handles) {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<unsigned char[]>(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) {
            error_ = ::GetLastError();
            return;
        }
        list_ = list;
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         sizeof(HANDLE) * handles_.size(), nullptr, nullptr)) {
            error_ = ::GetLastError();
        }
    }
    ~InheritedHandles() {
        if (list_ != nullptr) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    DWORD error() const { return error_; }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

private:
    std::array<HANDLE, 3> handles_;
    std::unique_ptr<unsigned char[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};

// How many more bytes the run's two streams may take together, shared by the two threads that
// read them; without a limit, any number.
class OutputBudget {
public:
    explicit OutputBudget(std::optional<std::size_t> limit) : left_(limit.value_or(SIZE_MAX)) {}

    // How many of `count` bytes just read may be kept; fewer than `count` once the budget is spent.
    std::size_t take(std::size_t count) {
        std::size_t left = left_.load();
        std::size_t kept = 0;
        do {
            kept = std::min(count, left);
        } while (!left_.compare_exchange_weak(left, left - kept));
        if (kept < count) {
            exceeded_.store(true);
        }
        return kept;
    }

    bool exceeded() const { return exceeded_.load(); }
    // What the two streams together may still take; it only ever shrinks.
    std::size_t left() const { return left_.load(); }

private:
    std::atomic<std::size_t> left_;
    std::atomic<bool> exceeded_{false};
};

// Reads the pipe to end of file, or until the budget is spent; a read error leaves nothing, as if
// the stream had been empty. The buffer grows as capture_growth.h says, so that a large output is
// not copied again as it grows.
std::string read_to_end(HANDLE pipe, OutputBudget& budget) {
    std::string bytes;
    auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunk);
    while (true) {
        DWORD count = 0;
        if (!::ReadFile(pipe, buffer.get(), kReadChunk, &count, nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) {
                return bytes;
            }
            return {};
        }
        const std::size_t kept = budget.take(count);
        bytes.reserve(captured_capacity(bytes.size(), bytes.capacity(), kept,
                                        stream_ceiling(bytes.size() + kept, budget.left())));
        bytes.append(buffer.get(), kept);
        if (kept < count) {
            return bytes;
        }
    }
}

// Every process in the job ends with exit code -1, as a killed child reads on POSIX.
void terminate_job(HANDLE job) { ::TerminateJobObject(job, static_cast<UINT>(-1)); }

// The job object that holds a child and everything it starts. Closing it kills them all (so
// nothing outlives a suite that died mid-run), unless it was released first.
class Job {
public:
    static Result<Job> create() {
        Handle handle(::CreateJobObjectW(nullptr, nullptr));
        if (handle.get() == nullptr) {
            return last_os_error();
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!::SetInformationJobObject(handle.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            return last_os_error();
        }
        return Job(std::move(handle));
    }

    HANDLE get() const { return handle_.get(); }

    // Puts a child created suspended into the job, then lets it run: everything it starts from
    // then on joins the job too.
    Status adopt(HANDLE process, HANDLE main_thread) const {
        if (!::AssignProcessToJobObject(handle_.get(), process)) {
            return last_os_error();
        }
        if (::ResumeThread(main_thread) == static_cast<DWORD>(-1)) {
            return last_os_error();
        }
        return {};
    }

    void kill() const { terminate_job(handle_.get()); }

    // A run that ended in time leaves what it started running, as it would without a job.
    void release() const {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        ::SetInformationJobObject(handle_.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

private:
    explicit Job(Handle handle) : handle_(std::move(handle)) {}

    Handle handle_;
};

LiveTool tool_of(const Job& job) { return LiveTool{reinterpret_cast<std::intptr_t>(job.get())}; }

// Waits until the object is signalled or the deadline passes; true when it was signalled (or the
// wait failed, which ends the watch as well). One wait covers at most about 24 days.
bool signalled_by(HANDLE object, Deadline deadline) {
    while (true) {
        const auto wait = static_cast<DWORD>(milliseconds_left(deadline, 0x7FFFFFFF));
        if (::WaitForSingleObject(object, wait) != WAIT_TIMEOUT) {
            return true;
        }
        if (has_passed(deadline)) {
            return false;
        }
    }
}

// Kills the job if the run is still going at the deadline. It watches from a thread of its own,
// since this one is busy reading the child's output until the pipes close.
class Watchdog {
public:
    static Result<Watchdog> start(const Job& job, Deadline deadline) {
        auto shared = std::make_unique<Shared>();
        shared->run_ended = Handle(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (shared->run_ended.get() == nullptr) {
            return last_os_error();
        }
        Shared* watched = shared.get();
        HANDLE job_handle = job.get();
        Result<Thread> thread = spawn_thread(current_thread_name(), kReaderStackSize, [watched, job_handle, deadline] {
            if (signalled_by(watched->run_ended.get(), deadline)) {
                return;
            }
            State running = State::running;
            if (watched->state.compare_exchange_strong(running, State::expired)) {
                terminate_job(job_handle);
            }
        });
        if (!thread) {
            return thread.error();
        }
        return Watchdog(std::move(shared), std::move(thread).value());
    }

    Watchdog(Watchdog&&) noexcept = default;
    Watchdog& operator=(Watchdog&&) = delete;
    ~Watchdog() { finish(); }

    // Ends the watch; true when the run ended before the deadline, so the job was never killed.
    bool finish() {
        if (!thread_.joinable()) {
            return in_time_;
        }
        State running = State::running;
        in_time_ = shared_->state.compare_exchange_strong(running, State::ended);
        ::SetEvent(shared_->run_ended.get());
        thread_.join();
        return in_time_;
    }

private:
    enum class State { running, ended, expired };
    struct Shared {
        Handle run_ended;
        std::atomic<State> state{State::running};
    };

    Watchdog(std::unique_ptr<Shared> shared, Thread thread) : shared_(std::move(shared)), thread_(std::move(thread)) {}

    std::unique_ptr<Shared> shared_;
    Thread thread_;
    bool in_time_ = false;
};

// What a child needs before it starts: the program, its command line and environment block, and
// the pipes of its standard streams.
struct PreparedChild {
    std::wstring program;
    std::wstring command_line;
    std::wstring environment_block;
    Pipe input;
    Pipe output;
    Pipe error;
};

Result<PreparedChild> prepare_child(const ProcessCommand& command, std::vector<std::wstring> environment) {
    Result<std::wstring> program = resolve_program(widen(command.program), environment);
    if (!program) {
        return program.error();
    }
    if (Status batch = check_batch_arguments(program.value(), command.arguments); !batch) {
        return batch.error();
    }
    // cmd.exe runs a batch file by the command line's first word, which it looks for in the working
    // directory before the search path: the line names the file found here.
    Result<std::wstring> line = is_batch_file(program.value()) ? command_line_naming(program.value(), command.arguments)
                                                               : windows_command_line(command);
    if (!line) {
        return line.error();
    }
    std::wstring block = environment_block(std::move(environment));

    Result<Pipe> input = make_pipe(true);
    if (!input) {
        return input.error();
    }
    Result<Pipe> output = make_pipe(false);
    if (!output) {
        return output.error();
    }
    Result<Pipe> error = make_pipe(false);
    if (!error) {
        return error.error();
    }
    return PreparedChild{std::move(program).value(), std::move(line).value(),   std::move(block),
                         std::move(input).value(),   std::move(output).value(), std::move(error).value()};
}

// Starts the program with the child's pipe ends as its standard streams; it inherits no other handle.
Result<PROCESS_INFORMATION> create_process(PreparedChild& child, DWORD creation_flags) {
    InheritedHandles inherited({child.input.read_end.get(), child.output.write_end.get(), child.error.write_end.get()});
    if (inherited.error() != ERROR_SUCCESS) {
        return IoError::from_os(static_cast<int>(inherited.error()));
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child.input.read_end.get();
    startup.StartupInfo.hStdOutput = child.output.write_end.get();
    startup.StartupInfo.hStdError = child.error.write_end.get();
    startup.lpAttributeList = inherited.list();

    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(child.program.c_str(), child.command_line.data(), nullptr, nullptr, TRUE,
                          EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | creation_flags,
                          child.environment_block.data(), nullptr, &startup.StartupInfo, &started)) {
        return last_os_error();
    }
    return started;
}

}  // namespace

bool is_wsl_launcher(std::wstring_view path, std::wstring_view system_directory) {
    const std::wstring key = folder_key(path);
    const std::size_t name_start = key.find_last_of(L'\\');
    if (name_start == std::wstring::npos || !same_name(std::wstring_view(key).substr(name_start + 1), L"bash.exe")) {
        return false;
    }
    const std::wstring_view folder = std::wstring_view(key).substr(0, name_start);
    const std::size_t folder_name_start = folder.find_last_of(L'\\');
    const std::wstring_view folder_name =
        folder_name_start == std::wstring_view::npos ? folder : folder.substr(folder_name_start + 1);
    return same_name(folder_name, L"WindowsApps") ||
           (!system_directory.empty() && same_name(folder, folder_key(system_directory)));
}

Result<std::wstring> windows_command_line(const ProcessCommand& command) {
    return command_line_naming(widen(command.program), command.arguments);
}

// A running child: its process, the job that holds it, and the parent's ends of its output pipes;
// the folder of the census that takes the job over once the child has ended in time, and whether
// it is to.
struct Child {
    Handle process;
    Job job;
    Handle output;
    Handle error;
    std::filesystem::path census_folder;
    bool keep_job = false;
};

namespace {

// The jobs of runs that ended in time while what they started still ran, each with its census
// folder, until kill_processes_in takes them. They still kill what they hold when closed, so a
// suite that dies takes those processes along. Never destroyed: a case may end while static
// objects are being destroyed.
struct KeptJobs {
    std::mutex lock;
    std::vector<std::pair<std::filesystem::path, Job>> jobs;
};

KeptJobs& kept_jobs() {
    static auto* const kJobs = new KeptJobs();
    return *kJobs;
}

// The ids of the processes still in the job; as many as a generous buffer holds.
std::vector<DWORD> processes_in_job(HANDLE job) {
    constexpr std::size_t kMostListed = 1024;
    std::vector<unsigned char> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + kMostListed * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    std::vector<DWORD> ids;
    if (!::QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, static_cast<DWORD>(buffer.size()),
                                     nullptr) &&
        ::GetLastError() != ERROR_MORE_DATA) {
        return ids;
    }
    for (DWORD index = 0; index < list->NumberOfProcessIdsInList; ++index) {
        ids.push_back(static_cast<DWORD>(list->ProcessIdList[index]));
    }
    return ids;
}

// The program a process runs, as its command line's first word: Windows keeps another process's
// arguments only in that process's own memory.
std::vector<std::string> program_of(HANDLE process) {
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (process == nullptr || !::QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
        return {};
    }
    image.resize(size);
    return {narrow(image)};
}

}  // namespace

void ChildDeleter::operator()(Child* child) const {
    if (child->keep_job && !processes_in_job(child->job.get()).empty()) {
        KeptJobs& kept = kept_jobs();
        const std::lock_guard guard(kept.lock);
        kept.jobs.emplace_back(std::move(child->census_folder), std::move(child->job));
    } else if (child->keep_job) {
        child->job.release();
    }
    delete child;
}

std::vector<FoundProcess> kill_processes_in(const std::filesystem::path& folder) {
    std::vector<Job> taken;
    {
        KeptJobs& kept = kept_jobs();
        const std::lock_guard guard(kept.lock);
        for (auto job = kept.jobs.begin(); job != kept.jobs.end();) {
            if (job->first == folder) {
                taken.push_back(std::move(job->second));
                job = kept.jobs.erase(job);
            } else {
                ++job;
            }
        }
    }
    constexpr DWORD kGoneWithinMilliseconds = 2000;
    std::vector<FoundProcess> killed;
    for (const Job& job : taken) {
        std::vector<Handle> processes;
        for (const DWORD id : processes_in_job(job.get())) {
            Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
            killed.push_back(FoundProcess{id, program_of(process.get())});
            processes.push_back(std::move(process));
        }
        job.kill();
        for (const Handle& process : processes) {
            if (process.get() != nullptr) {
                ::WaitForSingleObject(process.get(), kGoneWithinMilliseconds);
            }
        }
    }
    return killed;
}

namespace {

// A child starts suspended and runs only once it is in its job, so that nothing it starts can
// escape the job. It starts through the register of live resources: once the run is ending, no
// case that keeps going starts a tool the clean-up would miss.
Result<OwnedChild> spawn_child(PreparedChild child, const std::filesystem::path& census_folder) {
    Result<Job> job = Job::create();
    if (!job) {
        return job.error();
    }
    Handle process;
    Status start_status;
    live_resources().start_tool([&]() -> std::optional<LiveTool> {
        Result<PROCESS_INFORMATION> started = create_process(child, CREATE_SUSPENDED);
        if (!started) {
            start_status = started.error();
            return std::nullopt;
        }
        process = Handle(started.value().hProcess);
        const Handle main_thread(started.value().hThread);
        if (Status adopted = job.value().adopt(process.get(), main_thread.get()); !adopted) {
            ::TerminateProcess(process.get(), 1);
            ::WaitForSingleObject(process.get(), INFINITE);
            start_status = adopted.error();
            return std::nullopt;
        }
        return tool_of(job.value());
    });
    if (!start_status) {
        return start_status.error();
    }

    // Only the child may hold these ends now: end of file on the outputs comes when it (and
    // whatever it starts) closes them, and the child reads end of file on its input at once.
    child.input.read_end.close();
    child.input.write_end.close();
    child.output.write_end.close();
    child.error.write_end.close();
    return OwnedChild(new Child{std::move(process), std::move(job).value(), std::move(child.output.read_end),
                                std::move(child.error.read_end), census_folder, false});
}

}  // namespace

NativeString native_text(std::string_view utf8) { return widen(utf8); }

std::vector<NativeString> inherited_environment() {
    std::vector<NativeString> entries;
    std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> block(::GetEnvironmentStringsW(),
                                                                         &::FreeEnvironmentStringsW);
    if (!block) {
        return entries;
    }
    for (const wchar_t* entry = block.get(); *entry != L'\0';) {
        const std::wstring_view text(entry);
        entries.emplace_back(text);
        entry += text.size() + 1;
    }
    return entries;
}

// Names ignore case, as they do everywhere on Windows.
bool sets_variable(const NativeString& entry, const NativeString& name) { return same_name(entry_name(entry), name); }

Result<OwnedChild> start_child(const ProcessCommand& command, std::vector<NativeString> environment) {
    Result<PreparedChild> prepared = prepare_child(command, std::move(environment));
    if (!prepared) {
        return prepared.error();
    }
    return spawn_child(std::move(prepared).value(), command.census_folder);
}

int highest_signal_number() {
    // Cygwin's NSIG, which MSYS2 shares: signals 1 to 64.
    constexpr int kPosixLayerSignalCount = 65;
    return kPosixLayerSignalCount - 1;
}

LiveTool live_tool(const Child& child) { return tool_of(child.job); }

Result<CollectedOutput> collect_output(Child& child, std::optional<Deadline> deadline,
                                       std::optional<std::size_t> output_limit) {
    std::optional<Watchdog> watchdog;
    if (deadline) {
        Result<Watchdog> watching = Watchdog::start(child.job, *deadline);
        if (!watching) {
            child.job.kill();
            return watching.error();
        }
        watchdog.emplace(std::move(watching).value());
    }

    // Standard error is drained on a thread of its own while this one drains standard output, so a
    // child that fills one pipe is never left blocked on it.
    // Once the budget is spent, the reader that spent it kills the job: the other's pipe then
    // reaches end of file, as every process that could write to it is gone.
    OutputBudget budget(output_limit);
    const auto read_within_budget = [&budget, &job = child.job](HANDLE pipe) {
        std::string bytes = read_to_end(pipe, budget);
        if (budget.exceeded()) {
            job.kill();
        }
        return bytes;
    };
    std::string standard_error;
    HANDLE error_pipe = child.error.get();
    Result<Thread> error_reader = spawn_thread(
        current_thread_name(), kReaderStackSize,
        [&standard_error, &read_within_budget, error_pipe] { standard_error = read_within_budget(error_pipe); });
    if (!error_reader) {
        child.job.kill();
        return error_reader.error();
    }
    std::string standard_output = read_within_budget(child.output.get());
    error_reader.value().join();

    // The watch goes on until the child has ended, which may be well after it closed its pipes. A
    // wait that fails here fails again when the child is reaped, and is reported there.
    static_cast<void>(wait_for_end(child));
    const bool in_time = !watchdog || watchdog->finish();
    // What the run started and left running is the census's to find, when it has a folder.
    if (in_time && child.census_folder.empty()) {
        child.job.release();
    } else if (in_time) {
        child.keep_job = true;
    }
    return CollectedOutput{std::move(standard_output), std::move(standard_error), in_time, budget.exceeded()};
}

Status wait_for_end(Child& child) {
    if (::WaitForSingleObject(child.process.get(), INFINITE) == WAIT_FAILED) {
        return last_os_error();
    }
    return {};
}

Result<ChildEnd> reap(Child& child) {
    DWORD code = 0;
    if (!::GetExitCodeProcess(child.process.get(), &code)) {
        return last_os_error();
    }
    // Exit codes are unsigned 32-bit; a crash's status code (0xC0000005) reads negative.
    return ChildEnd{static_cast<int>(static_cast<std::int32_t>(code)), false, status_crash(code)};
}

}  // namespace golden::platform
