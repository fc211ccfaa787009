// A mirel-server started in-process on a free loopback port over a scratch folder holding a
// small catalogue, fixture pages, an icon and a release file, on either store (a SQLite file, or
// a fresh database of the throw-away PostgreSQL cluster); an httplib client and a raw socket
// talk to it. The server's clock is a manual one: deadlines and the sign-in limit move only when
// a test moves it.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "pg_cluster.h"
#include "server/http_server.h"

namespace mirel::server::testing {

namespace fs = std::filesystem;

inline const std::string kToken = "T0ken0123456789abcdefghijklmnopq";  // 32 letters and digits

enum class StoreKind { SQLite, PostgreSQL };

inline std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::SQLite ? "SQLite" : "PostgreSQL";
}

// Percent-encodes every byte but the unreserved ones, as the game's client does.
inline std::string encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

inline void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A scratch folder named after the running test.
inline fs::path scratchDir(const std::string& what) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path dir = fs::temp_directory_path() /
                         ("mirel-" + what + "-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A new database of the kind: a file in dir, or a fresh PostgreSQL database (empty, with the
// reason in *why, when the cluster cannot be had).
inline std::string scratchDatabase(StoreKind kind, const fs::path& dir, std::string* why) {
    if (kind == StoreKind::SQLite) return (dir / "server.db").string();
    PgCluster* cluster = PgCluster::shared(why);
    return cluster ? cluster->createDatabase(why) : std::string();
}

// The catalogue, pages, icon and release file the tests expect, and options pointing at them.
inline ServerOptions scratchOptions(const fs::path& dir) {
    writeFile(dir / "catalogue.json", R"({"dxProb":70,"winningProb":40,"compulsoryProb":90,
        "FRONTEND_LOG":1,"data":[
        {"keyword":"mirel","name":"Mirel","icon":"/icons/mirel.png","link":"https://s.example/?id=com.vk.mirel"},
        {"keyword":"alpha","name":"Alpha <&> Games","icon":"/icons/alpha.png","link":"https://s.example/?id=com.vk.alpha"},
        {"keyword":"beta","name":"Beta","icon":"https://cdn.example/beta.png","link":"https://s.example/?id=com.vk.beta"}]})");
    writeFile(dir / "pages" / "rules" / "mirel.html", "<html>rules of mirel</html>");
    writeFile(dir / "pages" / "privacy.html", "<html>privacy</html>");
    writeFile(dir / "secret.html", "outside the pages folder");
    writeFile(dir / "icons" / "alpha.png", "\x89PNG fixture");
    writeFile(dir / "release.json", R"({"version":"2.3.4","url":"https://mirel.example/dl"})");
    ServerOptions o;
    o.port = 0;
    o.threads = 2;
    o.catalogue = dir / "catalogue.json";
    o.pages = dir / "pages";
    o.icons = dir / "icons";
    o.release = dir / "release.json";
    o.location = "Lisbon";
    o.token = kToken;
    o.signinBurst = 1000;
    return o;
}

// A steady clock that moves only when told to.
class ManualClock {
public:
    SteadyTime now() const { return SteadyTime(std::chrono::nanoseconds(ns_.load())); }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }
    std::function<SteadyTime()> function() {
        return [this] { return now(); };
    }

private:
    std::atomic<std::int64_t> ns_{
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(1000)).count()};
};

// The server on a thread of its own, from start() until stop().
class ServerHarness {
protected:
    // Starts the server over a fresh scratch folder and database; configure may change options.
    void startServer(StoreKind kind, const std::function<void(ServerOptions&)>& configure = {}) {
        dir_ = scratchDir("server-test");
        ServerOptions o = scratchOptions(dir_);
        std::string why;
        o.db = scratchDatabase(kind, dir_, &why);
        ASSERT_FALSE(o.db.empty()) << why;
        o.now = clock_.function();
        if (configure) configure(o);
        std::string error;
        server_ = MirelServer::create(o, &error);
        ASSERT_TRUE(server_) << error;
        ASSERT_GT(server_->bind(&error), 0) << error;
        thread_ = std::thread([this] { server_->run(); });
        for (int i = 0; i < 5000 && !server_->isRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server_->isRunning());
        client_ = makeClient();
    }

    void stopServer() {
        client_.reset();
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    std::unique_ptr<httplib::Client> makeClient() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);
        c->set_read_timeout(20, 0);
        return c;
    }

    Store& store() { return server_->store(); }
    httplib::Client& http() { return *client_; }
    int port() const { return server_->port(); }

    fs::path dir_;
    ManualClock clock_;
    std::unique_ptr<MirelServer> server_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

// A test run once on each store.
class ServerTest : public ::testing::TestWithParam<StoreKind>, public ServerHarness {
protected:
    void SetUp() override { startServer(GetParam()); }
    void TearDown() override { stopServer(); }
};

// A test on a SQLite server whose options it sets in configure().
class SqliteServerTest : public ::testing::Test, public ServerHarness {
protected:
    virtual void configure(ServerOptions&) {}
    void SetUp() override {
        startServer(StoreKind::SQLite, [this](ServerOptions& o) { configure(o); });
    }
    void TearDown() override { stopServer(); }
};

// A plain TCP connection for requests an HTTP library would not send.
class RawConnection {
public:
    struct Response {
        int status = -1;  // -1: the connection closed (or timed out) before a status line
        std::string head, body;
        std::string header(const std::string& lowerName) const {
            std::string lower;
            for (char c : head)
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto at = lower.find("\r\n" + lowerName + ":");
            if (at == std::string::npos) return {};
            const auto start = head.find_first_not_of(' ', at + lowerName.size() + 3);
            return head.substr(start, head.find("\r\n", start) - start);
        }
    };

    // from: the loopback address to connect from (any of 127.0.0.0/8), as another client would.
    explicit RawConnection(int port, int timeoutSeconds = 20, const char* from = nullptr) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval tv{timeoutSeconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // The next response (its body by Content-Length; none for the answer to a HEAD).
    Response read(bool head = false) {
        Response r;
        std::size_t end;
        while ((end = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return r;
        r.head = buffer_.substr(0, end + 2);
        buffer_.erase(0, end + 4);
        if (r.head.size() < 12 || r.head.compare(0, 5, "HTTP/") != 0) return r;
        r.status = std::atoi(r.head.c_str() + 9);
        const std::string length = r.header("content-length");
        const std::size_t n = length.empty() || head ? 0 : std::stoul(length);
        while (buffer_.size() < n)
            if (!fill()) return r;
        r.body = buffer_.substr(0, n);
        buffer_.erase(0, n);
        return r;
    }
    // True when the server closed the connection (a read gives end of file, not a time-out).
    bool closedByServer() {
        char c;
        while (true) {
            const ssize_t n = ::recv(fd_, &c, 1, 0);
            if (n == 0) return true;
            if (n < 0) return errno == ECONNRESET;
            buffer_ += c;
        }
    }
    int fd() const { return fd_; }

private:
    bool fill() {
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    std::string buffer_;
};

}  // namespace mirel::server::testing
