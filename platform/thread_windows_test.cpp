/*
 * Compares what Windows reports about a thread or the process with what the platform functions set
 * or return: description, stack limits, affinity and id. run_named joins each worker before its
 * results are read. The affinity test changes a setting of the whole process, so it puts the old
 * mask back before checking the count.
 */
#include "platform/thread.h"

#include <utility>

#include <gtest/gtest.h>

#include "platform/thread_testing.h"
#include "platform/windows_api.windows.h"

namespace golden::platform {
namespace {

using testing_support::run_named;

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

TEST(ThreadWindowsTest, OsDescriptionIsTheFullName) {
    // Looked up at run time, since older Windows lacks it and a linked import would keep the test
    // program from loading.
    auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    if (get_description == nullptr) {
        GTEST_SKIP() << "no thread descriptions on this system";
    }
    // Longer than 15 bytes and ending in a two-byte character, so both a cut and a wrong UTF-16
    // conversion would show.
    const std::string name = "golden_session_resume \xC3\xA9";
    std::string seen;
    EXPECT_TRUE(run_named(name, 1 << 20, [&] {
        PWSTR description = nullptr;
        if (SUCCEEDED(get_description(::GetCurrentThread(), &description))) {
            seen = narrow(description);
            ::LocalFree(description);
        }
    }));
    EXPECT_EQ(seen, name);
}

TEST(ThreadWindowsTest, StackReservationCoversTheRequest) {
    for (std::size_t requested : {std::size_t{8} << 20, (std::size_t{2} << 20) + 1}) {
        ULONG_PTR low = 0;
        ULONG_PTR high = 0;
        EXPECT_TRUE(run_named("stack", requested, [&] { ::GetCurrentThreadStackLimits(&low, &high); }));
        EXPECT_GE(high - low, requested);
    }
}

// A process started with a restricted affinity (start /affinity, a job's limit) runs on those
// processors alone.
TEST(ThreadWindowsTest, ParallelismIsThatOfTheAffinityMask) {
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    ASSERT_TRUE(::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask));
    ASSERT_NE(process_mask, 0u);
    // Keeps the lowest set bit: for 0b1100, ~mask + 1 ends in 0100, and the AND leaves 0b0100, one
    // processor the process already had.
    const DWORD_PTR lowest = process_mask & (~process_mask + 1);
    ASSERT_TRUE(::SetProcessAffinityMask(::GetCurrentProcess(), lowest));
    const std::size_t restricted = available_parallelism();
    ::SetProcessAffinityMask(::GetCurrentProcess(), process_mask);
    EXPECT_EQ(restricted, 1u);
}

TEST(ThreadWindowsTest, IdIsTheOsThreadId) { EXPECT_EQ(current_thread_id(), ::GetCurrentThreadId()); }

}  // namespace
}  // namespace golden::platform
