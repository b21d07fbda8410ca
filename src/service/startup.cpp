#include "service/startup.h"

#include "text/white_space.h"

namespace service {

std::string choosePort(const std::vector<std::string>& arguments,
                       const std::string& environmentPort) {
  std::string port = defaultPort;
  if (!arguments.empty()) {
    std::string_view trimmed = text::trimUnicodeWhiteSpace(arguments.front());
    if (!trimmed.empty()) port = std::string(trimmed);
  } else if (!environmentPort.empty()) {
    port = environmentPort;
  }
  return port;
}

std::string startupBanner(const std::string& listenAddress, const char* operatingSystem,
                          const char* architecture) {
  std::string banner = "Morvane本地插件已启动：http://" + listenAddress + "\n";
  banner += "保持这个窗口打开，然后回到网页点击“检测本地插件”。\n";
  banner += std::string("当前系统：") + operatingSystem + "/" + architecture + "\n";
  return banner;
}

}  // namespace service
