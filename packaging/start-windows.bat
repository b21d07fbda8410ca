@echo off
rem Starts the Morvane local plugin from the folder this script is in. Keep the window open while
rem you use the hub page; close it (or press Ctrl+C) to stop the plugin.
cd /d "%~dp0"
morvane-local-plugin.exe %*
rem The plugin only returns when it could not listen (the port is taken, for instance): keep the
rem window open so that its message can be read.
if errorlevel 1 pause
