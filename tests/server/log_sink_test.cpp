// The server's buffered log sink, writing into a pipe: info lines wait and go out together; a
// warning or an error goes out at once, after the lines before it; lines go out once the oldest
// waiting one is 100 ms old (by the lines' own times), once a block has gathered, and on flush.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "server/log_sink.h"

namespace mirel::server {
namespace {

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int writeEnd() const { return fds_[1]; }
    std::string take() {  // what has been written so far
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds_[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int fds_[2] = {-1, -1};
};

TEST(ServerLogSink, HoldsInfoLinesAndWritesWarningsAtOnceInOrder) {
    Pipe pipe;  // holds 64 KiB, two blocks
    BufferedFdSink sink(pipe.writeEnd());
    sink.set_pattern("%l %v");
    const auto t0 = spdlog::log_clock::now();
    auto log = [&](spdlog::level::level_enum level, const std::string& text, int ms) {
        sink.log(
            spdlog::details::log_msg(t0 + std::chrono::milliseconds(ms), {}, "t", level, text));
    };

    log(spdlog::level::info, "GET /a 200", 0);
    log(spdlog::level::info, "GET /b 200", 50);
    EXPECT_EQ(pipe.take(), "");
    log(spdlog::level::err, "store: cannot commit", 60);
    EXPECT_EQ(pipe.take(), "info GET /a 200\ninfo GET /b 200\nerror store: cannot commit\n");

    log(spdlog::level::info, "GET /c 200", 70);
    log(spdlog::level::warn, "http: out of file descriptors", 71);
    EXPECT_EQ(pipe.take(), "info GET /c 200\nwarning http: out of file descriptors\n");

    // The oldest waiting line is 100 ms old when the next one comes.
    log(spdlog::level::info, "GET /d 200", 200);
    log(spdlog::level::info, "GET /e 200", 299);
    EXPECT_EQ(pipe.take(), "");
    log(spdlog::level::info, "GET /f 200", 300);
    EXPECT_EQ(pipe.take(), "info GET /d 200\ninfo GET /e 200\ninfo GET /f 200\n");

    // A block's worth goes out without waiting.
    const std::string line(99, 'x');  // "info " + line + "\n": 105 bytes
    std::size_t lines = 0;
    while ((lines + 1) * 105 < BufferedFdSink::kBlock) {
        log(spdlog::level::info, line, 301);
        ++lines;
    }
    EXPECT_EQ(pipe.take(), "");
    log(spdlog::level::info, line, 301);
    EXPECT_EQ(pipe.take().size(), (lines + 1) * 105);

    log(spdlog::level::info, "GET /g 200", 302);
    sink.flush();
    EXPECT_EQ(pipe.take(), "info GET /g 200\n");
}

}  // namespace
}  // namespace mirel::server
