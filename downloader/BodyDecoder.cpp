// The decoding of compressed bodies, over zlib and brotli's decoder.
#include "BodyDecoder.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "AsciiText.h"

namespace vel {

namespace {

const char* NameOf(ContentCoding coding) {
    if (coding == ContentCoding::Gzip) return "gzip";
    return coding == ContentCoding::Deflate ? "deflate" : "br";
}

// Whether two bytes open a zlib stream (RFC 1950: deflate, a window of at most 32 KB, and a
// check of the two together). A raw deflate stream from any compressor never opens so: such a
// first byte would be a stored block with its unused bits set.
bool OpensZlibStream(unsigned char cmf, unsigned char flg) {
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256u + flg) % 31 == 0;
}

}  // namespace

ContentCodings CodingsOfField(std::string_view contentEncoding) {
    ContentCodings codings;
    for (std::size_t at = 0; at <= contentEncoding.size();) {
        const std::size_t comma = std::min(contentEncoding.find(',', at), contentEncoding.size());
        const std::string_view name = TrimAsciiSpace(contentEncoding.substr(at, comma - at));
        at = comma + 1;
        if (name.empty() || EqualsNoCase(name, "identity")) continue;
        if (EqualsNoCase(name, "gzip") || EqualsNoCase(name, "x-gzip"))
            codings.applied.push_back(ContentCoding::Gzip);
        else if (EqualsNoCase(name, "deflate"))
            codings.applied.push_back(ContentCoding::Deflate);
        else if (EqualsNoCase(name, "br"))
            codings.applied.push_back(ContentCoding::Brotli);
        else
            codings.decodable = false;
    }
    return codings;
}

// One coding's decoding. What may follow the end of a gzip or deflate stream is what `gzip -d`
// takes without a complaint: another gzip member (gzip only; each must end whole), or zero bytes
// up to the end of the body (the padding that some writers add). Any other byte after the end is
// an error, as for `gzip -d`, which reports it ("trailing garbage"): it is no part of the stream
// and may be a member whose head is damaged, whose content would be missing from the file. A
// brotli stream is one stream and nothing follows it, as for `brotli -d`.
struct BodyDecoder::Stage {
    enum class Phase { Start, Inside, Ended, Padding };

    explicit Stage(ContentCoding c) : coding(c), out(std::make_unique<char[]>(kPieceSize)) {}
    ~Stage() {
        if (open) inflateEnd(&z);
        if (brotli) BrotliDecoderDestroyInstance(brotli);
    }

    ContentCoding coding;
    Phase phase = Phase::Start;
    bool received = false;  // a byte of the stream has come
    z_stream z{};
    bool open = false;                     // inflateInit2 has succeeded
    BrotliDecoderState* brotli = nullptr;  // br: the decoder, once the stream has begun
    // Deflate: the first bytes, which tell whether the stream has zlib's wrapper, and those of
    // them that zlib has still to take once it knows.
    unsigned char head[2] = {};
    std::size_t headSize = 0;
    std::size_t headLeft = 0;
    // The piece that the codec decodes into; out[pieceAt...pieceEnd) is not yet handed on.
    std::unique_ptr<char[]> out;
    std::size_t pieceAt = 0;
    std::size_t pieceEnd = 0;
    // The codec's last call filled the piece: it may hold more without another byte.
    bool more = false;
};

BodyDecoder::BodyDecoder(const std::vector<ContentCoding>& applied, Sink sink)
    : sink_(std::move(sink)) {
    // The coding applied last is decoded first.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it)
        stages_.push_back(std::make_unique<Stage>(*it));
}

BodyDecoder::~BodyDecoder() = default;

BodyDecoder::Slice BodyDecoder::Feed(const char* data, std::size_t size, std::size_t& budget) {
    if (stages_.empty()) return sink_(data, size) ? Slice::Done : Slice::Failed;
    budget_ = &budget;
    spent_ = false;
    const std::size_t taken = FeedStage(0, data, size);
    if (spent_ && !failed_ && taken < size) {
        kept_.assign(data + taken, size - taken);
        keptAt_ = 0;
    }
    return Outcome();
}

