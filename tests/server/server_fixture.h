// A mirel-server started in-process on a free loopback port over a scratch folder holding a
// small catalogue, fixture pages, an icon and a release file; an httplib client talks to it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "server/http_server.h"

namespace mirel::server::testing {

namespace fs = std::filesystem;

inline const std::string kToken = "T0ken0123456789abcdefghijklmnopq";  // 32 letters and digits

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

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("mirel-server-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        writeFile(dir_ / "catalogue.json", R"({"dxProb":70,"winningProb":40,"compulsoryProb":90,
            "FRONTEND_LOG":1,"data":[
            {"keyword":"mirel","name":"Mirel","icon":"/icons/mirel.png","link":"https://s.example/?id=com.vk.mirel"},
            {"keyword":"alpha","name":"Alpha <&> Games","icon":"/icons/alpha.png","link":"https://s.example/?id=com.vk.alpha"},
            {"keyword":"beta","name":"Beta","icon":"https://cdn.example/beta.png","link":"https://s.example/?id=com.vk.beta"}]})");
        writeFile(dir_ / "pages" / "rules" / "mirel.html", "<html>rules of mirel</html>");
        writeFile(dir_ / "pages" / "privacy.html", "<html>privacy</html>");
        writeFile(dir_ / "secret.html", "outside the pages folder");
        writeFile(dir_ / "icons" / "alpha.png", "\x89PNG fixture");
        writeFile(dir_ / "release.json", R"({"version":"2.3.4","url":"https://mirel.example/dl"})");
        ServerOptions o;
        o.port = 0;
        o.threads = 16;
        o.db = dir_ / "server.db";
        o.catalogue = dir_ / "catalogue.json";
        o.pages = dir_ / "pages";
        o.icons = dir_ / "icons";
        o.release = dir_ / "release.json";
        o.location = "Lisbon";
        o.token = kToken;
        std::string error;
        server_ = MirelServer::create(o, &error);
        ASSERT_TRUE(server_) << error;
        ASSERT_GT(server_->bind(&error), 0) << error;
        thread_ = std::thread([this] { server_->run(); });
        for (int i = 0; i < 500 && !server_->isRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(server_->isRunning());
        client_ = makeClient();
    }

    void TearDown() override {
        client_.reset();
        if (server_) server_->stop();
        if (thread_.joinable()) thread_.join();
        server_.reset();
        fs::remove_all(dir_);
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

    fs::path dir_;
    std::unique_ptr<MirelServer> server_;
    std::thread thread_;
    std::unique_ptr<httplib::Client> client_;
};

}  // namespace mirel::server::testing
