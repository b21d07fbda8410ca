// The pure parts of start-up: which port to listen on, and the banner that tells the user where
// the service listens.
#pragma once

#include <string>
#include <vector>

namespace service {

inline constexpr const char* defaultPort = "8766";
inline constexpr const char* listenHostPrefix = "127.0.0.1:";

// The port text: the first argument trimmed when it is not blank; else, only when there are no
// arguments at all, the environment value unchanged when it is not empty; else "8766". The port
// stays text: an invalid one makes the listener fail.
std::string choosePort(const std::vector<std::string>& arguments,
                       const std::string& environmentPort);

// The three banner lines, each ending with a line feed.
std::string startupBanner(const std::string& listenAddress, const char* operatingSystem,
                          const char* architecture);

}  // namespace service
