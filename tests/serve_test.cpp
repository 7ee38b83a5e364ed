// The web page's static server (scripts/serve-web.mjs under node): only
// regular files inside its folder are served, a FIFO never holds it up, a
// large file is streamed to many clients at once, text goes compressed to a
// client that accepts it, and a port it cannot use
// ends it with one line and status 2.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/browser.h"
#include "support/process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// How long a request may take before it counts as hung.
constexpr int hung_ms = 60000;

int port_of(const std::string& url) {
    return std::stoi(url.substr(std::string("http://127.0.0.1:").size()));
}

// A connection to 127.0.0.1:port with a raw request sent, with any further
// header lines given; -1 on failure.
int send_request(int port, const std::string& path, const char* method = "GET",
                 const std::string& more_headers = "") {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    const std::string request = std::string(method) + " " + path +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                more_headers + "\r\n";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

// A response as it came: the status line's code, the headers and how many
// bytes of body followed (the body itself kept when asked).
struct response {
    int status = -1;
    std::string headers;
    long long body_bytes = 0;
    std::string body;
};

// Takes in what a connection delivered; false once it has ended.
bool take_in(int fd, response& r, std::string& head, bool keep_body) {
    char buf[1 << 16];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) {
        return false;
    }
    if (r.status >= 0) {
        r.body_bytes += n;
        if (keep_body) {
            r.body.append(buf, static_cast<size_t>(n));
        }
        return true;
    }
    head.append(buf, static_cast<size_t>(n));
    const size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
        r.status = std::stoi(head.substr(9, 3));
        r.headers = head.substr(0, end);
        r.body_bytes = static_cast<long long>(head.size() - end - 4);
        if (keep_body) {
            r.body = head.substr(end + 4);
        }
    }
    return true;
}

// Reads every connection to its end at once; a connection silent for a
// minute counts as hung and is left with what it had.
std::vector<response> read_all(const std::vector<int>& fds, bool keep_body = true) {
    std::vector<response> rs(fds.size());
    std::vector<std::string> heads(fds.size());
    std::vector<pollfd> polls;
    for (int fd : fds) {
        polls.push_back({fd, POLLIN, 0});
    }
    size_t open_count = fds.size();
    while (open_count > 0) {
        if (poll(polls.data(), polls.size(), hung_ms) <= 0) {
            break;
        }
        for (size_t i = 0; i < polls.size(); ++i) {
            if (polls[i].fd >= 0 && polls[i].revents != 0 &&
                !take_in(polls[i].fd, rs[i], heads[i], keep_body)) {
                close(polls[i].fd);
                polls[i].fd = -1;
                --open_count;
            }
        }
    }
    for (const pollfd& p : polls) {
        if (p.fd >= 0) {
            close(p.fd);
        }
    }
    return rs;
}

response fetch(int port, const std::string& path, const char* method = "GET",
               const std::string& more_headers = "") {
    const int fd = send_request(port, path, method, more_headers);
    if (fd < 0) {
        return {};
    }
    return read_all({fd})[0];
}

long peak_kib_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A served folder and a scratch folder, with the server running over it.
class Serve : public testing::Test {
  protected:
    void SetUp() override {
        if (!on_path("node")) {
            GTEST_SKIP() << "node is not installed";
        }
        folder = make_temp_dir();
        scratch = make_temp_dir();
        outside = make_temp_dir();
        write_whole_file(folder + "/index.html", "<p>page</p>\n");
        write_whole_file(outside + "/secret.txt", "outside the folder\n");
    }
    void start() {
        server = start_web_server(folder, scratch);
        ASSERT_FALSE(server.url.empty()) << read_whole_file(scratch + "/server.err");
        port = port_of(server.url);
    }
    void TearDown() override {
        stop_web_server(server);
        for (const std::string& dir : {folder, scratch, outside}) {
            if (!dir.empty()) {
                fs::remove_all(dir);
            }
        }
    }
    std::string folder, scratch, outside;
    web_server server;
    int port = 0;
};