BodyDecoder::Slice BodyDecoder::Continue(std::size_t& budget) {
    if (stages_.empty() || failed_) return Outcome();
    budget_ = &budget;
    spent_ = false;
    // The body's bytes kept, then what each later stage keeps, which the stage before it may
    // have had nothing more to hand on for.
    keptAt_ += FeedStage(0, kept_.data() + keptAt_, kept_.size() - keptAt_);
    if (keptAt_ == kept_.size()) {
        kept_.clear();
        keptAt_ = 0;
    }
    for (std::size_t i = 1; i < stages_.size() && !spent_ && !failed_; ++i)
        FeedStage(i, nullptr, 0);
    return Outcome();
}

bool BodyDecoder::Behind() const {
    if (keptAt_ < kept_.size()) return true;
    return std::any_of(stages_.begin(), stages_.end(), [](const std::unique_ptr<Stage>& s) {
        return s->pieceAt < s->pieceEnd || s->more || s->headLeft > 0;
    });
}

BodyDecoder::Slice BodyDecoder::Outcome() const {
    if (failed_) return Slice::Failed;
    return Behind() ? Slice::More : Slice::Done;
}

bool BodyDecoder::Spent() {
    if (*budget_ > 0) return false;
    spent_ = true;
    return true;
}

std::size_t BodyDecoder::Pass(std::size_t from, const char* data, std::size_t size) {
    if (from + 1 < stages_.size()) return FeedStage(from + 1, data, size);
    if (sink_(data, size)) return size;
    failed_ = true;
    return 0;
}

bool BodyDecoder::Produced(std::size_t index, std::size_t produced) {
    Stage& s = *stages_[index];
    // Every call of a codec costs at least kCallCost, whatever it produced: a body of endless
    // empty (or one-byte) gzip members produces next to nothing per call, and would otherwise
    // never spend the budget and hold the event loop for as long as its bytes kept coming.
    *budget_ -= std::min(*budget_, std::max(produced, kCallCost));
    s.pieceAt = 0;
    s.pieceEnd = produced;
    return Flush(index);
}

bool BodyDecoder::Flush(std::size_t index) {
    Stage& s = *stages_[index];
    if (s.pieceAt < s.pieceEnd)
        s.pieceAt += Pass(index, s.out.get() + s.pieceAt, s.pieceEnd - s.pieceAt);
    return s.pieceAt == s.pieceEnd && !failed_;
}

std::size_t BodyDecoder::FeedStage(std::size_t index, const char* data, std::size_t size) {
    Stage& s = *stages_[index];
    if (!Flush(index)) return 0;
    if (size > 0) s.received = true;
    if (s.coding == ContentCoding::Brotli) return FeedBrotli(index, data, size);
    const std::size_t given = size;
    while (!failed_ && !spent_ && (size > 0 || s.more || s.headLeft > 0)) {
        if (s.phase == Stage::Phase::Start) {
            int windowBits = 16 + MAX_WBITS;  // a gzip member, its head and trailer checked
            if (s.coding == ContentCoding::Deflate) {
                s.head[s.headSize++] = static_cast<unsigned char>(*data);
                ++data;
                --size;
                if (s.headSize < 2) continue;
                windowBits = OpensZlibStream(s.head[0], s.head[1]) ? MAX_WBITS : -MAX_WBITS;
            }
            if (inflateInit2(&s.z, windowBits) != Z_OK) {
                Fail(s.coding, "could not be started (zlib)");
                break;
            }
            s.open = true;
            s.phase = Stage::Phase::Inside;
            s.headLeft = s.headSize;
            continue;
        }
        // A deflate stream's first bytes go to zlib before the rest.
        const bool fromHead = s.headLeft > 0;
        const char* in =
            fromHead ? reinterpret_cast<const char*>(s.head + s.headSize - s.headLeft) : data;
        const std::size_t n = fromHead ? s.headLeft : size;
        std::size_t used = 0;
        if (s.phase == Stage::Phase::Inside) {
            used = Inflate(index, in, n);
        } else if (s.phase == Stage::Phase::Ended && s.coding == ContentCoding::Gzip &&
                   static_cast<unsigned char>(*in) == 0x1F) {
            // The next member; zlib checks the rest of its head.
            if (inflateReset(&s.z) != Z_OK)
                Fail(s.coding, "could not be started (zlib)");
            else
                s.phase = Stage::Phase::Inside;
        } else {
            s.phase = Stage::Phase::Padding;
            if (std::any_of(in, in + n, [](char c) { return c != 0; }))
                Fail(s.coding, "is followed by bytes after its end");
            used = n;
        }
        if (fromHead) {
            s.headLeft -= used;
        } else {
            data += used;
            size -= used;
        }
    }
    return given - size;
}

