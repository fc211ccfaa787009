// A throw-away PostgreSQL cluster for the tests and the benchmark: initdb and pg_ctl (Debian's
// postgresql package) in a temporary folder, on a free loopback port, run as the unprivileged
// user "nobody" when we are root (PostgreSQL refuses to run as root). One per process, started
// on first use and stopped at exit; a watchdog process stops it and removes the folder even if
// this process dies without cleaning up. Each test takes a fresh database of its own.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace mirel::server::testing {

namespace pgfs = std::filesystem;

// A TCP port nobody listens on right now (taken by the caller's program soon after).
inline int unusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class PgCluster {
public:
    // The process's cluster, started on first use; null with the reason in *why when it cannot
    // be started. Tests kill mirel-server, never PostgreSQL, so by default the cluster skips
    // flushing to disk; durable (the benchmark's) keeps PostgreSQL's own settings. The first
    // call decides.
    static PgCluster* shared(std::string* why, bool durable = false) {
        static std::mutex mutex;
        static std::unique_ptr<PgCluster> cluster;
        static std::string reason;
        static bool tried = false;
        std::lock_guard lock(mutex);
        if (!tried) {
            tried = true;
            cluster.reset(new PgCluster());
            cluster->durable_ = durable;
            if (!cluster->start(&reason)) cluster.reset();
        }
        if (!cluster && why) *why = reason;
        return cluster.get();
    }

    ~PgCluster() { stop(); }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new, empty database; its URL, or empty with the reason in *why.
    std::string createDatabase(std::string* why) {
        static std::atomic<int> n{0};
        const std::string name = "mirel_test_" + std::to_string(++n);
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(url("postgres").c_str()),
                                                       &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK) {
            if (why) *why = PQerrorMessage(c.get());
            return {};
        }
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexec(c.get(),
                   ("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8'").c_str()),
            &PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            if (why) *why = PQerrorMessage(c.get());
            return {};
        }
        return url(name);
    }
    std::string url(const std::string& database) const {
        return "postgresql://mirel@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }

    // Runs one statement in the maintenance database; its first value ("" when it failed or
    // gave no rows).
    std::string query(const std::string& sql) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(url("postgres").c_str()),
                                                       &PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK) return {};
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), &PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1) return {};
        return PQgetvalue(r.get(), 0, 0);
    }
    // mirel-server's open sessions (it names itself in application_name).
    int serverSessions() const {
        return std::atoi(query("SELECT count(*) FROM pg_stat_activity "
                               "WHERE application_name = 'mirel-server'")
                             .c_str());
    }
    // Ends every session of mirel-server, as a fail-over, idle_session_timeout or an
    // administrator would; how many it ended.
    int terminateServerSessions() const {
        return std::atoi(query("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                               "WHERE application_name = 'mirel-server'")
                             .c_str());
    }
    // Stops PostgreSQL (a fast shutdown: every session is cut, the work committed so far is
    // kept) and starts it again on the same port; true once it accepts connections again.
    bool restart() {
        return run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-l",
                    (dir_ / "server.log").string(), "-m", "fast", "-w", "-t", "60", "restart"},
                   dir_ / "setup.log") == 0;
    }