TEST_F(Serve, OnlyRegularFilesInsideTheFolderAreServed) {
    fs::create_symlink(outside + "/secret.txt", folder + "/secret.txt");
    fs::create_symlink(outside, folder + "/out");
    fs::create_symlink("index.html", folder + "/home.html");
    fs::create_directory(folder + "/sub");
    write_whole_file(folder + "/sub/index.html", "<p>sub</p>\n");
    start();
    struct row {
        const char* path;
        int status;
        const char* body;
    };
    const row rows[] = {
        {"/", 200, "<p>page</p>\n"},          {"/index.html", 200, "<p>page</p>\n"},
        {"/home.html", 200, "<p>page</p>\n"},                         // a link within the folder
        {"/sub/", 200, "<p>sub</p>\n"},       {"/sub", 404, nullptr}, // a folder is no file
        {"/secret.txt", 404, nullptr},        {"/out/secret.txt", 404, nullptr},
        {"/../secret.txt", 404, nullptr},     {"/%2e%2e/secret.txt", 404, nullptr},
        {"/index.html%00", 404, nullptr},     {"/missing.js", 404, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        const response got = fetch(port, r.path);
        EXPECT_EQ(got.status, r.status);
        if (r.body != nullptr) {
            EXPECT_EQ(got.body, r.body);
        }
        EXPECT_EQ(got.body.find("outside"), std::string::npos);
    }
    const response head = fetch(port, "/index.html", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_NE(head.headers.find("Content-Length: 12"), std::string::npos) << head.headers;
    EXPECT_NE(head.headers.find("text/html"), std::string::npos) << head.headers;
    EXPECT_EQ(head.body_bytes, 0);
}

// Requests for a FIFO are refused at once: more of them than node has
// threads for its file system work, and the page is still served after.
TEST_F(Serve, AFifoIsRefusedAndHoldsNothingUp) {
    ASSERT_EQ(mkfifo((folder + "/pipe.js").c_str(), 0644), 0);
    start();
    std::vector<int> fds;
    for (int i = 0; i < 8; ++i) {
        fds.push_back(send_request(port, "/pipe.js"));
        ASSERT_GE(fds.back(), 0);
    }
    for (const response& r : read_all(fds)) {
        EXPECT_EQ(r.status, 404);
    }
    EXPECT_EQ(fetch(port, "/index.html").status, 200);
}

// Twenty clients fetching a file of 200 MB at once get all of it, while the
// server's memory grows by a few buffers, not by the file: reading the file
// whole for each would take 4 GB. The bound leaves room for how much garbage
// node's collector lets pile up before it runs, which grows under load.
// The value of a header of the response, "" when it has none.
std::string header(const response& r, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    const size_t at = r.headers.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + key.size();
    return r.headers.substr(from, r.headers.find("\r\n", from) - from);
}

// What a compressed body holds, told by the command line's own tools.
std::string decoded(const std::string& body, const std::string& encoding, const std::string& dir) {
    write_whole_file(dir + "/body", body);
    int status = -1;
    const std::string program = encoding == "br" ? "brotli" : "gzip";
    std::string out = output_of({program, "-dc", dir + "/body"}, {}, dir, status);
    return status == 0 ? out : "(" + program + " failed)";
}

TEST_F(Serve, TextAndTheProgramGoCompressedToAClientThatAcceptsIt) {
    std::string script;
    for (int i = 0; i < 2000; ++i) {
        script += "var line" + std::to_string(i) + " = 'the same words again';\n";
    }
    write_whole_file(folder + "/page.js", script);
    write_whole_file(folder + "/icon.png", script);
    start();
    struct encoding_case {
        std::string path, accept, encoding; // "" : sent as it is
        bool varies;
    };
    const encoding_case cases[] = {
        {"/page.js", "", "", true},
        {"/page.js", "Accept-Encoding: gzip, deflate, br\r\n", "br", true},
        {"/page.js", "Accept-Encoding: gzip\r\n", "gzip", true},
        {"/page.js", "Accept-Encoding: br;q=0, gzip;q=0.5\r\n", "gzip", true},
        {"/page.js", "Accept-Encoding: identity\r\n", "", true},
        {"/page.js", "Accept-Encoding: *\r\n", "br", true},
        {"/page.js", "Accept-Encoding: *, br;q=0, gzip;q=0\r\n", "", true},
        {"/icon.png", "Accept-Encoding: gzip, br\r\n", "", false},
    };
    for (const encoding_case& c : cases) {
        // Twice: the second is the kept copy.
        for (int round = 0; round < 2; ++round) {
            const response r = fetch(port, c.path, "GET", c.accept);
            const std::string what = c.path + " with " + c.accept;
            ASSERT_EQ(r.status, 200) << what;
            EXPECT_EQ(header(r, "Content-Encoding"), c.encoding) << what;
            EXPECT_EQ(header(r, "Vary"), c.varies ? "Accept-Encoding" : "") << what;
            EXPECT_EQ(header(r, "Content-Length"), std::to_string(r.body.size())) << what;
            if (c.encoding.empty()) {
                EXPECT_EQ(r.body, script) << what;
            } else {
                EXPECT_LT(r.body.size(), script.size() / 10) << what;
                if (on_path(c.encoding == "br" ? "brotli" : "gzip")) {
                    EXPECT_EQ(decoded(r.body, c.encoding, scratch), script) << what;
                }
            }
        }
    }
    // A changed file is compressed again, not served from the old copy.
    write_whole_file(folder + "/page.js", "changed\n" + script);
    const response r = fetch(port, "/page.js", "GET", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(decoded(r.body, "gzip", scratch), "changed\n" + script);
    const response head = fetch(port, "/page.js", "HEAD", "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(header(head, "Content-Encoding"), "gzip");
    EXPECT_EQ(head.body_bytes, 0);
}

TEST_F(Serve, ALargeFileIsStreamedToManyClients) {
    constexpr long long size = 200LL << 20;
    write_whole_file(folder + "/large.data", "start");
    ASSERT_EQ(truncate((folder + "/large.data").c_str(), size), 0);
    start();
    ASSERT_EQ(fetch(port, "/index.html").status, 200);
    const long before = peak_kib_of(server.process.pid);
    ASSERT_GT(before, 0);
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) {
        fds.push_back(send_request(port, "/large.data"));
        ASSERT_GE(fds.back(), 0);
    }
    for (const response& r : read_all(fds, false)) {
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body_bytes, size);
        EXPECT_NE(r.headers.find("Content-Length: " + std::to_string(size)), std::string::npos);
    }
    const long after = peak_kib_of(server.process.pid);
    EXPECT_LT(after - before, 128 * 1024) << before << " KiB before, " << after << " KiB after";
}

// The server's standard error and status when it is started on a port.
struct refusal {
    int status;
    std::string err;
};

refusal start_on(const std::string& folder, const std::string& port, const std::string& dir) {
    const std::string script = std::string(CURVANA_SOURCE_DIR) + "/scripts/serve-web.mjs";
    child c =
        start_child({"/usr/bin/env", "node", script, folder, port}, {}, dir + "/out", dir + "/err");
    const int status = finish_child(c, 60s);
    return {status, read_whole_file(dir + "/err")};
}

TEST_F(Serve, ABadOrBusyPortEndsWithOneLineAndStatusTwo) {
    // A port this test holds.
    const int busy = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(busy, 1), 0);
    socklen_t length = sizeof address;
    getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string busy_port = std::to_string(ntohs(address.sin_port));
    struct row {
        std::string folder;
        std::string port;
        const char* mentions;
    };
    const row rows[] = {
        {folder, "eighty", "bad port 'eighty'"}, {folder, "70000", "bad port '70000'"},
        {folder, "-1", "bad port '-1'"},         {folder, busy_port, "in use"},
        {folder + "/missing", "0", "missing"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.port + " " + r.folder);
        const refusal got = start_on(r.folder, r.port, scratch);
        EXPECT_EQ(got.status, 2);
        EXPECT_NE(got.err.find(r.mentions), std::string::npos) << got.err;
        EXPECT_EQ(std::count(got.err.begin(), got.err.end(), '\n'), 1) << got.err;
    }
    close(busy);
}

} // namespace
