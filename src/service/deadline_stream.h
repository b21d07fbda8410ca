// A connection's socket as the HTTP parser reads it, with time limits: a caller that opens a
// connection and then sends nothing, or sends its request a byte now and then, must not hold a
// thread and a descriptor for ever. Every read first waits until the socket is readable, at most
// until the deadline (for a request head) or for the stall limit (for each piece of a body);
// past it the read fails with beast::error::timeout.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <chrono>

#include "platform/socket_wait.h"

namespace service {

class DeadlineStream {
 public:
  using Clock = std::chrono::steady_clock;

  explicit DeadlineStream(boost::asio::ip::tcp::socket& socket) : socket_(socket) {}

  // Every read from now on must be done by `deadline`.
  void expireAt(Clock::time_point deadline) {
    deadline_ = deadline;
    stallLimit_ = Clock::duration::max();
  }
  // From now on each read must bring data within `limit`, however long the whole takes.
  void expireWhenStalledFor(Clock::duration limit) {
    deadline_ = Clock::time_point::max();
    stallLimit_ = limit;
  }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, boost::beast::error_code& error) {
    Clock::duration wait = stallLimit_;
    if (deadline_ != Clock::time_point::max()) wait = std::min(wait, deadline_ - Clock::now());
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(
        std::max(wait, Clock::duration::zero()));
    switch (platform::waitUntilReadable(
        static_cast<platform::SocketHandle>(socket_.native_handle()), milliseconds)) {
      case platform::SocketReadiness::readable:
        return socket_.read_some(buffers, error);
      case platform::SocketReadiness::timedOut:
        error = boost::beast::error::timeout;
        return 0;
      case platform::SocketReadiness::failed:
        break;
    }
    error = boost::asio::error::connection_aborted;
    return 0;
  }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers) {
    boost::beast::error_code error;
    const size_t count = read_some(buffers, error);
    if (error) throw boost::system::system_error(error);
    return count;
  }

 private:
  boost::asio::ip::tcp::socket& socket_;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::duration stallLimit_ = Clock::duration::max();
};

}  // namespace service
