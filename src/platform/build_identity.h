// What the binary was built for, as the start-up banner and the health answer report it.
#pragma once

namespace platform {

// The operating system and processor the binary was built for: "windows" or "linux", and
// "amd64" or "arm64".
extern const char* const buildOperatingSystem;
extern const char* const buildArchitecture;

}  // namespace platform
