// A connection's socket as the HTTP parser and serializer use it, with time limits: a caller that
// opens a connection and then sends nothing, sends its request a byte now and then, or never reads
// its answer, must not hold a thread and a descriptor for ever. Every read first waits until the
// socket is readable, at most until the deadline (for a request head, and for a body as a whole)
// and for the stall limit (for each piece of a body); every write first waits until the socket
// can take more, at most for the write stall limit. Past a limit the call fails with
// beast::error::timeout. The socket is put in non-blocking mode, so that neither call can block
// once the wait has said it may go on.
#pragma once

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/sockets.h"

namespace service {

class DeadlineStream {
 public:
  using Clock = std::chrono::steady_clock;

  // `writeStallLimit`: how long a write may wait for the caller to take any of the answer.
  DeadlineStream(boost::asio::ip::tcp::socket& socket, Clock::duration writeStallLimit)
      : socket_(socket), writeStallLimit_(writeStallLimit) {
    boost::beast::error_code ignored;  // a socket that refuses fails at its first read instead
    socket_.non_blocking(true, ignored);
  }

  // Every read from now on must be done by `deadline`.
  void expireAt(Clock::time_point deadline) {
    deadline_ = deadline;
    stallLimit_ = Clock::duration::max();
  }
  // From now on each read must bring data within `limit`, and all of them be done by `deadline`.
  void expireWhenStalledFor(Clock::duration limit,
                            Clock::time_point deadline = Clock::time_point::max()) {
    deadline_ = deadline;
    stallLimit_ = limit;
  }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, boost::beast::error_code& error) {
    const Clock::time_point started = Clock::now();
    for (;;) {
      Clock::duration wait = stallLimit_ == Clock::duration::max()
                                 ? Clock::duration::max()
                                 : stallLimit_ - (Clock::now() - started);
      if (deadline_ != Clock::time_point::max()) wait = std::min(wait, deadline_ - Clock::now());
      const platform::SocketReadiness readiness =
          platform::waitUntilReadable(handle(), milliseconds(wait));
      if (readiness != platform::SocketReadiness::readable) return failure(readiness, error);
      const size_t count = socket_.read_some(buffers, error);
      if (error != boost::asio::error::would_block) return count;
    }
  }

  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers, boost::beast::error_code& error) {
    const Clock::time_point stalledBy = Clock::now() + writeStallLimit_;
    for (;;) {
      const platform::SocketReadiness readiness =
          platform::waitUntilWritable(handle(), milliseconds(stalledBy - Clock::now()));
      if (readiness != platform::SocketReadiness::writable) return failure(readiness, error);
      const size_t count = socket_.write_some(buffers, error);
      if (error != boost::asio::error::would_block) return count;
    }
  }

  // The throwing forms, which the stream concepts of the HTTP library require as well.
  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers) {
    return orThrow([&](boost::beast::error_code& error) { return read_some(buffers, error); });
  }

  template <class ConstBuffers>
  size_t write_some(const ConstBuffers& buffers) {
    return orThrow([&](boost::beast::error_code& error) { return write_some(buffers, error); });
  }

 private:
  template <class Call>
  static size_t orThrow(const Call& call) {
    boost::beast::error_code error;
    const size_t count = call(error);
    if (error) throw boost::system::system_error(error);
    return count;
  }

  platform::SocketHandle handle() const {
    return static_cast<platform::SocketHandle>(socket_.native_handle());
  }

  // A wait of at least nothing, at most what poll takes, in whole milliseconds rounded up.
  static std::chrono::milliseconds milliseconds(Clock::duration wait) {
    constexpr auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
    if (wait >= longest) return longest;
    return std::chrono::ceil<std::chrono::milliseconds>(std::max(wait, Clock::duration::zero()));
  }

  static size_t failure(platform::SocketReadiness readiness, boost::beast::error_code& error) {
    error = readiness == platform::SocketReadiness::timedOut
                ? boost::beast::error_code(boost::beast::error::timeout)
                : boost::beast::error_code(boost::asio::error::connection_aborted);
    return 0;
  }

  boost::asio::ip::tcp::socket& socket_;
  const Clock::duration writeStallLimit_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::duration stallLimit_ = Clock::duration::max();
};

}  // namespace service
