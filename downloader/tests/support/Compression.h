// The bodies that the downloader's tests send compressed, made with zlib's and brotli's encoders.
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace vel::testing {

// zlib's windowBits for a zlib stream (the "deflate" coding), a gzip member, and raw deflate.
constexpr int kZlibBits = 15;
constexpr int kGzipBits = 16 + 15;
constexpr int kRawDeflateBits = -15;

// The text compressed by zlib, as the window bits say, at the level (1 fastest, 9 smallest).
inline std::string Compressed(const std::string& text, int windowBits, int level = 6) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The text compressed by brotli's encoder (quality 5, a window of 4 MB).
inline std::string Brotli(const std::string& text) {
    std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      reinterpret_cast<std::uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

}  // namespace vel::testing
