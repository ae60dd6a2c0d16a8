#include "api/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "store/garage_db.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct THttpServer::Impl : std::enable_shared_from_this<THttpServer::Impl> {
    Handler handler;
    Limits limits;
    std::atomic<int> listenFd{-1};
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};

    // Accepted connections wait in `pending` for a worker. Each worker serves
    // one connection at a time; idle workers are kept for a while so a busy
    // counter does not pay a thread start per request.
    std::mutex mutex;
    std::condition_variable changed;     // slots freed, workers gone, stop
    std::condition_variable work;        // a connection is pending
    std::deque<int> pending;
    int openConnections = 0;             // pending + being served
    int workers = 0;
    int idleWorkers = 0;

    void Serve(int fd);
    void Worker();
    bool Dispatch(int fd);
};

namespace {
constexpr auto kIdleWorkerLinger = std::chrono::seconds(30);
constexpr int kIdleWorkersKept = 4;
}  // namespace

void THttpServer::Impl::Worker() {
    std::unique_lock lock(mutex);
    for (;;) {
        ++idleWorkers;
        bool woken = work.wait_for(lock, kIdleWorkerLinger,
                                   [&] { return stopping || !pending.empty(); });
        --idleWorkers;
        if (pending.empty()) {
            if (stopping) break;
            // Idle for a while and enough others idle too: let this one go.
            if (!woken && idleWorkers >= kIdleWorkersKept) break;
            continue;
        }
        int fd = pending.front();
        pending.pop_front();
        lock.unlock();
        if (stopping) {
            ::close(fd);
        } else {
            try {
                Serve(fd);
            } catch (...) {
            }
        }
        lock.lock();
        --openConnections;
        changed.notify_all();
    }
    --workers;
    changed.notify_all();
}

// Hands an accepted socket to an idle worker, starting one when none is idle.
bool THttpServer::Impl::Dispatch(int fd) {
    std::unique_lock lock(mutex);
    pending.push_back(fd);
    ++openConnections;
    if (idleWorkers > static_cast<int>(pending.size()) - 1) {
        work.notify_one();
        return true;
    }
    try {
        std::thread([self = shared_from_this()] { self->Worker(); }).detach();
        ++workers;
    } catch (...) {
        if (workers == 0) {  // nobody will ever pick it up
            pending.pop_back();
            --openConnections;
            ::close(fd);
            return false;
        }
    }
    work.notify_one();
    return true;
}

THttpServer::THttpServer(Handler handler) : THttpServer(std::move(handler), Limits{}) {}

THttpServer::THttpServer(Handler handler, Limits limits) : impl_(std::make_shared<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->limits = limits;
}

THttpServer::~THttpServer() {
    Stop();
    std::lock_guard lock(impl_->mutex);
    int fd = impl_->listenFd.exchange(-1);
    if (fd >= 0) ::close(fd);
}

void THttpServer::Listen(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    int one = 1;
    // A restarted engine must get its port back at once, not after TIME_WAIT.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, impl_->limits.backlog) != 0) {
        int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "bind");
    }
    std::lock_guard lock(impl_->mutex);
    int old = impl_->listenFd.exchange(fd);
    if (old >= 0) ::close(old);
}

bool THttpServer::Active() const { return impl_->running.load() && !impl_->stopping.load(); }

