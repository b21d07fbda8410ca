/*
 * Builds a 301 whose Location header carries the text as given, while the HTML body links to an
 * escaped copy.
 */
#include "service/redirect_answer.h"

namespace service {

Response redirectAnswer(const std::string& location) {
  std::string escaped;
  for (char c : location) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      // The location sits inside a double-quoted href, which a raw quote would end early.
      case '"': escaped += "&#34;"; break;
      default: escaped.push_back(c);
    }
  }
  Response response;
  response.Status = 301;
  response.setHeader("Location", location);
  response.setHeader("Content-Type", "text/html; charset=utf-8");
  response.Body = "<a href=\"" + escaped + "\">Moved Permanently</a>.\n";
  return response;
}

}  // namespace service
