// Lossy UTF-8 decoding against a reference built from a strict decoder: the output is always
// valid, valid input comes back unchanged, and every maximal invalid subsequence is one U+FFFD.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/utf8.h"

using namespace golden;
using namespace golden::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto strict = strict_code_points(bytes);
    FUZZ_CHECK(platform::is_valid_utf8(bytes) == strict.has_value());

    const std::string decoded = platform::decode_utf8_lossy(bytes);
    const auto decoded_points = strict_code_points(decoded);
    FUZZ_CHECK(decoded_points.has_value());
    if (strict) {
        FUZZ_CHECK(decoded == bytes);
    }
    FUZZ_CHECK(*decoded_points == reference_lossy_code_points(bytes));
    FUZZ_CHECK(platform::decode_utf8_lossy(decoded) == decoded);
    return 0;
}
