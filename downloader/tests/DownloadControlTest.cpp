// The download control against the loopback server: byte-exact files, error pages, broken
// bodies, refused and stalled transfers, credentials, redirects, restarts and cancels, HTTPS,
// a proxy and cookies.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "Compression.h"
#include "CurlTransport.h"
#include "DownloaderFixture.h"
#include "TestHttpServer.h"
#include "TestNginx.h"
#include "UnfinishedFiles.h"
#include "WholeFile.h"
#include "ctlURLDownload.h"
#if VELLICOR_CURL_OPENSSL
#include <openssl/pem.h>
#include <openssl/x509.h>
#endif

namespace vel {
namespace {

using testing::Brotli;
using testing::Compressed;
using testing::GeneratedBody;
using testing::HttpBehaviour;
using testing::Page;
using testing::TestHttpServer;

class DownloadControlTest : public testing::DownloaderFixture {
protected:
    void SetUp() override {
        DownloaderFixture::SetUp();
        transport.SetTrustedCertificates(TestHttpServer::TrustedCertificateFile());
        control = std::make_unique<ctlURLDownload>(transport);
    }
    void TearDown() override {
        control.reset();
        DownloaderFixture::TearDown();
    }
    // Starts one attempt of the URL part into the file of the temporary folder and waits
    // until it has ended; the result.
    int Download(const std::string& urlPart, const std::string& name) {
        control->DownloadURL = urlPart;
        control->SaveFilePath = TempPath(name);
        control->StartDownload();
        EXPECT_TRUE(RunUntil([&] { return control->ProcessResult != 1; }));
        return control->ProcessResult;
    }
    // The entries of the temporary folder other than the log.
    std::vector<std::string> SavedNames() const {
        std::vector<std::string> names;
        for (const auto& n : ListDirectoryNames())
            if (n != "Tarquel.log") names.push_back(n);
        return names;
    }

