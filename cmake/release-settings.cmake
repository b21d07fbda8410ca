# What a release is made with: chosen when building, each with the value of a development build as
# its default. scripts/release.sh sets all three; see README "Making a release".
#
#   MORVANE_PLUGIN_VERSION            the version health reports and the update endpoint compares
#                                     byte by byte with the page's version
#   MORVANE_DEFAULT_UPDATE_BASE       the update base used when the page names none; its origin is
#                                     the one trusted by default (LOCAL_PLUGIN_UPDATE_BASE and
#                                     LOCAL_PLUGIN_TRUSTED_ORIGINS override both at run time)
#   MORVANE_DEFAULT_ALLOWED_ORIGINS   the web pages that may call the service, "*" or comma-separated
#                                     exact origins (LOCAL_PLUGIN_ALLOWED_ORIGINS overrides it)
#
# scripts/release.sh reads the version default from the line below: keep it on one line.
set(MORVANE_PLUGIN_VERSION "2026.06.14.8" CACHE STRING "Version of the plugin")
set(MORVANE_DEFAULT_UPDATE_BASE "https://updates.morvane.com" CACHE STRING
    "Default update base of the self-update (an https origin)")
set(MORVANE_DEFAULT_ALLOWED_ORIGINS "*" CACHE STRING
    "Web pages that may call the service: * or comma-separated origins")

# Letters, digits and . _ + - only: the version goes into JSON answers and file names unescaped.
if(NOT MORVANE_PLUGIN_VERSION MATCHES "^[0-9A-Za-z._+-]+$")
  message(FATAL_ERROR "MORVANE_PLUGIN_VERSION must be letters, digits and . _ + - only, such as "
                      "2026.06.14.9; got '${MORVANE_PLUGIN_VERSION}'")
endif()
if(NOT MORVANE_DEFAULT_UPDATE_BASE MATCHES "^https://[^/?#]+/?$")
  message(FATAL_ERROR "MORVANE_DEFAULT_UPDATE_BASE must be an https origin, such as "
                      "https://updates.example.com; got '${MORVANE_DEFAULT_UPDATE_BASE}'")
endif()
set(origin_pattern "https?://[^/,* ]+")
if(NOT MORVANE_DEFAULT_ALLOWED_ORIGINS MATCHES "^(\\*|${origin_pattern}(,${origin_pattern})*)$")
  message(FATAL_ERROR "MORVANE_DEFAULT_ALLOWED_ORIGINS must be * or comma-separated origins "
                      "without paths or spaces, such as https://hub.example.com,http://127.0.0.1:3000; "
                      "got '${MORVANE_DEFAULT_ALLOWED_ORIGINS}'")
endif()
