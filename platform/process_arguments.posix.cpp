/*
 * Copies argv into owned strings in order, taking a null entry as an empty text, and gives up on
 * the whole list at the first argument that is not valid UTF-8.
 */
#include "platform/process_arguments.h"

#include <utility>

#include "platform/utf8.h"

namespace golden::platform {

std::optional<std::vector<std::string>> process_arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) {
        std::string argument(argv[i] != nullptr ? argv[i] : "");
        if (!is_valid_utf8(argument)) {
            return std::nullopt;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace golden::platform
