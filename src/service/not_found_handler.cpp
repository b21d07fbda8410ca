/*
 * Answers any request with the same 404 and JSON error object.
 */
#include "service/not_found_handler.h"

#include "service/json_writer.h"

namespace service {

Response notFoundHandler(const Request&) {
  return writeJSON(404, errorObject("本地插件接口不存在。"));
}

}  // namespace service
