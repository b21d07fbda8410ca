#!/bin/sh
# Starts the Morvane local plugin from the folder this script is in. Keep the terminal open while
# you use the hub page; press Ctrl+C to stop the plugin. Arguments go to the plugin (a port).
cd "$(dirname "$0")" || exit 1
exec ./morvane-local-plugin "$@"