std::size_t BodyDecoder::Inflate(std::size_t index, const char* data, std::size_t size) {
    Stage& s = *stages_[index];
    // zlib counts in 32 bits; the transport's pieces are far smaller.
    const uInt given = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    s.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    s.z.avail_in = given;
    while (!Spent()) {
        s.z.next_out = reinterpret_cast<Bytef*>(s.out.get());
        s.z.avail_out = static_cast<uInt>(kPieceSize);
        const int rc = inflate(&s.z, Z_NO_FLUSH);
        if (rc == Z_NEED_DICT) {
            Fail(s.coding, "needs a preset dictionary");
            return 0;
        }
        if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            Fail(s.coding, std::string("is damaged (") +
                               (s.z.msg ? s.z.msg : "zlib error " + std::to_string(rc)) + ")");
            return 0;
        }
        s.more = s.z.avail_out == 0 && rc != Z_STREAM_END;
        if (rc == Z_STREAM_END) s.phase = Stage::Phase::Ended;
        if (!Produced(index, kPieceSize - s.z.avail_out) || rc == Z_STREAM_END) break;
        // All input taken and all output handed on (or no progress possible).
        if ((s.z.avail_in == 0 && s.z.avail_out > 0) || rc == Z_BUF_ERROR) break;
    }
    const std::size_t used = given - s.z.avail_in;
    if (used == 0 && given > 0 && s.phase == Stage::Phase::Inside && !spent_ && !failed_)
        Fail(s.coding, "makes no progress");
    return used;
}

std::size_t BodyDecoder::FeedBrotli(std::size_t index, const char* data, std::size_t size) {
    Stage& s = *stages_[index];
    if (s.phase == Stage::Phase::Start && size > 0) {
        s.brotli = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        if (!s.brotli) {
            Fail(s.coding, "could not be started (brotli)");
            return 0;
        }
        s.phase = Stage::Phase::Inside;
    }
    if (s.phase != Stage::Phase::Inside) {
        if (size > 0) Fail(s.coding, "is followed by bytes after its end");
        return 0;
    }
    if (size == 0 && !s.more) return 0;
    const auto* in = reinterpret_cast<const std::uint8_t*>(data);
    std::size_t left = size;
    while (!Spent()) {
        auto* next = reinterpret_cast<std::uint8_t*>(s.out.get());
        std::size_t room = kPieceSize;
        const BrotliDecoderResult rc =
            BrotliDecoderDecompressStream(s.brotli, &left, &in, &room, &next, nullptr);
        if (rc == BROTLI_DECODER_RESULT_ERROR) {
            Fail(s.coding, std::string("is damaged (brotli error ") +
                               BrotliDecoderErrorString(BrotliDecoderGetErrorCode(s.brotli)) + ")");
            break;
        }
        s.more = rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
        if (rc == BROTLI_DECODER_RESULT_SUCCESS) s.phase = Stage::Phase::Ended;
        if (!Produced(index, kPieceSize - room)) break;
        if (rc == BROTLI_DECODER_RESULT_SUCCESS) {
            if (left > 0) Fail(s.coding, "is followed by bytes after its end");
            break;
        }
        // The decoder asks for more only once it has taken every byte given.
        if (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
            if (left > 0) Fail(s.coding, "makes no progress");
            break;
        }
    }
    return size - left;
}

void BodyDecoder::Fail(ContentCoding coding, std::string_view what) {
    error_ = "the ";
    error_ += NameOf(coding);
    error_ += " stream ";
    error_ += what;
    failed_ = true;
}

bool BodyDecoder::Finish() {
    // No compressor writes an empty stream, yet servers label empty bodies (a Content-Length of
    // 0) with a coding all the same, and curl saves such a body as an empty file: whether it is
    // whole is its framing's word alone.
    if (stages_.empty() || !stages_.front()->received) return true;
    for (const auto& s : stages_) {
        if (s->phase == Stage::Phase::Ended || s->phase == Stage::Phase::Padding) continue;
        // A later stage that got nothing: the stream before it decoded to no bytes.
        Fail(s->coding, s->received ? "breaks off before its end" : "is missing");
        return false;
    }
    return true;
}

}  // namespace vel
