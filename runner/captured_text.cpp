#include "runner/captured_text.h"

#include <algorithm>
#include <utility>

#include "platform/utf8.h"

namespace golden {

namespace {

// A text this large is kept as its own piece when it comes as a string of its own.
constexpr std::size_t kOwnPieceFrom = 64 * 1024;

std::size_t piece_size(const std::variant<std::string, std::shared_ptr<const TextSource>>& piece) {
    if (const auto* bytes = std::get_if<std::string>(&piece)) {
        return bytes->size();
    }
    return std::get<std::shared_ptr<const TextSource>>(piece)->size();
}

class HeldText final : public TextSource {
public:
    explicit HeldText(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t size() const override { return bytes_.size(); }
    platform::Status write(const PieceWrite& write) const override { return write(bytes_); }

private:
    std::string bytes_;
};

// The bytes [from, to) of `source`, which writes from its start: once past `to`, the filter fails
// the source's write on purpose, so that a long source stops early; that failure is no error.
platform::Status write_part(const TextSource& source, std::size_t from, std::size_t to, const PieceWrite& write) {
    if (from == 0 && to == source.size()) {
        return source.write(write);
    }
    std::size_t at = 0;
    bool past_end = false;
    platform::Status written;
    const platform::Status ended = source.write([&](std::string_view piece) -> platform::Status {
        const std::size_t piece_end = at + piece.size();
        if (piece_end > from && at < to) {
            const std::size_t skip = from > at ? from - at : 0;
            written = write(piece.substr(skip, std::min(to, piece_end) - at - skip));
            if (!written) {
                return written;
            }
        }
        at = piece_end;
        if (at >= to) {
            past_end = true;
            return platform::IoError::from_kind(platform::ErrorKind::Interrupted);
        }
        return {};
    });
    if (!written) {
        return written;
    }
    return past_end ? platform::Status{} : ended;
}

}  // namespace

std::string TextSource::start(std::size_t at_most) const {
    std::string bytes;
    (void)write_part(*this, 0, std::min(at_most, size()), [&bytes](std::string_view piece) {
        bytes += piece;
        return platform::Status{};
    });
    return bytes;
}

platform::Status CapturedText::write_whole_sequences(const PieceWrite& write) const {
    platform::Utf8Regrouper whole_sequences;
    GOLDEN_TRY(this->write([&](std::string_view piece) { return whole_sequences.feed(piece, write); }));
    return whole_sequences.finish(write);
}

std::shared_ptr<const TextSource> text_source(std::string bytes) {
    return std::make_shared<const HeldText>(std::move(bytes));
}

std::string text_of(const TextSource& source) {
    std::string bytes;
    bytes.reserve(source.size());
    (void)source.write([&bytes](std::string_view piece) {
        bytes += piece;
        return platform::Status{};
    });
    return bytes;
}

CapturedText::CapturedText(std::string bytes) { append_owned(std::move(bytes)); }

void CapturedText::append(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (pieces_.empty() || !std::holds_alternative<std::string>(pieces_.back())) {
        pieces_.emplace_back(std::string());
    }
    std::get<std::string>(pieces_.back()).append(bytes);
    size_ += bytes.size();
}

void CapturedText::append_owned(std::string&& bytes) {
    if (bytes.size() < kOwnPieceFrom) {
        append(std::string_view(bytes));
        return;
    }
    size_ += bytes.size();
    pieces_.emplace_back(std::move(bytes));
}

void CapturedText::append(std::shared_ptr<const TextSource> source) {
    if (source->size() == 0) {
        return;
    }
    size_ += source->size();
    pieces_.emplace_back(std::move(source));
}

platform::Status CapturedText::write(const PieceWrite& write) const { return this->write(0, size_, write); }

platform::Status CapturedText::write(std::size_t offset, std::size_t size, const PieceWrite& write) const {
    const std::size_t end = offset + std::min(size, size_ - std::min(offset, size_));
    std::size_t piece_start = 0;
    for (const Piece& piece : pieces_) {
        const std::size_t piece_end = piece_start + piece_size(piece);
        if (piece_end > offset && piece_start < end) {
            const std::size_t from = std::max(offset, piece_start) - piece_start;
            const std::size_t to = std::min(end, piece_end) - piece_start;
            if (const auto* bytes = std::get_if<std::string>(&piece)) {
                GOLDEN_TRY(write(std::string_view(*bytes).substr(from, to - from)));
            } else {
                GOLDEN_TRY(write_part(*std::get<std::shared_ptr<const TextSource>>(piece), from, to, write));
            }
        }
        if (piece_end >= end) {
            break;
        }
        piece_start = piece_end;
    }
    return {};
}

std::string CapturedText::text() const { return text(0, size_); }

std::string CapturedText::text(std::size_t offset, std::size_t size) const {
    std::string bytes;
    bytes.reserve(std::min(size, size_ - std::min(offset, size_)));
    (void)write(offset, size, [&bytes](std::string_view piece) {
        bytes += piece;
        return platform::Status{};
    });
    return bytes;
}

std::string CapturedText::text_start(std::size_t offset, std::size_t size, std::size_t at_least) const {
    std::string bytes;
    (void)write(offset, size, [&bytes, at_least](std::string_view piece) -> platform::Status {
        bytes += piece;
        if (bytes.size() >= at_least && bytes.find('\n') != std::string::npos) {
            // Enough: the failed write only ends the writing.
            return platform::IoError::from_kind(platform::ErrorKind::Interrupted);
        }
        return {};
    });
    return bytes;
}

}  // namespace golden
