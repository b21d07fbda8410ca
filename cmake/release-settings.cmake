# What a release is made with: chosen when building, each with the value of a development build as
# its default. scripts/release.sh sets all four; see README "Making a release".
#
#   MORVANE_PLUGIN_VERSION            the version health reports and the update endpoint compares
#                                     byte by byte with the page's version
#   MORVANE_DEFAULT_UPDATE_BASE       the update base used when the page names none; its origin is
#                                     the one trusted by default (LOCAL_PLUGIN_UPDATE_BASE and
#                                     LOCAL_PLUGIN_TRUSTED_ORIGINS override both at run time)
#   MORVANE_DEFAULT_ALLOWED_ORIGINS   the web pages that may call the service, "*" or comma-separated
#                                     exact origins (LOCAL_PLUGIN_ALLOWED_ORIGINS overrides it)
#   MORVANE_UPDATE_PUBLIC_KEYS        the minisign public keys an update package must be signed
#                                     with: the base64 line of each ".pub" file, comma-separated
#                                     (two while a key is being replaced). Nothing at run time
#                                     overrides it. Empty by default: such a build refuses to update
#                                     itself. scripts/release.sh sets the release key's; the test
#                                     scripts set a test key's (scripts/test-key.sh)
#
# scripts/release.sh reads the version default from the line below: keep it on one line.
set(MORVANE_PLUGIN_VERSION "2026.06.14.8" CACHE STRING "Version of the plugin")
set(MORVANE_DEFAULT_UPDATE_BASE "https://updates.morvane.com" CACHE STRING
    "Default update base of the self-update (an https origin)")
set(MORVANE_DEFAULT_ALLOWED_ORIGINS "*" CACHE STRING
    "Web pages that may call the service: * or comma-separated origins")
set(MORVANE_UPDATE_PUBLIC_KEYS "" CACHE STRING
    "minisign public keys (base64 lines, comma-separated) that update packages must be signed with")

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
# A minisign public key line is base64 of "Ed", an 8-byte key id and a 32-byte key: 56 characters
# starting with "RW".
set(key_pattern "RW[A-Za-z0-9+/]+")
string(REPLACE " " "" update_keys "${MORVANE_UPDATE_PUBLIC_KEYS}")
if(update_keys AND NOT update_keys MATCHES "^${key_pattern}(,${key_pattern})*$")
  message(FATAL_ERROR "MORVANE_UPDATE_PUBLIC_KEYS must be the base64 lines of minisign public keys "
                      "(the second line of a .pub file), comma-separated; got '${MORVANE_UPDATE_PUBLIC_KEYS}'")
endif()
string(REPLACE "," ";" update_key_list "${update_keys}")
foreach(key IN LISTS update_key_list)
  string(LENGTH "${key}" key_length)
  if(NOT key_length EQUAL 56)
    message(FATAL_ERROR "MORVANE_UPDATE_PUBLIC_KEYS: '${key}' is not a minisign public key "
                        "(56 base64 characters starting with RW)")
  endif()
endforeach()