    TestHttpServer server;
    CurlTransport transport;
    std::unique_ptr<ctlURLDownload> control;
};

TEST_F(DownloadControlTest, SavesTheBodyByteForByteAndLogsTheAttempt) {
    std::string body;
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 256; ++c) body += static_cast<char>(c);
    body += "\r\nlast line without end";
    server.Route("/a.csv", Page(body));
    control->DownloadIndex = 7;
    control->DownloadIndexMax = 120;
    control->PassCountMax = 5;
    EXPECT_EQ(Download(server.Url("/a.csv"), "A.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("A.csv")), body);
    EXPECT_EQ(SavedNames(), std::vector<std::string>{"A.csv"});
    EXPECT_EQ(control->labUrlNum, "7 of\r\n     120");
    EXPECT_EQ(control->labAttempt, " 1/5");
    EXPECT_EQ(control->labAction, "Buffer saved!");
    EXPECT_EQ(control->URLText, "URL=" + server.Url("/a.csv"));
    EXPECT_EQ(control->SavePathText, "SavePath=" + TempPath("A.csv"));
    EXPECT_EQ(control->ProcessStatus, ctlURLDownload::kComplete);
    EXPECT_EQ(control->TransferError, 0);
    EXPECT_EQ(LogTexts().back(), "Attempt= 1 Saved URL=" + server.Url("/a.csv"));
}

// A gzip member (as nginx's "gzip_static" serves a .gz file) and the text it holds.
const std::string kGzip(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x73\x49\x2c\x49\xd5\xf1\x2f\x48\xcd\xd3"
    "\xf1\xc8\x4c\xcf\xd0\xf1\xc9\x2f\xd7\x71\xce\xc9\x2f\x4e\xd5\x09\xcb\xcf\x29\xcd"
    "\x4d\xe5\xe5\x32\x32\x30\x30\x32\x34\x32\x36\xd4\x31\x34\xd0\x33\xd5\x31\x04\xd3"
    "\x46\xa6\x20\xd2\x1c\x48\x02\x65\x0d\x78\xb9\x00\xbb\x26\xb7\x5e\x45\x00\x00\x00",
    80);
const std::string kGzipText =
    "Date,Open,High,Low,Close,Volume\r\n20021231,10.5,11,10.25,10.75,12000\r\n";

HttpBehaviour Encoded(const std::string& body, const std::string& contentEncoding) {
    HttpBehaviour b = Page(body);
    b.contentEncoding = contentEncoding;
    return b;
}

// A server that compresses a file although the request asked for none (nginx's "gzip_static
// always"): the file holds what the server's file holds.
TEST_F(DownloadControlTest, ABodyCompressedThoughIdentityWasAskedIsSavedDecoded) {
    server.Route("/t.csv", Encoded(kGzip, "gzip"));
    EXPECT_EQ(Download(server.Url("/t.csv"), "T.csv"), 2);
    EXPECT_EQ(server.LastAcceptEncoding(), "identity");
    EXPECT_EQ(ReadFile(TempPath("T.csv")), kGzipText);
}

// A truncated .gz served whole (its Content-Length is the truncated size): the decoded part is
// not the file, so the attempt fails with the reason and the old file stays.
TEST_F(DownloadControlTest, AGzipStreamCutShortThoughFramedWholeIsNeverSaved) {
    server.Route("/t.csv", Encoded(kGzip.substr(0, kGzip.size() / 2), "gzip"));
    WriteFile(TempPath("T.csv"), "old");
    control->PassCountMax = 5;
    EXPECT_EQ(Download(server.Url("/t.csv"), "T.csv"), 3);
    EXPECT_EQ(ReadFile(TempPath("T.csv")), "old");
    EXPECT_EQ(SavedNames(), std::vector<std::string>{"T.csv"});
    EXPECT_EQ(LogCount("Failed attempt 1 (HTTP 200, the gzip stream breaks off before its end) "
                       "URL=" +
                       server.Url("/t.csv")),
              1);
}

// Two gzip members one after the other are one file, as `gzip -d` reads them.
TEST_F(DownloadControlTest, ConcatenatedGzipMembersAreSavedWhole) {
    server.Route("/t.csv", Encoded(kGzip + kGzip, "x-gzip"));
    EXPECT_EQ(Download(server.Url("/t.csv"), "T.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("T.csv")), kGzipText + kGzipText);
}

// A proxy that forces br on every answer: the file holds what the server's file holds, also
// through "gzip, br", and a br stream cut short though framed whole fails the attempt with the
// reason and leaves the old file.
TEST_F(DownloadControlTest, ABrBodyIsSavedDecodedAndOneCutShortIsNeverSaved) {
    const std::string text = GeneratedBody(200000);
    const std::string br = Brotli(text);
    server.Route("/b.csv", Encoded(br, "br"));
    server.Route("/g.csv", Encoded(Brotli(kGzip), "gzip, br"));
    server.Route("/cut.csv", Encoded(br.substr(0, br.size() - 1), "br"));
    EXPECT_EQ(Download(server.Url("/b.csv"), "B.csv"), 2);
    EXPECT_TRUE(ReadFile(TempPath("B.csv")) == text);
    EXPECT_EQ(Download(server.Url("/g.csv"), "G.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("G.csv")), kGzipText);
    WriteFile(TempPath("C.csv"), "old");
    control->PassCount = 0;
    control->PassCountMax = 5;
    EXPECT_EQ(Download(server.Url("/cut.csv"), "C.csv"), 3);
    EXPECT_EQ(ReadFile(TempPath("C.csv")), "old");
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"B.csv", "C.csv", "G.csv"}));
    EXPECT_EQ(LogCount("Failed attempt 1 (HTTP 200, the br stream breaks off before its end) "
                       "URL=" +
                       server.Url("/cut.csv")),
              1);
}

// An empty body labelled with a coding (Content-Length 0, or no bytes before the end of the
// connection) is an empty file, as curl saves it, where a body with bytes must hold its stream.
TEST_F(DownloadControlTest, AnEmptyBodyOfAnyCodingIsAnEmptyFile) {
    HttpBehaviour closing = Encoded("", "gzip");
    closing.closeDelimited = true;
    server.Route("/closing", closing);
    server.Route("/gzip", Encoded("", "gzip"));
    server.Route("/deflate", Encoded("", "deflate"));
    server.Route("/br", Encoded("", "br"));
    server.Route("/chain", Encoded("", "gzip, br"));
    control->PassCountMax = 1;
    for (const std::string path : {"/gzip", "/deflate", "/br", "/chain", "/closing"}) {
        WriteFile(TempPath("E.csv"), "old");
        control->PassCount = 0;
        EXPECT_EQ(Download(server.Url(path), "E.csv"), 2) << path;
        EXPECT_EQ(ReadFile(TempPath("E.csv")), "") << path;
    }
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL="), 5);
    server.Route("/one", Encoded("\x1f", "gzip"));
    control->PassCount = 0;
    EXPECT_EQ(Download(server.Url("/one"), "E.csv"), 3);
}

// A coding that the program does not decode, alone or in a list, leaves the body as it came.
TEST_F(DownloadControlTest, ABodyOfACodingNotDecodedIsSavedAsItCame) {
    server.Route("/u.csv", Encoded(kGzipText, "UTF-8"));
    server.Route("/b.csv", Encoded(kGzip, "gzip, zstd"));
    EXPECT_EQ(Download(server.Url("/u.csv"), "U.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("U.csv")), kGzipText);
    EXPECT_EQ(Download(server.Url("/b.csv"), "B.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("B.csv")), kGzip);
}

// Bodies that take many slices to decode (each piece of each codec a slice of its own, which
// pauses the transfer and takes it up again, or the transport's own slices): the file holds the
// text byte for byte; a stream cut short, one followed by other bytes, and a file that cannot
// take the body fail their attempts.
TEST_F(DownloadControlTest, BodiesDecodedInSlicesAreSavedByteForByteAndBrokenOnesNever) {
    const std::string text = GeneratedBody(3 * 1024 * 1024 + 7);
    const std::string br = Brotli(Compressed(text, testing::kZlibBits, 1));
    server.Route("/chain", Encoded(br, "deflate, br"));
    server.Route("/cut", Encoded(br.substr(0, br.size() - 1), "deflate, br"));
    server.Route("/junk", Encoded(Compressed(text, testing::kZlibBits, 1) + "junk", "deflate"));
    const std::pair<std::string, std::string> failures[] = {
        {"/cut", "Failed attempt 1 (HTTP 200, the br stream breaks off before its end) URL="},
        {"/junk",
         "Failed attempt 1 (HTTP 200, the deflate stream is followed by bytes after its end) URL="},
        {"/chain", "File cannot be saved: " + TempPath("NoSuchFolder/X.csv")}};
    control->PassCountMax = 5;
    for (const std::size_t slice : {std::size_t{1}, CurlTransport::kDecodeSlice}) {
        transport.SetDecodeSlice(slice);
        control->PassCount = 0;
        EXPECT_EQ(Download(server.Url("/chain"), "C.csv"), 2) << slice;
        EXPECT_TRUE(ReadFile(TempPath("C.csv")) == text) << slice;
        for (const auto& [path, line] : failures) {
            control->PassCount = 0;
            EXPECT_EQ(Download(server.Url(path), path == "/chain" ? "NoSuchFolder/X.csv" : "X.csv"),
                      3)
                << path;
            const std::string last = LastLogText();
            EXPECT_EQ(last.rfind(line, 0), 0u) << last;
        }
    }
    EXPECT_EQ(SavedNames(), std::vector<std::string>{"C.csv"});
}

// Over HTTP/2, where five transfers share one connection and each pauses at every piece of its
// decoding, every file arrives byte for byte (nginx serves br files as they are, labelled br).
TEST_F(DownloadControlTest, BodiesDecodedInSlicesOverHttp2ArriveWhole) {
    VEL_REQUIRE_NGINX();
    std::filesystem::create_directories(TempPath("www"));
    const auto text = [](int i) { return GeneratedBody(2 * 1024 * 1024 + i * 7919); };
    testing::TestNginx nginx;
    ASSERT_TRUE(nginx.Start(TempPath("nginx"), TempPath("www"), "add_header Content-Encoding br;"))
        << nginx.Error();
    transport.SetDecodeSlice(1);
    std::vector<std::unique_ptr<ctlURLDownload>> controls;
    for (int i = 0; i < 5; ++i) {
        WriteFile(TempPath("www/" + std::to_string(i) + ".csv"), Brotli(text(i)));
        controls.push_back(std::make_unique<ctlURLDownload>(transport));
        controls.back()->DownloadURL = nginx.HttpsUrl("/" + std::to_string(i) + ".csv");
        controls.back()->SaveFilePath = TempPath(std::to_string(i) + ".csv");
        controls.back()->StartDownload();
    }
    ASSERT_TRUE(RunUntil([&] {
        return std::none_of(controls.begin(), controls.end(),
                            [](const auto& c) { return c->ProcessResult == 1; });
    }));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(controls[i]->ProcessResult, 2) << i;
        EXPECT_TRUE(ReadFile(TempPath(std::to_string(i) + ".csv")) == text(i)) << i;
    }
    EXPECT_EQ(LogCount("Failed attempt"), 0);
    EXPECT_NE(nginx.AccessLog().find("HTTP/2.0 /4.csv 200"), std::string::npos);
}

// br over `members` empty gzip members: a small body whose decoding is long work that produces
// nothing (a decompression bomb, far smaller than those of the wild).
std::string GzipBrBomb(std::size_t members) {
    const std::string member("\x1f\x8b\x08\0\0\0\0\0\0\x03\x03\0\0\0\0\0\0\0\0\0", 20);
    std::string unit;
    while (unit.size() < 1024 * 1024) unit += member;
    const std::size_t size = members * member.size();
    BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, 1);
    BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, 24);
    std::string bomb;
    for (std::size_t given = 0; !BrotliEncoderIsFinished(encoder);) {
        // The unit repeats the member: it goes on from where the encoder stopped taking it.
        const std::size_t at = given % member.size();
        const std::size_t piece = std::min(unit.size() - at, size - given);
        const auto* in = reinterpret_cast<const std::uint8_t*>(unit.data() + at);
        std::size_t left = piece;
        std::uint8_t buffer[16384];
        std::uint8_t* out = buffer;
        std::size_t room = sizeof buffer;
        EXPECT_TRUE(BrotliEncoderCompressStream(
            encoder, piece == 0 ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS, &left, &in,
            &room, &out, nullptr));
        given += piece - left;
        bomb.append(reinterpret_cast<const char*>(buffer), sizeof buffer - room);
    }
    BrotliEncoderDestroyInstance(encoder);
    return bomb;
}

// While such a bomb decodes, the event loop runs between its slices: another control's file
// arrives meanwhile, and the attempt's deadline ends the bomb's attempt when it comes (where
// decoding it whole inside curl's callback saved it, seconds later, before either).
TEST_F(DownloadControlTest, ABombsDecodingLetsOtherTransfersGoOn) {
    // 1 GB of gzip members in a body of some 200 KB: seconds of decoding.
    server.Route("/bomb", Encoded(GzipBrBomb(std::size_t{50} * 1000 * 1000), "gzip, br"));
    server.Route("/page", Page("page"));
    control->ProcessTimeOut = 60;
    control->DownloadURL = server.Url("/bomb");
    control->SaveFilePath = TempPath("Bomb.csv");
    control->StartDownload();
    ASSERT_TRUE(RunUntil([&] {
        return control->ProcessStatus == ctlURLDownload::kReceiving || control->ProcessResult != 1;
    }));
    ASSERT_EQ(control->ProcessResult, 1);
    ctlURLDownload other(transport);
    other.DownloadURL = server.Url("/page");
    other.SaveFilePath = TempPath("P.csv");
    other.StartDownload();
    ASSERT_TRUE(RunUntil([&] { return other.ProcessResult != 1; }));
    EXPECT_EQ(other.ProcessResult, 2);
    EXPECT_EQ(control->ProcessResult, 1);
    control->CancelDownload();
    EXPECT_EQ(SavedNames(), std::vector<std::string>{"P.csv"});
}

TEST_F(DownloadControlTest, AnEmptyResponseSavesAnEmptyFile) {
    server.Route("/empty", Page(""));
    EXPECT_EQ(Download(server.Url("/empty"), "E.csv"), 2);
    EXPECT_TRUE(Exists(TempPath("E.csv")));
    EXPECT_EQ(ReadFile(TempPath("E.csv")), "");
}

// The pause that a busy answer's Retry-After asks for reaches the control (the forms of the
// field are read in AnswerHeadTest).
TEST_F(DownloadControlTest, TheRetryAfterOfABusyAnswerReachesTheControl) {
    HttpBehaviour busy = Page("busy", 503);
    busy.retryAfter = "30";
    server.Route("/busy", busy);
    control->PassCountMax = 1;
    EXPECT_EQ(Download(server.Url("/busy"), "B.csv"), 3);
    EXPECT_EQ(control->LastFailure, AttemptFailure::Transient);
    EXPECT_EQ(control->RetryAfterMs, 30000);
}

// An error page that comes whole is the server's answer, saved like any content.
TEST_F(DownloadControlTest, ErrorPagesAreSavedLikeAnyContent) {
    server.Route("/gone", Page("<html>no such symbol</html>", 404));
    EXPECT_EQ(Download(server.Url("/gone"), "G.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("G.csv")), "<html>no such symbol</html>");
    // A status that curl's --retry takes for transient is a failed attempt, 429 of its timing.
    for (const int status : {408, 429, 500}) {
        server.Route("/s", Page("trouble", status));
        EXPECT_EQ(Download(server.Url("/s"), "S.csv"), 3) << status;
        EXPECT_EQ(control->LastFailure,
                  status == 429 ? AttemptFailure::Throttled : AttemptFailure::Transient);
    }
    EXPECT_FALSE(Exists(TempPath("S.csv")));
}

TEST_F(DownloadControlTest, ABrokenOffBodyIsAnErrorAndLeavesNoFile) {
    HttpBehaviour b = Page(GeneratedBody(100000));
    b.truncateAt = 40000;
    server.Route("/cut", b);
    HttpBehaviour big;
    big.generatedSize = 3000000;
    big.truncateAt = 2000000;
    server.Route("/bigcut", big);
    control->SaveOnError = true;  // not even an EOD list keeps half a file
    EXPECT_EQ(Download(server.Url("/cut"), "C.csv"), 3);
    EXPECT_EQ(Download(server.Url("/bigcut"), "D.csv"), 3);
    EXPECT_EQ(control->labAction, "Comm. error");
    EXPECT_TRUE(SavedNames().empty());
    EXPECT_EQ(LogCount("Attempt="), 0);
}

// Responses without a final status or with a body whose end is not known. Each is a communication
// error: the old file stays as it was, and the last attempt allowed says in the log that the URL
// was given up.
TEST_F(DownloadControlTest, AResponseWithoutAFinalStatusOrAWholeBodyIsNeverSaved) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::vector<std::pair<std::string, HttpBehaviour>> cases = {
        {"/hints", testing::Raw("HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n")},
        {"/processing", testing::Raw("HTTP/1.1 102 Processing\r\n\r\n", true)},
        {"/short", testing::Raw(ok + "Content-Length: 5\r\nContent-Length: 10\r\n\r\n0123456789")},
        {"/long", testing::Raw(ok + "Content-Length: 10\r\nContent-Length: 5\r\n\r\n0123456789")},
        {"/nonumber", testing::Raw(ok + "Content-Length: ten\r\n\r\n0123456789")},
        {"/list", testing::Raw(ok + "Content-Length: 5, 10\r\n\r\n0123456789")},
        {"/huge", testing::Raw(ok + "Content-Length: 99999999999999999999999\r\n\r\n0123456789")},
    };
    control->PassCountMax = 1;
    for (const auto& [path, behaviour] : cases) {
        server.Route(path, behaviour);
        WriteFile(TempPath("Old.csv"), "old");
        control->PassCount = 0;
        control->DownloadURL = server.Url(path);
        control->SaveFilePath = TempPath("Old.csv");
        control->StartDownload();
        ASSERT_TRUE(RunUntil([&] { return control->ProcessResult != 1; })) << path;
        EXPECT_EQ(control->ProcessResult, 3) << path;
        EXPECT_EQ(control->labAction, "Comm. error") << path;
        EXPECT_EQ(ReadFile(TempPath("Old.csv")), "old") << path;
        EXPECT_EQ(SavedNames(), std::vector<std::string>{"Old.csv"}) << path;
    }
    EXPECT_EQ(LogCount("Attempt="), 0);
}

// A chunk size that is no number, or one too large for any body, and an endless run of
// "100 Continue": every attempt is a communication error that leaves the old file as it was,
// and the next request is answered.
TEST_F(DownloadControlTest, BrokenChunkSizesAndEndlessInterimAnswersAreRetriedAndNeverSaved) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    server.Route("/zz", testing::Raw(chunked + "ZZ\r\nhello\r\n0\r\n\r\n"));
    server.Route("/huge", testing::Raw(chunked + "ffffffffffffffff\r\nhello\r\n0\r\n\r\n"));
    server.Route("/continue", testing::Raw("HTTP/1.1 100 Continue\r\n\r\n", true));
    server.Route("/next", Page("next"));
    for (const std::string path : {"/zz", "/huge", "/continue"}) {
        WriteFile(TempPath("Old.csv"), "old");
        control->PassCount = 0;
        control->PassCountMax = 2;
        for (int attempt = 1; attempt <= 2; ++attempt)
            EXPECT_EQ(Download(server.Url(path), "Old.csv"), 3) << path << " " << attempt;
        EXPECT_EQ(server.RequestsFor(path), 2) << path;
        EXPECT_EQ(ReadFile(TempPath("Old.csv")), "old") << path;
        EXPECT_EQ(SavedNames(), std::vector<std::string>{"Old.csv"}) << path;
        EXPECT_EQ(Download(server.Url("/next"), "Next.csv"), 2) << path;
        EXPECT_EQ(ReadFile(TempPath("Next.csv")), "next") << path;
        std::filesystem::remove(TempPath("Next.csv"));
    }
    EXPECT_EQ(LogCount("Attempt="), 3);
}

TEST_F(DownloadControlTest, RefusedAndDroppedConnectionsAreErrors) {
    HttpBehaviour drop;
    drop.closeWithoutAnswer = true;
    server.Route("/drop", drop);
    EXPECT_EQ(Download("http://127.0.0.1:" + std::to_string(server.RefusingPort()) + "/x", "R.csv"),
              3);
    EXPECT_EQ(Download(server.Url("/drop"), "D.csv"), 3);
    EXPECT_EQ(control->ProcessStatus, ctlURLDownload::kCommError);
    EXPECT_TRUE(SavedNames().empty());
}

// The watch of an attempt runs on the door's monotonic clock, which the test moves: the transfers
// are real, the time that passes for them is the test's. An attempt that receives nothing fails
// when the wait for its head reaches the time-out (a server may take long to compose a page); one
// whose body has begun fails as stalled once no byte came for 20 s.
TEST_F(DownloadControlTest, AnAttemptEndsWhenItsHeadIsLateOrItsBodyStalls) {
    HttpBehaviour stalledBody = Page(GeneratedBody(5000));
    stalledBody.stallAt = 2000;
    const struct {
        const char* path;
        HttpBehaviour behaviour;
        std::int64_t failsAtMs;
        AttemptFailure why;
        const char* logged;
    } cases[] = {
        {"/silent", testing::Stalled(), 60000, AttemptFailure::Silent,
         "(no answer within 60 seconds)"},
        {"/stalled", stalledBody, ctlURLDownload::kStallMs, AttemptFailure::Stalled,
         "(no byte for 20 seconds)"},
    };
    for (const auto& c : cases) {
        server.Route(c.path, c.behaviour);
        control->ProcessTimeOut = 60;
        control->DownloadURL = server.Url(c.path);
        control->SaveFilePath = TempPath("S.csv");
        control->StartDownload();
        ASSERT_TRUE(RunUntil([&] {
            return server.InFlight() == 1 && (c.why == AttemptFailure::Silent ||
                                              control->ProcessStatus == ctlURLDownload::kReceiving);
        })) << c.path;
        RunFor(20);
        door_.AdvanceMs(c.failsAtMs - 1);
        EXPECT_EQ(control->ProcessResult, ctlURLDownload::kRunning) << c.path;
        door_.AdvanceMs(1);
        // An attempt still running would keep the server's transfer in flight for ever.
        ASSERT_EQ(control->ProcessResult, ctlURLDownload::kFailed) << c.path;
        EXPECT_EQ(control->LastFailure, c.why) << c.path;
        EXPECT_EQ(control->labAction, "Comm. error") << c.path;
        const std::string last = LastLogText();
        EXPECT_NE(last.find(c.logged), std::string::npos) << last;
        EXPECT_FALSE(control->IsExecuting());
        EXPECT_TRUE(RunUntil([&] { return server.InFlight() == 0; }));
        EXPECT_TRUE(SavedNames().empty());
        door_.AdvanceMs(100000);
    }
}

// The wait for a head counts from each request: a redirect that came at 6 s leads to a request
// whose head is waited for its own 10 s (a deadline for the whole attempt would end it at 10 s).
TEST_F(DownloadControlTest, TheWaitForAHeadCountsFromEachRequestOfARedirect) {
    HttpBehaviour moved;
    moved.location = "/late";
    server.Route("/hop", moved);
    server.Route("/late", testing::Stalled());
    control->ProcessTimeOut = 10;
    control->DownloadURL = server.Url("/hop");
    control->SaveFilePath = TempPath("P.csv");
    control->StartDownload();
    // Nothing goes out before the event loop runs: the redirect comes at 6 s.
    door_.AdvanceMs(6000);
    ASSERT_TRUE(RunUntil([&] { return server.RequestsFor("/late") == 1; }));
    door_.AdvanceMs(9999);
    EXPECT_EQ(control->ProcessResult, ctlURLDownload::kRunning);
    door_.AdvanceMs(1);
    EXPECT_EQ(control->ProcessResult, ctlURLDownload::kFailed);
    // The redirect was an answer: no silent host.
    EXPECT_EQ(control->LastFailure, AttemptFailure::Other);
    EXPECT_EQ(LogCount("Failed attempt 1 (no answer within 10 seconds) URL=" + server.Url("/hop")),
              1);
    EXPECT_TRUE(SavedNames().empty());
}

TEST_F(DownloadControlTest, EveryAttemptHasOneDeadlineAndAnEndedAttemptNone) {
    server.Route("/a", Page("data"));
    EXPECT_EQ(Download(server.Url("/a"), "A.csv"), 2);
    EXPECT_EQ(door_.PendingTimers(), 0u);
    WriteFile(TempPath("local.txt"), "x");
    EXPECT_EQ(Download("file://" + TempPath("local.txt"), "F.csv"), 3);
    EXPECT_EQ(door_.PendingTimers(), 0u);

    server.Route("/stall", testing::Stalled());
    control->DownloadURL = server.Url("/stall");
    control->StartDownload();
    control->StartDownload();
    EXPECT_EQ(door_.PendingTimers(), 1u);
    control->CancelDownload();
    EXPECT_EQ(door_.PendingTimers(), 0u);
    // No deadline at all: the attempt waits as long as the transfer does.
    control->ProcessTimeOut = 0;
    control->StartDownload();
    EXPECT_EQ(door_.PendingTimers(), 0u);
    door_.AdvanceMs(24 * 3600 * 1000);
    EXPECT_EQ(control->ProcessResult, 1);
    control->CancelDownload();
}

TEST_F(DownloadControlTest, CredentialsAreSentAndTheAddressAfterThemIsRequested) {
    HttpBehaviour secret = Page("private data");
    secret.basicUser = "bob";
    secret.basicPassword = "s3cret";
    server.Route("/secret", secret);
    const std::string urlPart = "UserName(bob):Password(s3cret):" + server.Url("/secret");
    EXPECT_EQ(Download(urlPart, "P.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("P.csv")), "private data");
    EXPECT_EQ(server.AuthorizationsFor("/secret"),
              std::vector<std::string>{"Basic Ym9iOnMzY3JldA=="});
    EXPECT_EQ(control->URLText, "URL=" + server.Url("/secret"));
    // The log shows the whole URL part with the user name, never the password.
    EXPECT_EQ(LogCount("Attempt= 1 Saved URL=UserName(bob):Password(***):" + server.Url("/secret")),
              1);
    for (const auto& line : LogTexts()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
}

TEST_F(DownloadControlTest, APasswordAloneIsSentWithAnEmptyUserName) {
    HttpBehaviour secret = Page("ok");
    secret.basicPassword = "pw";
    server.Route("/pw", secret);
    EXPECT_EQ(Download("Password(pw):" + server.Url("/pw"), "P.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("P.csv")), "ok");
}

TEST_F(DownloadControlTest, WrongCredentialsAreOfferedOnceAndTheRefusalIsTheContent) {
    HttpBehaviour secret = Page("private data");
    secret.basicUser = "bob";
    secret.basicPassword = "right";
    server.Route("/secret", secret);
    EXPECT_EQ(Download("UserName(bob):Password(wrong):" + server.Url("/secret"), "W.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("W.csv")), "Unauthorized");
    EXPECT_LE(server.RequestsFor("/secret"), 2);
}

TEST_F(DownloadControlTest, RedirectsOnHttpAreFollowed) {
    HttpBehaviour moved;
    moved.location = "/new";
    server.Route("/old", moved);
    server.Route("/new", Page("new place"));
    EXPECT_EQ(Download(server.Url("/old"), "N.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("N.csv")), "new place");
    EXPECT_EQ(server.RequestsFor("/new"), 1);
}

TEST_F(DownloadControlTest, ARedirectToAnotherSchemeIsRefused) {
    HttpBehaviour moved;
    moved.location = "file:///etc/passwd";
    server.Route("/evil", moved);
    EXPECT_EQ(Download(server.Url("/evil"), "X.csv"), 3);
    EXPECT_FALSE(Exists(TempPath("X.csv")));
    EXPECT_EQ(LogCount("Refused redirect to: file:///etc/passwd"), 1);
}

TEST_F(DownloadControlTest, CredentialsDoNotFollowARedirectToAnotherHost) {
    HttpBehaviour moved;
    moved.location = "http://localhost:" + std::to_string(server.port()) + "/secret";
    server.Route("/hop", moved);
    HttpBehaviour secret = Page("private");
    secret.basicUser = "bob";
    secret.basicPassword = "s3cret";
    server.Route("/secret", secret);
    Download("UserName(bob):Password(s3cret):" + server.Url("/hop"), "H.csv");
    EXPECT_EQ(server.AuthorizationsFor("/secret"), std::vector<std::string>{""});
    EXPECT_EQ(ReadFile(TempPath("H.csv")), "Unauthorized");

    // A redirect on the same host keeps them.
    HttpBehaviour near;
    near.location = "/secret";
    server.Route("/near", near);
    EXPECT_EQ(Download("UserName(bob):Password(s3cret):" + server.Url("/near"), "N.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("N.csv")), "private");
}

TEST_F(DownloadControlTest, ARedirectLoopEndsInError) {
    HttpBehaviour loop;
    loop.location = "/loop";
    server.Route("/loop", loop);
    EXPECT_EQ(Download(server.Url("/loop"), "L.csv"), 3);
    EXPECT_EQ(server.RequestsFor("/loop"), ctlURLDownload::kMaxRedirects + 1);
    EXPECT_TRUE(SavedNames().empty());
}

TEST_F(DownloadControlTest, OnlyHttpAndHttpsAddressesAreRequested) {
    WriteFile(TempPath("local.txt"), "local secret");
    EXPECT_EQ(Download("file://" + TempPath("local.txt"), "F.csv"), 3);
    EXPECT_EQ(Download("ftp://127.0.0.1/x", "G.csv"), 3);
    EXPECT_FALSE(Exists(TempPath("F.csv")));
    EXPECT_FALSE(Exists(TempPath("G.csv")));
    EXPECT_EQ(LogCount("Refused URL (only http and https are fetched): "), 2);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(DownloadControlTest, StartingARunningControlCancelsItAndCountsTheAttempt) {
    server.Route("/stall", testing::Stalled());
    control->DownloadURL = server.Url("/stall");
    control->SaveFilePath = TempPath("S.csv");
    control->StartDownload();
    ASSERT_TRUE(RunUntil([&] { return server.InFlight() == 1; }));
    control->StartDownload();
    EXPECT_EQ(control->PassCount, 2);
    EXPECT_EQ(control->ProcessResult, 1);
    ASSERT_TRUE(RunUntil([&] { return server.RequestsFor("/stall") == 2; }));
    // The first transfer was dropped: one transfer in flight.
    EXPECT_TRUE(RunUntil([&] { return server.InFlight() == 1; }));
    control->CancelDownload();
    EXPECT_EQ(control->ProcessResult, 0);
    EXPECT_EQ(control->ProcessStatus, 0);
    EXPECT_EQ(control->labAction, "");
    EXPECT_EQ(control->URLText, "");
    EXPECT_FALSE(control->IsExecuting());
    EXPECT_TRUE(RunUntil([&] { return server.InFlight() == 0; }));
}

// The control cancelled by the window's events at the yield of StartDownload (a break at
// that moment) stays cancelled: no request goes out.
ctlURLDownload* g_cancelTarget = nullptr;
int g_yieldsUntilCancel = 0;

TEST_F(DownloadControlTest, ACancelDuringTheStartsYieldStands) {
    server.Route("/a", Page("data"));
    control->DownloadURL = server.Url("/a");
    control->SaveFilePath = TempPath("A.csv");
    g_cancelTarget = control.get();
    g_yieldsUntilCancel = 1;
    SetYieldHook([] {
        if (g_yieldsUntilCancel > 0 && --g_yieldsUntilCancel == 0) g_cancelTarget->CancelDownload();
    });
    control->StartDownload();
    EXPECT_EQ(control->ProcessResult, 0);
    EXPECT_FALSE(control->IsExecuting());
    RunFor(50);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(DownloadControlTest, ACancelWhileSavingLeavesNoFile) {
    server.Route("/a", Page("data"));
    control->DownloadURL = server.Url("/a");
    control->SaveFilePath = TempPath("A.csv");
    g_cancelTarget = control.get();
    SetYieldHook([] {
        if (g_cancelTarget && g_cancelTarget->labAction == "Saving buffer") {
            ctlURLDownload* c = g_cancelTarget;
            g_cancelTarget = nullptr;
            c->CancelDownload();
        }
    });
    control->StartDownload();
    ASSERT_TRUE(RunUntil([&] { return control->ProcessResult != 1; }));
    EXPECT_EQ(control->ProcessResult, 0);
    EXPECT_TRUE(SavedNames().empty());
    EXPECT_EQ(LogCount("Attempt="), 0);
}

TEST_F(DownloadControlTest, AnUndefinedStateEndsTheAttemptInError) {
    control->Inet1_StateChanged(13);
    EXPECT_EQ(control->labAction, "13 ???");
    EXPECT_EQ(control->ProcessResult, 3);
    EXPECT_EQ(control->ProcessStatus, 13);
    EXPECT_EQ(TransferStateCaption(3), "Conecting");
    EXPECT_EQ(TransferStateCaption(9), "Disconecting");
    EXPECT_EQ(TransferStateCaption(-1), "-1 ???");
}

// A file that cannot be saved ends the attempt as a communication error, shown so, with a log
// line.
TEST_F(DownloadControlTest, AFileThatCannotBeSavedEndsTheAttemptWithALogLine) {
    server.Route("/a", Page("data"));
    control->PassCountMax = 2;
    EXPECT_EQ(Download(server.Url("/a"), "NoSuchFolder/A.csv"), 3);
    EXPECT_EQ(control->TransferError, 1);
    EXPECT_EQ(control->labAction, "Comm. error");
    EXPECT_EQ(control->ProcessStatus, ctlURLDownload::kCommError);
    EXPECT_EQ(LogCount("File cannot be saved: " + TempPath("NoSuchFolder/A.csv") + " ("), 1);
    // A full disk: the old file stays.
    WriteFile(TempPath("A.csv"), "old");
    InjectFileFailure(1);
    EXPECT_EQ(Download(server.Url("/a"), "A.csv"), 3);
    EXPECT_EQ(ReadFile(TempPath("A.csv")), "old");
    EXPECT_EQ(LastLogText(),
              "File cannot be saved: " + TempPath("A.csv") + " (No space left on device)");
    EXPECT_EQ(control->LastFailure, AttemptFailure::Saving);
    EXPECT_EQ(control->labAction, "Comm. error");
    EXPECT_EQ(LogCount("Attempt="), 0);
}

// A control that the scheduler releases keeps its texts: an attempt cut off shows that nothing
// goes on any more, one that failed still shows how it ended.
TEST_F(DownloadControlTest, AReleasedControlShowsAStateThatIsTrue) {
    server.Route("/stall", testing::Stalled());
    server.Route("/busy", Page("busy", 503));
    control->DownloadURL = server.Url("/stall");
    control->SaveFilePath = TempPath("S.csv");
    control->StartDownload();
    ASSERT_TRUE(RunUntil([&] { return server.InFlight() == 1; }));
    control->Release();
    EXPECT_EQ(control->ProcessResult, ctlURLDownload::kIdle);
    EXPECT_EQ(control->labAction, "Standstill");
    EXPECT_EQ(control->ProcessStatus, 0);
    EXPECT_EQ(control->URLText, "URL=" + server.Url("/stall"));
    EXPECT_EQ(Download(server.Url("/busy"), "B.csv"), 3);
    control->Release();
    EXPECT_EQ(control->labAction, "Comm. error");
    EXPECT_TRUE(RunUntil([&] { return server.InFlight() == 0; }));
}

// Written on the writer thread, as the program does: a small, an empty and a large body (one
// that is written out as it comes) arrive whole, the attempt ends as saved only once the file
// stands under its name, and a file that cannot be saved ends the attempt with its line.
TEST_F(DownloadControlTest, FilesWrittenOnTheWriterThreadArriveWholeAndFailAsBefore) {
    HttpBehaviour big;
    big.generatedSize = 3 * ctlURLDownload::kHeldBodyLimit + 7;
    server.Route("/big", big);
    server.Route("/a", Page("data"));
    server.Route("/empty", Page(""));
    control->PassCountMax = 1;
    EXPECT_EQ(Download(server.Url("/a"), "A.csv"), 2);
    EXPECT_EQ(ReadFile(TempPath("A.csv")), "data");
    EXPECT_EQ(control->labAction, "Buffer saved!");
    EXPECT_EQ(Download(server.Url("/empty"), "E.csv"), 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(TempPath("E.csv")));
    EXPECT_EQ(ReadFile(TempPath("E.csv")), "");
    EXPECT_EQ(Download(server.Url("/big"), "Big.bin"), 2);
    EXPECT_EQ(ReadFile(TempPath("Big.bin")), GeneratedBody(big.generatedSize));
    EXPECT_EQ(LogCount("Attempt="), 3);
    EXPECT_EQ(Download(server.Url("/a"), "NoSuchFolder/A.csv"), 3);
    EXPECT_EQ(control->TransferError, 1);
    EXPECT_EQ(LogCount("File cannot be saved: " + TempPath("NoSuchFolder/A.csv") + " ("), 1);
    EXPECT_EQ(SavedNames(), (std::vector<std::string>{"A.csv", "Big.bin", "E.csv"}));
}

// The end of the program while the writer thread writes a file (made slow here) and the next
// file waits behind it: the end waits for the file being written, which stands whole, and
// afterwards the writer writes nothing, so that whenever the process then goes, no temporary file
// is left behind and each file stands whole or not at all.
TEST_F(DownloadControlTest, TheEndOfTheProgramWaitsForTheFileBeingWrittenAndNothingIsWrittenAfter) {
    const std::string first = GeneratedBody(5000);
    server.Route("/f", Page(first));
    server.Route("/g", Page("second"));
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool writing = false;
        bool ending = false;
    };
    const auto gate = std::make_shared<Gate>();
    InjectWriteHook([gate, slow = TempPath("F.csv")](const std::string& target) {
        if (target != slow) return;
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->writing = true;
        gate->changed.notify_all();
        gate->changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate->ending; });
        lock.unlock();
        // The end has begun: the write goes on a while yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    control->DownloadURL = server.Url("/f");
    control->SaveFilePath = TempPath("F.csv");
    control->StartDownload();
    ASSERT_TRUE(RunUntil([&] {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        return gate->writing;
    }));
    ctlURLDownload next(transport);
    next.DownloadURL = server.Url("/g");
    next.SaveFilePath = TempPath("G.csv");
    next.StartDownload();
    // The next body is whole and waits for the writer.
    ASSERT_TRUE(RunUntil([&] { return next.labAction == "Saving buffer"; }));
    {
        const std::lock_guard<std::mutex> lock(gate->mutex);
        gate->ending = true;
    }
    gate->changed.notify_all();
    EXPECT_THROW(door_.EndProcess(0), testing::ProcessEnded);
    const std::vector<std::string> atTheEnd = SavedNames();
    // What the writer would do from now on, the process ended by then would never do.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(SavedNames(), atTheEnd);
    for (const std::string& name : atTheEnd)
        EXPECT_TRUE(name == "F.csv" || name == "G.csv") << name;
    EXPECT_TRUE(ReadFile(TempPath("F.csv")) == first);
    if (Exists(TempPath("G.csv"))) {
        EXPECT_EQ(ReadFile(TempPath("G.csv")), "second");
    }
    ResumeFileWriting();
    ASSERT_TRUE(RunUntil([&] { return next.ProcessResult != 1; }));
    InjectWriteHook(nullptr);
}

// A connection that curl keeps for the next transfer and that its server closes meanwhile: the
// event loop hears of it once, and is not woken again and again by the socket.
TEST_F(DownloadControlTest, AKeptConnectionThatItsServerClosesCostsTheEventLoopNothing) {
    {
        TestHttpServer closing;
        closing.Route("/a", Page("data"));
        EXPECT_EQ(Download(closing.Url("/a"), "A.csv"), 2);
    }
    int wakeUps = 0;
    const QMetaObject::Connection counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                         [&wakeUps] { ++wakeUps; });
    QEventLoop idle;
    QTimer::singleShot(300, &idle, &QEventLoop::quit);
    idle.exec();
    QObject::disconnect(counting);
    EXPECT_LT(wakeUps, 20);
}

// Qt's warnings of a notifier on a descriptor that is no longer open.
std::vector<std::string> g_invalidSocketWarnings;
void RecordInvalidSocketWarning(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QStringLiteral("QSocketNotifier: Invalid socket")))
        g_invalidSocketWarnings.push_back(message.toStdString());
}

// A name that is not found: curl's threaded resolver hands the descriptor that wakes it up to the
// transport, lets go of it and closes it itself. No notifier is left on it, which the event loop
// would find closed at its next wait and warn of ("QSocketNotifier: Invalid socket ...
// disabling..."). The name is longer than a DNS name may be (253 bytes) and under ".invalid",
// so the resolver fails without sending a query anywhere.
TEST_F(DownloadControlTest, AHostThatIsNotFoundLeavesNoNotifierOnAClosedDescriptor) {
    std::string host;
    for (int label = 0; label < 5; ++label) host += std::string(60, 'q') + '.';
    const std::string url = "http://" + host + "invalid/ibm.csv";
    g_invalidSocketWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&RecordInvalidSocketWarning);
    control->PassCountMax = 1;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        control->PassCount = 0;
        EXPECT_EQ(Download(url, "X.csv"), 3) << attempt;
        RunFor(50);  // the waits in which the event loop would find the closed descriptor
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_invalidSocketWarnings, std::vector<std::string>{});
    EXPECT_EQ(LogCount("Failed attempt 1 (Could not resolve host: "), 3);
    EXPECT_TRUE(SavedNames().empty());
}

TEST_F(DownloadControlTest, ALargeBodyArrivesWhole) {
    HttpBehaviour big;
    big.generatedSize = 8 * 1024 * 1024 + 13;
    server.Route("/big", big);
    EXPECT_EQ(Download(server.Url("/big"), "Big.bin"), 2);
    EXPECT_EQ(ReadFile(TempPath("Big.bin")), GeneratedBody(big.generatedSize));
}

// Over TLS a body is whole only where the TLS stream says it ends: a close-delimited body that
// ends with the TLS close, and a 16 KB body, arrive byte for byte; one cut off at the socket
// without the TLS close is an error and leaves the old file as it was (where the transport is
// built with OpenSSL's hook, which sees the TLS close).
TEST_F(DownloadControlTest, HttpsBodiesArriveWholeOrNotAtAll) {
    TestHttpServer tls(TestHttpServer::Security::Tls);
    HttpBehaviour closing = Page(GeneratedBody(20000));
    closing.closeDelimited = true;
    tls.Route("/closing", closing);
    tls.Route("/16k", Page(GeneratedBody(16 * 1024)));
    HttpBehaviour cut = closing;
    cut.dropWithoutTlsClose = true;
    tls.Route("/cut", cut);
    for (int run = 0; run < 5; ++run) {
        EXPECT_EQ(Download(tls.Url("/closing"), "C.bin"), 2) << run;
        EXPECT_TRUE(ReadFile(TempPath("C.bin")) == GeneratedBody(20000)) << run;
        EXPECT_EQ(Download(tls.Url("/16k"), "S.bin"), 2) << run;
        EXPECT_TRUE(ReadFile(TempPath("S.bin")) == GeneratedBody(16 * 1024)) << run;
#if VELLICOR_CURL_OPENSSL
        WriteFile(TempPath("Old.bin"), "old");
        EXPECT_EQ(Download(tls.Url("/cut"), "Old.bin"), 3) << run;
        EXPECT_TRUE(ReadFile(TempPath("Old.bin")) == "old") << run;
#endif
    }
#if VELLICOR_CURL_OPENSSL
    int cuts = 0;
    for (const auto& line : LogTexts())
        cuts += line.find("(HTTP 200, the connection ended without the TLS close)") !=
                std::string::npos;
    EXPECT_EQ(cuts, 5);
#endif
    // An address that the certificate does not name, and a certificate that is not trusted,
    // are refused.
    TestHttpServer other(TestHttpServer::Security::Tls, "127.0.0.2");
    other.Route("/16k", Page(GeneratedBody(16 * 1024)));
    EXPECT_EQ(Download(other.Url("/16k"), "X.bin"), 3);
    // A failed attempt whose line names the host.
    const std::string last = LastLogText();
    EXPECT_EQ(last.find("Failed attempt"), 0u) << last;
    EXPECT_NE(last.find("127.0.0.2"), std::string::npos) << last;
    CurlTransport system;  // the system's certificates only
    ctlURLDownload strict(system);
    strict.DownloadURL = tls.Url("/16k");
    strict.SaveFilePath = TempPath("Y.bin");
    strict.StartDownload();
    ASSERT_TRUE(RunUntil([&] { return strict.ProcessResult != 1; }));
    EXPECT_EQ(strict.ProcessResult, 3);
    EXPECT_NE(LogTexts().end()[-2].find("certificate"), std::string::npos);
    EXPECT_FALSE(Exists(TempPath("X.bin")));
    EXPECT_FALSE(Exists(TempPath("Y.bin")));
}

// The certificate authorities that the environment names are trusted as curl's own tool takes
// them: CURL_CA_BUNDLE, SSL_CERT_FILE, SSL_CERT_DIR (a folder in OpenSSL's hashed form), the
// first before the others.
TEST_F(DownloadControlTest, TheCertificateAuthoritiesOfTheEnvironmentAreTrusted) {
    TestHttpServer tls(TestHttpServer::Security::Tls);
    tls.Route("/a", Page("trusted"));
    const std::string pem = TestHttpServer::TrustedCertificateFile();
    std::vector<std::pair<std::string, std::string>> cases = {{"CURL_CA_BUNDLE", pem},
                                                              {"SSL_CERT_FILE", pem}};
#if VELLICOR_CURL_OPENSSL
    if (FILE* in = std::fopen(pem.c_str(), "r")) {
        X509* certificate = PEM_read_X509(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        ASSERT_NE(certificate, nullptr);
        char name[16];
        std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(certificate));
        X509_free(certificate);
        std::filesystem::create_directory(TempPath("certs"));
        std::filesystem::copy_file(pem, TempPath("certs/") + name);
        cases.push_back({"SSL_CERT_DIR", TempPath("certs")});
    }
#endif
    WriteFile(TempPath("empty.pem"), "");
    const auto fetch = [&](const std::vector<std::pair<std::string, std::string>>& environment) {
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        CurlTransport user;  // reads the environment when it is made
        for (const auto& [name, value] : environment) ::unsetenv(name.c_str());
        ctlURLDownload c(user);
        c.DownloadURL = tls.Url("/a");
        c.SaveFilePath = TempPath("A.csv");
        c.StartDownload();
        EXPECT_TRUE(RunUntil([&] { return c.ProcessResult != 1; }));
        return c.ProcessResult;
    };
    for (const auto& variable : cases) {
        std::filesystem::remove(TempPath("A.csv"));
        EXPECT_EQ(fetch({variable}), 2) << variable.first;
        EXPECT_EQ(ReadFile(TempPath("A.csv")), "trusted") << variable.first;
    }
    EXPECT_EQ(fetch({{"CURL_CA_BUNDLE", TempPath("empty.pem")}, {"SSL_CERT_FILE", pem}}), 3);
}

// Where the transport cannot see a TLS close (curl on another TLS backend), a body that runs up
// to the end of the connection is taken as curl reports it.
TEST_F(DownloadControlTest, WithoutTheTlsHookACloseDelimitedBodyIsTakenAsCurlReportsIt) {
    TestHttpServer tls(TestHttpServer::Security::Tls);
    HttpBehaviour closing = Page(GeneratedBody(20000));
    closing.closeDelimited = true;
    tls.Route("/closing", closing);
    transport.SetTlsCloseWatch(false);
    EXPECT_EQ(Download(tls.Url("/closing"), "C.bin"), 2);
    EXPECT_TRUE(ReadFile(TempPath("C.bin")) == GeneratedBody(20000));
}

// Through a CONNECT proxy (https_proxy), the proxy's answer to the CONNECT is no part of the
// site's response: the site's redirect is followed and its page saved.
TEST_F(DownloadControlTest, AnHttpsRequestThroughAConnectProxyTakesTheSitesAnswer) {
    TestHttpServer tls(TestHttpServer::Security::Tls);
    HttpBehaviour moved;
    moved.location = "/page";
    tls.Route("/hop", moved);
    tls.Route("/page", Page("the page"));
    TestHttpServer proxy;
    ::setenv("https_proxy", proxy.Url("").c_str(), 1);
    const int result = Download(tls.Url("/hop"), "P.html");
    ::unsetenv("https_proxy");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(ReadFile(TempPath("P.html")), "the page");
    EXPECT_EQ(tls.RequestsFor("/page"), 1);
    EXPECT_GE(proxy.RequestsFor("127.0.0.1:" + std::to_string(tls.port())), 1);
}

// The proxy that the environment names carries the request (the host behind it need not
// resolve), as curl reads the variables.
TEST_F(DownloadControlTest, TheProxyOfTheEnvironmentCarriesTheRequest) {
    TestHttpServer proxy;
    proxy.Route("http://quotes.invalid/ibm.csv", Page("via the proxy"));
    ::setenv("http_proxy", proxy.Url("").c_str(), 1);
    EXPECT_EQ(Download("http://quotes.invalid/ibm.csv", "P.csv"), 2);
    ::unsetenv("http_proxy");
    EXPECT_EQ(ReadFile(TempPath("P.csv")), "via the proxy");
    EXPECT_EQ(proxy.RequestsFor("http://quotes.invalid/ibm.csv"), 1);
}

// A site that sets its session cookie on a redirect and asks for it on the page: the cookie is
// kept for the run and sent, instead of looping to the redirect limit.
TEST_F(DownloadControlTest, ACookieSetOnARedirectIsSentWithTheNextRequest) {
    HttpBehaviour login;
    login.location = "/page";
    login.setCookie = "session=42; Path=/";
    server.Route("/login", login);
    HttpBehaviour page = Page("the page");
    page.requiredCookie = "session=42";
    page.cookieMissingLocation = "/login";
    server.Route("/page", page);
    EXPECT_EQ(Download(server.Url("/page"), "Page.html"), 2);
    EXPECT_EQ(ReadFile(TempPath("Page.html")), "the page");
    EXPECT_EQ(server.RequestsFor("/page"), 2);
    EXPECT_EQ(server.RequestsFor("/login"), 1);
}

// A control whose handler of its transport's event runs an event loop (a window opened from
// its yield) holds no other control's transfer back: that one ends and is saved meanwhile.
TEST_F(DownloadControlTest, AnEventLoopInOneControlsHandlerHoldsNoOtherControlBack) {
    server.Route("/a", Page("first"));
    server.Route("/b", Page("second", 200, 20));
    ctlURLDownload other(transport);
    other.DownloadURL = server.Url("/b");
    other.SaveFilePath = TempPath("B.csv");
    static ctlURLDownload* s_first;
    static ctlURLDownload* s_other;
    static bool s_inLoop;
    static bool s_otherSavedInLoop;
    s_first = control.get();
    s_other = &other;
    s_inLoop = false;
    s_otherSavedInLoop = false;
    // The loop runs at the yield of the first control's head event ("Response <-").
    SetYieldHook([] {
        if (s_inLoop || !s_other || s_first->labAction != "Response <-") return;
        s_inLoop = true;
        ctlURLDownload* b = s_other;
        s_other = nullptr;
        b->StartDownload();
        QElapsedTimer clock;
        clock.start();
        while (b->ProcessResult == 1 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        s_otherSavedInLoop = b->ProcessResult == 2;
        s_inLoop = false;
    });
    control->ProcessTimeOut = 0;
    other.ProcessTimeOut = 0;
    EXPECT_EQ(Download(server.Url("/a"), "A.csv"), 2);
    SetYieldHook(nullptr);
    EXPECT_TRUE(s_otherSavedInLoop);
    EXPECT_EQ(ReadFile(TempPath("B.csv")), "second");
}

}  // namespace
}  // namespace vel
