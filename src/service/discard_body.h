// A request body type for the HTTP parser that keeps nothing. No endpoint reads a body, but a
// keep-alive connection must read past one to stay in step with its caller; holding it would let
// a hundred callers with 8 MiB bodies hold 800 MiB.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cstdint>

namespace service {

struct DiscardBody {
  struct value_type {};

  struct reader {
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type&) {}

    void init(const boost::optional<std::uint64_t>&, boost::beast::error_code& error) {
      error = {};
    }
    template <class ConstBuffers>
    size_t put(const ConstBuffers& buffers, boost::beast::error_code& error) {
      error = {};
      return boost::asio::buffer_size(buffers);
    }
    void finish(boost::beast::error_code& error) { error = {}; }
  };
};

}  // namespace service
