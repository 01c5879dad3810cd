// What a test wrote while it ran, as the pieces it came in: bytes the test wrote, and texts that
// write themselves when asked (the byte lists of a failed comparison of whole outputs, several
// times the size of the outputs they list), so that such a text is never held whole in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace golden {

using PieceWrite = std::function<platform::Status(std::string_view)>;

// A text that writes itself piece by piece, as often as asked, always the same bytes.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::size_t size() const = 0;
    // Hands the text to `write` in order; stops at the first failed write and returns its status.
    virtual platform::Status write(const PieceWrite& write) const = 0;
    // The first `at_most` bytes (all, when there are fewer); written up to there only, unless the
    // text keeps its start at hand.
    virtual std::string start(std::size_t at_most) const;
};

// A text that holds its bytes, and the bytes of any text in one string, for texts known to be small.
std::shared_ptr<const TextSource> text_source(std::string bytes);
std::string text_of(const TextSource& source);

class CapturedText {
public:
    CapturedText() = default;
    explicit CapturedText(std::string bytes);

    void append(std::string_view bytes);
    // A large text is kept as it was given, not copied.
    void append_owned(std::string&& bytes);
    void append(std::shared_ptr<const TextSource> source);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Hands the bytes to `write` in order, a piece at a time; stops at the first failed write.
    platform::Status write(const PieceWrite& write) const;
    // The same in pieces that never split a UTF-8 sequence (platform::Utf8Regrouper), for writers
    // that decode or escape each piece as the whole text would be.
    platform::Status write_whole_sequences(const PieceWrite& write) const;
    // The same for the bytes [offset, offset + size), cut short at the end of the text.
    platform::Status write(std::size_t offset, std::size_t size, const PieceWrite& write) const;
    // The bytes in one string, for texts known to be small.
    std::string text() const;
    std::string text(std::size_t offset, std::size_t size) const;
    // The start of the bytes [offset, offset + size): at least `at_least` of them (all when there
    // are fewer) and their first line whole, without writing the rest.
    std::string text_start(std::size_t offset, std::size_t size, std::size_t at_least) const;

private:
    using Piece = std::variant<std::string, std::shared_ptr<const TextSource>>;

    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
};

}  // namespace golden
