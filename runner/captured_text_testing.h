// Test helpers for texts given in pieces: a text that writes itself in the pieces it was given and
// counts how many of them it was asked for, and a captured text made of such pieces, so that every
// boundary between them stays a boundary.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runner/captured_text.h"

namespace golden::testing_support {

class PiecesSource final : public TextSource {
public:
    explicit PiecesSource(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {
        for (const std::string& piece : pieces_) {
            size_ += piece.size();
        }
    }
    std::size_t size() const override { return size_; }
    platform::Status write(const PieceWrite& write) const override {
        for (const std::string& piece : pieces_) {
            ++asked_;
            GOLDEN_TRY(write(piece));
        }
        return {};
    }
    // How many pieces were handed out, over every write.
    std::size_t asked() const { return asked_; }

private:
    std::vector<std::string> pieces_;
    std::size_t size_ = 0;
    mutable std::size_t asked_ = 0;
};

inline CapturedText text_in_pieces(const std::vector<std::string>& pieces) {
    CapturedText text;
    for (const std::string& piece : pieces) {
        text.append(std::make_shared<const PiecesSource>(std::vector<std::string>{piece}));
    }
    return text;
}

// Every way to cut `text` into two pieces, and into three when it is short, each cut at least once.
inline std::vector<std::vector<std::string>> cuts_of(std::string_view text) {
    std::vector<std::vector<std::string>> cuts;
    for (std::size_t first = 0; first <= text.size(); ++first) {
        cuts.push_back({std::string(text.substr(0, first)), std::string(text.substr(first))});
        if (text.size() > 64) {
            continue;
        }
        for (std::size_t second = first; second <= text.size(); ++second) {
            cuts.push_back({std::string(text.substr(0, first)), std::string(text.substr(first, second - first)),
                            std::string(text.substr(second))});
        }
    }
    return cuts;
}

}  // namespace golden::testing_support