private:
    PgCluster() = default;

    static std::string findBin() {
        if (const char* e = std::getenv("MIREL_PG_BIN"); e && *e) return e;
        std::error_code ec;
        std::string best;
        int bestVersion = -1;
        for (const auto& d : pgfs::directory_iterator("/usr/lib/postgresql", ec)) {
            const int v = std::atoi(d.path().filename().c_str());
            if (v > bestVersion && pgfs::exists(d.path() / "bin" / "initdb", ec)) {
                bestVersion = v;
                best = (d.path() / "bin").string();
            }
        }
        return best;
    }

    static bool isRoot() { return ::geteuid() == 0; }

    // argv with the prefix that runs it as nobody when we are root.
    static std::vector<std::string> unprivileged(std::vector<std::string> argv) {
        if (!isRoot()) return argv;
        std::vector<std::string> out = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                        "--clear-groups", "--"};
        out.insert(out.end(), argv.begin(), argv.end());
        return out;
    }

    // Runs a program (no shell) in dir with its output in log; its exit code, -1 if it did not run.
    int run(std::vector<std::string> argv, const pgfs::path& log) const {
        argv = unprivileged(std::move(argv));
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        posix_spawn_file_actions_addchdir_np(&files, dir_.c_str());
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (rc != 0) return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string tail(const pgfs::path& file) {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

    bool start(std::string* why) {
        bin_ = findBin();
        if (bin_.empty()) {
            *why =
                "PostgreSQL's server programs are not installed (scripts/install-deps.sh "
                "installs the postgresql package), or set MIREL_PG_BIN";
            return false;
        }
        char templ[] = "/tmp/mirel-pg-XXXXXX";
        if (!::mkdtemp(templ)) {
            *why = "cannot make a temporary folder";
            return false;
        }
        dir_ = templ;
        if (isRoot()) {
            const passwd* nobody = ::getpwnam("nobody");
            const group* nogroup = ::getgrnam("nogroup");
            if (!nobody || !nogroup ||
                ::chown(dir_.c_str(), nobody->pw_uid, nogroup->gr_gid) != 0) {
                *why = "cannot hand " + dir_.string() + " to the user nobody";
                return false;
            }
        }
        startWatchdog();
        const pgfs::path log = dir_ / "setup.log";
        if (run({bin_ + "/initdb", "-D", (dir_ / "data").string(), "-A", "trust", "-U", "mirel",
                 "-E", "UTF8", "--locale=C", "-N"},
                log) != 0) {
            *why = "initdb failed:\n" + tail(log);
            return false;
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = unusedPort();
            std::ofstream conf(dir_ / "data" / "postgresql.auto.conf");
            conf << "port = " << port_ << "\nlisten_addresses = '127.0.0.1'\n"
                 << "unix_socket_directories = '" << dir_.string() << "'\nmax_connections = 200\n";
            if (!durable_) conf << "fsync = off\nfull_page_writes = off\nshared_buffers = 16MB\n";
            conf.close();
            if (run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-l",
                     (dir_ / "server.log").string(), "-w", "-t", "60", "start"},
                    log) == 0) {
                started_ = true;
                return true;
            }
        }
        *why = "pg_ctl start failed:\n" + tail(log) + tail(dir_ / "server.log");
        return false;
    }

    // A shell in a session of its own that waits until this process is gone (its end of a pipe
    // closes), then stops the cluster and removes the folder; paths go in as arguments.
    void startWatchdog() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv = unprivileged(
            {"/bin/sh", "-c",
             "read _; \"$0\" -D \"$1\" -m immediate -w stop >/dev/null 2>&1; rm -rf \"$2\"",
             bin_ + "/pg_ctl", (dir_ / "data").string(), dir_.string()});
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, fds[0], 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        if (posix_spawn(&watchdog_, args[0], &files, &attr, args.data(), environ) != 0)
            watchdog_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&files);
        ::close(fds[0]);
        watchdogPipe_ = fds[1];
    }

    void stop() {
        if (started_) {
            run({bin_ + "/pg_ctl", "-D", (dir_ / "data").string(), "-m", "fast", "-w", "stop"},
                "/dev/null");
            started_ = false;
        }
        if (!dir_.empty()) {
            std::error_code ec;
            pgfs::remove_all(dir_, ec);
        }
        if (watchdogPipe_ >= 0) {
            ::close(watchdogPipe_);
            watchdogPipe_ = -1;
        }
        if (watchdog_ > 0) {
            int status = 0;
            ::waitpid(watchdog_, &status, 0);
            watchdog_ = -1;
        }
    }

    std::string bin_;
    pgfs::path dir_;
    int port_ = 0;
    bool started_ = false, durable_ = false;
    int watchdogPipe_ = -1;
    pid_t watchdog_ = -1;
};

}  // namespace mirel::server::testing