void THttpServer::Stop() {
    {
        // Under the mutex: Run() closes the socket under it too, so the
        // descriptor shut down here cannot be a reused number.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        int fd = impl_->listenFd.load();
        // Wakes a blocked accept() on this socket; the loop then closes it.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }
    impl_->changed.notify_all();
    impl_->work.notify_all();
}

void THttpServer::Run() {
    std::shared_ptr<Impl> impl = impl_;
    impl->running = true;
    while (!impl->stopping) {
        {
            // Bound the number of connection threads: wait for a free slot;
            // further clients queue in the listen backlog meanwhile.
            std::unique_lock lock(impl->mutex);
            impl->changed.wait(lock, [&] {
                return impl->stopping || impl->openConnections < impl->limits.maxConnections;
            });
        }
        if (impl->stopping) break;
        int fd = ::accept4(impl->listenFd.load(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            if (impl->stopping || err == EINVAL || err == EBADF || err == ENOTSOCK) break;
            // Anything else concerns one connection (a client that reset or a
            // network error passed on by accept) or is a passing shortage of
            // descriptors or memory: keep serving.
            if (err != EINTR && err != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        impl->Dispatch(fd);
    }
    // Requests already in the handler finish and are answered; clients still
    // sending or not reading are cut off (Serve watches `stopping`). The
    // handler must not be called after Run() returns, since its owner may be
    // going away.
    std::unique_lock lock(impl->mutex);
    int fd = impl->listenFd.exchange(-1);
    if (fd >= 0) ::close(fd);
    impl->work.notify_all();
    impl->changed.wait(lock, [&] { return impl->openConnections == 0 && impl->workers == 0; });
    impl->running = false;
}

namespace {

template <class Body>
void SetCommon(http::response<Body>& res, const TApiResponse& out) {
    res.result(static_cast<unsigned>(out.status));
    if (!out.contentType.empty()) res.set(http::field::content_type, out.contentType);
    for (const auto& [name, value] : out.headers) res.set(name, value);
    res.set(http::field::connection, "close");
    res.keep_alive(false);
}

// Runs queued socket work until `finished`. Once the server is stopping, an
// exchange still waiting on its client is cut off, so Stop() never waits for a
// slow or idle client's deadline.
void RunUntilDone(asio::io_context& ioc, beast::tcp_stream& stream, const bool& finished,
                  const std::atomic<bool>& stopping) {
    while (!finished) {
        ioc.run_for(std::chrono::milliseconds(100));
        if (!finished && stopping) {
            stream.close();  // the pending operation completes as aborted
            ioc.restart();
            ioc.run();
            return;
        }
    }
}

void PlainAnswer(TApiResponse& out, int status, const std::string& message) {
    out = TApiResponse{};
    out.status = status;
    out.contentType = "application/json; charset=utf-8";
    out.SetHeader("Cache-Control", "no-cache");
    out.body = "{\"ok\":false,\"error\":\"" + message + "\"}";
}

}  // namespace

void THttpServer::Impl::Serve(int fd) {
    asio::io_context ioc(1);
    beast::tcp_stream stream(ioc);
    boost::system::error_code ec;
    stream.socket().assign(tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        return;
    }

    // Unconsumed bytes are at most one header plus one read; the parser's
    // header limit answers 431 before this buffer could overflow.
    beast::flat_buffer buffer(limits.headerLimit + 65536);
    http::request_parser<http::string_body> parser;
    parser.body_limit(limits.bodyLimit);
    parser.header_limit(static_cast<std::uint32_t>(limits.headerLimit));

    // One absolute deadline for the whole request, so a slow or idle client
    // cannot hold this thread.
    stream.expires_after(limits.readDeadline);
    boost::system::error_code readError;
    bool done = false;
    http::async_read(stream, buffer, parser, [&](boost::system::error_code e, std::size_t) {
        readError = e;
        done = true;
    });
    RunUntilDone(ioc, stream, done, stopping);
    if (!done || !stream.socket().is_open()) return;

    TApiResponse out;
    bool drainAfter = false;
    if (readError == beast::error::timeout || readError == http::error::end_of_stream ||
        readError == asio::error::eof || readError == asio::error::connection_reset) {
        return;  // nothing to answer: the client left or never finished
    } else if (readError == http::error::body_limit) {
        PlainAnswer(out, 413, "Request body is too large.");
        drainAfter = true;
    } else if (readError == http::error::header_limit) {
        PlainAnswer(out, 431, "Request headers are too large.");
        drainAfter = true;
    } else if (readError) {
        PlainAnswer(out, 400, "Bad request.");
        drainAfter = true;
    } else {
        const auto& req = parser.get();
        TApiRequest in;
        in.method = std::string(req.method_string());
        std::string target(req.target());
        auto q = target.find('?');
        in.path = target.substr(0, q);
        if (q != std::string::npos) in.query = target.substr(q + 1);
        if (in.path == "/") in.path.clear();  // the dispatcher turns "" back into "/"
        for (const auto& field : req)
            in.headers[TGarageDB::LowerAscii(std::string(field.name_string()))] = std::string(field.value());
        in.body = req.body();
        boost::system::error_code pe;
        auto remote = stream.socket().remote_endpoint(pe);
        if (!pe) in.peerAddress = remote.address().to_string();
        try {
            handler(in, out);
        } catch (...) {
            PlainAnswer(out, 500, "Internal error.");
        }
    }

    stream.expires_after(limits.writeDeadline);
    ioc.restart();
    if (!out.filePath.empty()) {
        http::response<http::file_body> res;
        beast::error_code fe;
        res.body().open(out.filePath.c_str(), beast::file_mode::scan, fe);
        if (fe) {  // vanished since the dispatcher looked: a plain, uncached 404
            out = TApiResponse{};
            out.status = 404;
            out.body = "Not found";
        } else {
            SetCommon(res, out);
            res.prepare_payload();
            bool written = false;
            http::async_write(stream, res,
                              [&](boost::system::error_code, std::size_t) { written = true; });
            RunUntilDone(ioc, stream, written, stopping);
        }
    }
    if (out.filePath.empty()) {
        http::response<http::string_body> res;
        SetCommon(res, out);
        res.body() = std::move(out.body);
        res.prepare_payload();
        bool written = false;
        http::async_write(stream, res,
                          [&](boost::system::error_code, std::size_t) { written = true; });
        RunUntilDone(ioc, stream, written, stopping);
    }
    if (!stream.socket().is_open()) return;

    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (drainAfter) {
        // Read (and drop) what the client is still sending for a moment, so
        // closing does not reset the connection before it reads the answer.
        stream.expires_after(std::chrono::milliseconds(1000));
        ioc.restart();
        auto scratch = std::make_shared<std::array<char, 16384>>();
        std::size_t drained = 0;
        std::function<void(boost::system::error_code, std::size_t)> next;
        next = [&](boost::system::error_code e, std::size_t n) {
            drained += n;
            if (e || drained > 4u * 1024 * 1024) return;
            stream.async_read_some(asio::buffer(*scratch), next);
        };
        stream.async_read_some(asio::buffer(*scratch), next);
        ioc.run();
    }
    stream.socket().close(ec);
}
