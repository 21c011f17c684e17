// The decoding of a body that its server sent compressed although the request asked for none:
// gzip (also named x-gzip), deflate (zlib-wrapped, or raw as some servers send it) and br
// (brotli), decoded as the bytes come, in pieces of bounded size and in slices of bounded work
// (a small body may decode to gigabytes), and whole only when every compressed stream ended whole
// (for gzip with its trailer's check). A body of no bytes at all is whole, whatever its coding. A
// body of any other coding is taken as it came.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum class ContentCoding { Gzip, Deflate, Brotli };

// The codings that a body's Content-Encoding lists (its fields joined by commas), in the order
// in which the server applied them; names are read without regard to case, and "identity" and
// empty items are no coding. `decodable` is false when one of them is none that BodyDecoder
// decodes ("zstd", "compress", "UTF-8", "binary", anything unknown): such a body is taken as it
// came.
struct ContentCodings {
    bool decodable = true;
    std::vector<ContentCoding> applied;
};
ContentCodings CodingsOfField(std::string_view contentEncoding);

class BodyDecoder {
public:
    // Where the decoded bytes go, in order; false refuses them and ends the decoding.
    using Sink = std::function<bool(const char* data, std::size_t size)>;
    // Codings of one body decoded at the most (each costs its window: 32 KB for zlib's, up to
    // 16 MB for a brotli stream's, as its head asks).
    static constexpr std::size_t kMaxCodings = 5;
    // The decoded bytes handed to the sink in one piece at the most.
    static constexpr std::size_t kPieceSize = 64 * 1024;
    // What one call of a codec costs the budget at the least, whatever it decodes.
    static constexpr std::size_t kCallCost = 4 * 1024;

    // What a call of Feed or Continue came to: every byte given is decoded and handed to the
    // sink; the budget ran out first and the decoder keeps the rest (Continue goes on with it);
    // or the decoding ends here: a stream is damaged, or bytes follow a stream's end (Error()
    // says which), or the sink refused decoded bytes (its owner knows that).
    enum class Slice { Done, More, Failed };

    // Decodes a body of the codings (as CodingsOfField lists them: 1 to kMaxCodings of them).
    BodyDecoder(const std::vector<ContentCoding>& applied, Sink sink);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // The next bytes of the body, decoded while `budget` lasts: the decoded bytes that every
    // coding's stage together may produce, lowered by those produced, and by at least kCallCost
    // for every call of a codec (one piece of kPieceSize may go beyond it; brotli's decoder,
    // which decodes into its window before it hands bytes out, may do up to a window's work,
    // 16 MB, in the one call). A budget of 0 decodes nothing. On More the decoder holds the bytes
    // not yet decoded (a copy of at most `size` bytes, and at most a piece per stage): it is
    // Behind, and is given no more bytes until Continue has caught up. Nothing is fed after
    // Failed.
    Slice Feed(const char* data, std::size_t size, std::size_t& budget);
    // Goes on with the bytes that an earlier call left, as Feed does with its budget.
    Slice Continue(std::size_t& budget);
    // Bytes of the body are kept that are not all decoded and handed to the sink.
    bool Behind() const;
    // The body has come to its end (and the decoder is not Behind): true when every stream
    // ended whole, or when the body had no bytes at all (its framing alone says whether it is
    // whole, as for a body of no coding); else Error() says why.
    bool Finish();
    const std::string& Error() const { return error_; }

private:
    struct Stage;
    // Feeds the stage the bytes, after it has handed on what it kept from before; returns the
    // bytes it took, all of them unless the budget ran out or the decoding failed. Bytes of 0
    // size only hand on what the stage keeps (its piece and the bytes its codec holds).
    std::size_t FeedStage(std::size_t index, const char* data, std::size_t size);
    // FeedStage for a gzip or deflate stream inside its zlib stream, and for a brotli stage.
    std::size_t Inflate(std::size_t index, const char* data, std::size_t size);
    std::size_t FeedBrotli(std::size_t index, const char* data, std::size_t size);
    // Hands bytes decoded by the stage `from` to the stage after it (the sink after the last
    // one); returns those taken.
    std::size_t Pass(std::size_t from, const char* data, std::size_t size);
    // The stage has decoded `produced` bytes into its piece: counts them against the budget and
    // hands them on. False when they are not all taken.
    bool Produced(std::size_t index, std::size_t produced);
    // Hands on the rest of the stage's piece; false when it is not all taken.
    bool Flush(std::size_t index);
    // Whether the budget is spent (the call stops, Behind); checked before each codec's call.
    bool Spent();
    // Sets the error "the <coding> stream <what>" and ends the decoding.
    void Fail(ContentCoding coding, std::string_view what);
    // The end of a call of Feed or Continue.
    Slice Outcome() const;

    std::vector<std::unique_ptr<Stage>> stages_;  // in the order of decoding
    Sink sink_;
    std::string error_;
    // The bytes of the body that a slice left to the first stage: kept_[keptAt_...).
    std::string kept_;
    std::size_t keptAt_ = 0;
    std::size_t* budget_ = nullptr;  // the budget of the call under way
    bool spent_ = false;             // it ran out in this call
    bool failed_ = false;
};

}  // namespace vel
